#pragma once

#include "common/runtime/UDPEventArgs.h"

class SessionState;
class TransListUIWnd;

// The upload tool's reports of its tasks and the web-page client's "show
// the upload list", turned into the list's messages (posted with their
// records, so the list changes on its own thread, in order), and the two
// answers to the upload tool ("listinitok", "userid"). A command posts
// nothing while the list has no window. Texts longer than the list's
// fields (259 bytes) are refused with a log line, never cut.
//
// UDP receive thread.
class UploadListCommands {
public:
    static constexpr std::size_t kMaxFieldBytes = 259;

    UploadListCommands(SessionState& session, TransListUIWnd& list) : _session(session), _list(list) {}

    bool OnUpdateProcess(const UDPEventArgs& args);     // "updateprocess"
    bool OnShowUploadList(const UDPEventArgs& args);    // "showuploadlist"
    bool OnUploadControlRes(const UDPEventArgs& args);  // "uploadControlRes"
    bool OnInitUploadList(const UDPEventArgs& args);    // "inituploadlist"
    bool OnPrepareList(const UDPEventArgs& args);       // "preparelist"
    bool OnUserTaskOver(const UDPEventArgs& args);      // "usertaskover"
    bool OnGetUserId(const UDPEventArgs& args);         // "getuserid"
    bool OnTaskOver(const UDPEventArgs& args);          // "taskover"

private:
    SessionState& _session;
    TransListUIWnd& _list;
};
