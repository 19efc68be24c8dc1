#pragma once

#include <Poco/BasicEvent.h>
#include <Poco/JSON/Object.h>

#include <functional>
#include <memory>
#include <string>

#include "common/runtime/ActionTable.h"
#include "common/runtime/UDPEventArgs.h"
#include "guard/CacheComponent.h"
#include "guard/ServiceExceptionNotifier.h"

// The guard's action words; the index of a word is its command number.
extern const ActionTable GuardUdpActionNames;

enum GuardUdpCommand : int {
    kCmdJoinGuard = 0,
    kCmdAliveResponse = 1,
    kCmdQueryPort = 2,
    kCmdQuit = 3,
    kCmdExceptionHappen = 4,
    kCmdAiMainRestart = 5,
};

// The event the guard's UDP receive loop raises for every request.
extern Poco::BasicEvent<UDPEventArgs> g_guardUdpEvent;

// What the guard does with the local programs' requests: joins, alive
// reports, port questions, quits, the service's failures and restarts.
// Every answer and notice goes to 127.0.0.1 on a port of the table or of
// the request, never to the datagram's sender. Runs on the UDP receive
// thread, one request at a time; a request that lacks a required field is
// dropped by the receive loop with its log line.
class GuardUdpHandler {
public:
    struct Context {
        int guardPort = 0;
        std::shared_ptr<CacheComponent> table;
        // Sends one message to 127.0.0.1 on a port from the guard's socket.
        std::function<void(int port, const std::string& text)> send;
        // Starts the web-page client when the service joins (StartWebClient).
        std::function<void(int servicePort, int isShow, const std::string& exePath, const std::string& electronPath)>
            startWebClient;
    };

    explicit GuardUdpHandler(Context context);

    void OnGuardUdpEvent(const void* sender, UDPEventArgs& args);

    // Tells the watchers of the record's program of its pid and port; the
    // table takes them over first. Nothing when the program is unknown.
    void NotifyPortChange(const ProcessRecord& record);

    // Sends one message; a failure is logged and goes no further.
    void Send(int port, const std::string& req, int id, const Poco::JSON::Object& data);

private:
    void OnJoinGuard(const Poco::JSON::Object& data);
    void OnQueryPort(const Poco::JSON::Object& data, int id);
    void OnQuit(const Poco::JSON::Object& data);
    void OnAiMainRestart();
    void SendExceptionAiPort();

    Context _context;
    ServiceExceptionNotifier _exceptions;
};
