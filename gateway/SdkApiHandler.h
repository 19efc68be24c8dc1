#pragma once

#include <condition_variable>
#include <cstddef>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "gateway/GatewayEnvelopes.h"
#include "gateway/Portaxe.h"
#include "gateway/TimeoutTimers.h"

namespace ZelkSdkClient {
class IPCMsgManager;
}

namespace Portaxe {

// What a tracked call awaits: its result (onResponse, once) and its
// callback (onCallback, which ends it).
struct PendingRequest {
    std::string requestId;
    void* userData = nullptr;
    bool answered = false;
    CallbackHandler onCallback;
    ResponseHandler onResponse;
    bool timed = false;
    std::list<std::string>::iterator untimedPlace;  // its place among the untimed ones, when not timed
};

// A blocked invokeApiSync.
struct SyncWaiter {
    std::string requestId;
    int result = 0;
    bool signalled = false;
};

// The gateway library's one state: the module's name, request handler and
// user data, the transport, and what calls await. The maps are guarded by
// one mutex, and no user function runs while it is held, so user functions
// may call any export. The library's instance (getInstance) is built when
// the library is loaded and goes when it is unloaded; tests build their
// own around a transport of theirs.
class SdkApiHandler {
public:
    struct Limits {
        // How long invokeApiSync waits for a call without a time-out.
        int syncWaitMs = 30000;
        // Untimed requests that may wait for their answer at once; beyond,
        // the oldest ends as a time-out ends.
        std::size_t untimedRequests = 1000;
    };

    explicit SdkApiHandler(std::unique_ptr<ZelkSdkClient::IPCMsgManager> msgManager);
    SdkApiHandler(std::unique_ptr<ZelkSdkClient::IPCMsgManager> msgManager, Limits limits);
    // Ends and joins the time-out threads; the transport goes with it.
    ~SdkApiHandler();
    SdkApiHandler(const SdkApiHandler&) = delete;
    SdkApiHandler& operator=(const SdkApiHandler&) = delete;

    static SdkApiHandler& getInstance();

    // Binding (initSDK): the transport first, then the three values.
    int initSDK(const std::string& moduleName, ZELK::zelk_client* client, RequestHandler handler, void* userData);
    void init(const std::string& moduleName, RequestHandler handler, void* userData);
    std::string getModuleName() const;
    ZelkSdkClient::IPCMsgManager* getMsgManager() const { return _msgManager.get(); }
    void onMQConnect();
    void onMQConnectBroken();

    // The one send path of every envelope: to UTF-8, then the transport.
    void sendMsg(const std::string& jsonText, const std::string& kind);

    // The calling side.
    void registerApi(const ApiRegistration& registration, ResponseHandler onResult);
    void unregisterApi(const ApiRegistration& registration, ResponseHandler onResult);
    void sendRequest(const GatewayRequest& request);
    void invokeApi(const GatewayRequest& request, void* userData, ResponseHandler onResponse,
                   CallbackHandler onCallback);
    int invokeApiSync(const GatewayRequest& request, void* userData, CallbackHandler onCallback);
    // A result ("resRegisterApi", "resUnRegisterApi", "resRequestApi") or a
    // time-out's; a callback ("onCallback") or a time-out's.
    void invokeCallback(const std::string& requestId, int code);
    void apiCallback(const std::string& requestId, int code, const std::string& args);
    void fireTimeout(const std::string& requestId);

    // The serving side.
    void onReadMQMsg(const ZELK::zelk_requestMsg& msg);
    void handleApiInvoke(const std::string& requestId, const std::string& apiName, const std::string& args);
    void ackRequest(const std::string& requestId);
    void sendCallback(const CallbackMessage& message);
    void broadcastApi(const std::string& apiName, const std::string& args, bool emitUtf8);
    void subscribeApi(const std::string& apiName, const std::string& moduleName);

private:
    // Files what a call awaits; a request pushed out by the bound on
    // untimed requests is returned, to be ended once the lock is released.
    std::string addRequest(const std::string& requestId, void* userData, ResponseHandler onResponse,
                           CallbackHandler onCallback, int timeout);
    // Under _mutex.
    void removeRequest(const std::string& requestId);
    void afterResult(const std::string& requestId) { removeRequest(requestId); }
    void signalWaiter(const std::string& requestId, int code);
    int takeSyncResult(const std::string& requestId);
    // invokeCallback(500) then apiCallback(500, "业务回调超时。").
    void timeoutAction(const std::string& requestId);
    void dispatchEnvelope(const std::string& type, const Json::Value& envelope);

    const Limits _limits;
    mutable std::mutex _settingsMutex;
    void* _userData = nullptr;   // guarded by _settingsMutex
    std::string _moduleName;     // guarded by _settingsMutex
    RequestHandler _apiHandler;  // guarded by _settingsMutex
    const std::unique_ptr<ZelkSdkClient::IPCMsgManager> _msgManager;

    std::mutex _mutex;
    std::condition_variable _syncSignal;
    std::map<std::string, std::unique_ptr<PendingRequest>> _pendingRequests;  // guarded by _mutex
    std::map<std::string, SyncWaiter*> _syncWaiters;                          // guarded by _mutex
    std::map<std::string, std::function<void()>> _timeoutActions;             // guarded by _mutex
    std::list<std::string> _untimedOrder;  // guarded by _mutex: untimed pending requests, oldest first
    TimeoutTimers _timers;                 // last: its threads end before the maps go
};

}  // namespace Portaxe
