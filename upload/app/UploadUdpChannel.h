#pragma once

#include <Poco/BasicEvent.h>

#include "common/runtime/ActionTable.h"
#include "common/runtime/UDPEventArgs.h"

class GuardLink;
class fileupload;

// The upload tool's action words: the index of a word is its command number
// (entry 14 has no word). Up to 21 they are the service's own numbers.
extern const ActionTable UploadUdpActionNames;

// Command numbers of the words the upload tool acts on.
enum UploadUdpCommand : int {
    kCmdUploadControl = 25,
    kCmdUserLogin = 30,
    kCmdUserLogout = 31,
    kCmdListInitOk = 32,
    kCmdQuickPause = 33,
    kCmdUserId = 35,
    kCmdJoinResponse = 37,
    kCmdQueryPortResponse = 38,
    kCmdPortChange = 39,
    kCmdRemoveTask = 40,
};

// The event the UDP receive loop raises for every request.
extern Poco::BasicEvent<UDPEventArgs> g_uploadUdpEvent;

// The handler of the upload tool's requests, subscribed to g_uploadUdpEvent
// by main. It runs on the UDP receive thread, one request at a time: the
// user's login and logout and the service's answer naming the user go to
// the engine, the guard's answers to the guard link.
class UploadUdpHandler {
public:
    UploadUdpHandler(GuardLink& guard, fileupload& engine) : _guard(guard), _engine(engine) {}

    void OnUploadUdpEvent(const void* sender, UDPEventArgs& args);

private:
    GuardLink& _guard;
    fileupload& _engine;
};
