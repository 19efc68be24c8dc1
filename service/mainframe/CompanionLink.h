#pragma once

#include <atomic>
#include <functional>

#include "common/runtime/UDPEventArgs.h"
#include "platform/WorkerThreads.h"

class SessionState;
class UpdateEventArgs;

// The service's companion programs: joins the guard or starts it, learns
// the ports of the web-page client and the upload tool from the guard
// (one port-query thread per "joinresponse"), starts the upload tool, and
// hands over to the update client on a forced update. The guard's and the
// peers' datagrams reach it through the dispatcher, on the UDP receive
// thread; the ports it learns are the process-wide peer ports.
class CompanionLink {
public:
    explicit CompanionLink(SessionState& session);
    CompanionLink(const CompanionLink&) = delete;
    CompanionLink& operator=(const CompanionLink&) = delete;

    // Ends and joins the port queries; no new one starts afterwards.
    void Stop();

    // Joins the guard, or starts it when it does not run; always 1.
    int JoinGuard();
    void StartUploadTool();
    // On a forced update, stops the web-page client, hides the toolbar
    // (`hideToolbar`) and, while the update client runs, ends the guard,
    // the upload tool and the service; 0 when the caller goes on to the
    // update prompt.
    int BeginUpdate(const UpdateEventArgs& args, const std::function<void()>& hideToolbar);

    // The dispatcher's branches of the guard handshake; false when the
    // branch ended early.
    bool OnJoinResponse(const UDPEventArgs& args);       // "joinresponse"
    bool OnQueryPortResponse(const UDPEventArgs& args);  // "queryportresponse"
    bool OnPortChange(const UDPEventArgs& args);         // "portchange"
    bool OnTranscribePort(const UDPEventArgs& args);     // "zhuanxiePort"

    // The web-page client named its own port in a keep-alive: it becomes
    // the client's port, and later reports of the guard only log theirs.
    void TakeWebClientPortFromKeepAlive(int port);

private:
    void PortQueryThread();
    void QueryWebClientPort();
    void QueryUploadToolPort();

    SessionState& _session;
    std::atomic<bool> _uiPortFromKeepAlive{false};
    platform::WorkerThreads _portQueries;
};
