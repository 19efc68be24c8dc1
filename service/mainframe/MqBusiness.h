#pragma once

#include <Poco/JSON/Object.h>

#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "common/runtime/UDPEventArgs.h"
#include "platform/WorkerThreads.h"
#include "platform/window/Messages.h"
#include "service/messaging/MqConnection.h"

class SessionState;

// The main window's part for the message queue and the API gateway: the
// connection (made by InitApp on a task of its own), the messages of the
// queue's topics (message 1231, UI thread), the gateway's "record" API
// ("thirdbusiness", UDP receive thread), the two start-up businesses whose
// deferred tasks wait for the teacher's user information, and the waiter
// thread of device arrivals during a start.
class MqBusiness {
public:
    // What the part asks of the recording control.
    struct RecordingHooks {
        std::function<void()> remoteStartRecord;  // a start asked for from outside
        std::function<void(int state, const std::string& from)> switchRecordState;
        std::function<bool()> namingClosed;                            // no lesson waits for its name
        std::function<void()> showNamingWindow;                        // the naming window to the front
        std::function<void(const std::string& body)> smartPenMessage;  // a "messagePen" of the queue
        std::function<void()> hideEnvironCheck;                        // the check window out of sight
    };

    // A gateway start accepted and not yet answered: the main window
    // answers it when the recording ends.
    struct GatewayStart {
        std::string courseName;  // "microVideoName", decoded
        Poco::JSON::Object request;
        Poco::JSON::Object courseInfo;  // "hwInfo"
    };

    MqBusiness(SessionState& session, std::string mqConfigPath, RecordingHooks hooks);
    MqBusiness(const MqBusiness&) = delete;
    MqBusiness& operator=(const MqBusiness&) = delete;

    // The waiter thread.
    void Start();
    // Ends and joins it; it does not start again.
    void Stop();

    // The connect task: the connection with the window as receiver of the
    // queue's messages.
    bool Connect(platform::WindowHandle window);
    MqConnection& Connection() { return _connection; }

    // Message 1231: a message of the queue's topics, as the callback typed it.
    void OnMqMessage(const std::string& type, const std::string& body);
    // "thirdbusiness": a call of the gateway's "record" API.
    bool OnThirdBusiness(const UDPEventArgs& args);

    // Start-up businesses: each prepares a task that runs once the
    // teacher's user information has come, and asks the queue for it.
    void StartBySmartPen();
    void StartRemoteBusiness();
    // Runs the pending tasks, the smart pen's first, on this thread.
    void RunPendingStartTasks();
    // A device arrived while a start is prepared (for the waiter thread).
    void NoteDeviceArrival();

    GatewayStart PendingGatewayStart() const;
    void ClearGatewayStart();

private:
    void OnUserInfo(const std::string& body, std::string& notice, Poco::JSON::Object& data);
    void SmartPenStartTask();
    void RemoteStartTask();
    void WaiterThread();

    SessionState& _session;
    const RecordingHooks _hooks;
    MqConnection _connection;

    std::mutex _taskMutex;
    std::future<void> _penStartTask;     // guarded by _taskMutex
    std::future<void> _remoteStartTask;  // guarded by _taskMutex

    mutable std::mutex _gatewayMutex;
    GatewayStart _gatewayStart;  // guarded by _gatewayMutex

    std::mutex _clearMutex;
    std::condition_variable _clearSignal;
    std::vector<int> _clearVector;  // guarded by _clearMutex
    bool _stopping = false;         // guarded by _clearMutex
    platform::WorkerThreads _waiter;
};
