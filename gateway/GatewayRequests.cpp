// The calling side: registrations and calls, and the delivery of their
// results, callbacks and time-outs.
#include "gateway/GatewayLog.h"
#include "gateway/GatewayText.h"
#include "gateway/SdkApiHandler.h"

namespace Portaxe {
namespace {

constexpr const char* kTimeoutText = "业务回调超时。";
// How much longer than its time-out a timed invokeApiSync waits for the
// time-out's own delivery.
constexpr int kSyncGraceMs = 1000;

}  // namespace

void SdkApiHandler::registerApi(const ApiRegistration& registration, ResponseHandler onResult) {
    const std::string evicted = addRequest(registration.requestId, nullptr, std::move(onResult), {}, 0);
    sendMsg(RegistrationEnvelope(registration, false, getModuleName()), kGatewayKind);
    if (!evicted.empty()) timeoutAction(evicted);
}

void SdkApiHandler::unregisterApi(const ApiRegistration& registration, ResponseHandler onResult) {
    const std::string evicted = addRequest(registration.requestId, nullptr, std::move(onResult), {}, 0);
    sendMsg(RegistrationEnvelope(registration, true, getModuleName()), kGatewayKind);
    if (!evicted.empty()) timeoutAction(evicted);
}

void SdkApiHandler::sendRequest(const GatewayRequest& request) {
    sendMsg(RequestEnvelope(request, getModuleName()), kGatewayKind);
}

void SdkApiHandler::invokeApi(const GatewayRequest& request, void* userData, ResponseHandler onResponse,
                              CallbackHandler onCallback) {
    // Filed before the envelope goes, so that an answer at once finds it.
    const std::string evicted =
        addRequest(request.requestId, userData, std::move(onResponse), std::move(onCallback), request.timeout);
    sendRequest(request);
    if (!evicted.empty()) timeoutAction(evicted);
}

int SdkApiHandler::invokeApiSync(const GatewayRequest& request, void* userData, CallbackHandler onCallback) {
    SyncWaiter waiter{request.requestId};
    {
        std::lock_guard lock(_mutex);
        _syncWaiters[request.requestId] = &waiter;
    }
    const std::string evicted = addRequest(request.requestId, userData, {}, std::move(onCallback), request.timeout);
    sendRequest(request);
    if (!evicted.empty()) timeoutAction(evicted);

    const int limitMs = request.timeout > 0 ? request.timeout + kSyncGraceMs : _limits.syncWaitMs;
    bool signalled = false;
    {
        std::unique_lock lock(_mutex);
        signalled = _syncSignal.wait_for(lock, std::chrono::milliseconds(limitMs), [&] { return waiter.signalled; });
    }
    if (!signalled) {
        LogError("SdkApiHandler::invokeApiSync()-----requestId:", request.requestId, " 等待", limitMs,
                 "毫秒无结果，按超时结束！");
        // Ended as a time-out ends: the caller's callback hears it too.
        timeoutAction(request.requestId);
    }
    return takeSyncResult(request.requestId);
}

std::string SdkApiHandler::addRequest(const std::string& requestId, void* userData, ResponseHandler onResponse,
                                      CallbackHandler onCallback, int timeout) {
    std::string evicted;
    std::lock_guard lock(_mutex);
    auto request = std::make_unique<PendingRequest>();
    request->requestId = requestId;
    request->userData = userData;
    request->onCallback = std::move(onCallback);
    request->onResponse = std::move(onResponse);
    request->timed = timeout > 0;
    if (request->timed) {
        _timeoutActions[requestId] = [this, requestId] { timeoutAction(requestId); };
        _timers.start(requestId, timeout);
    } else {
        if (_untimedOrder.size() >= _limits.untimedRequests) {
            evicted = _untimedOrder.front();
            LogWarning("SdkApiHandler::addRequest()-----", _untimedOrder.size(),
                       "个请求等待回应，最早的requestId:", evicted, " 按超时结束！");
            // Its entry leaves the untimed count now; the time-out's delivery
            // follows once the lock is released.
            _pendingRequests[evicted]->timed = true;
            _untimedOrder.pop_front();
        }
        request->untimedPlace = _untimedOrder.insert(_untimedOrder.end(), requestId);
    }
    _pendingRequests[requestId] = std::move(request);
    return evicted;
}

void SdkApiHandler::removeRequest(const std::string& requestId) {
    const auto found = _pendingRequests.find(requestId);
    if (found == _pendingRequests.end()) return;
    if (!found->second->timed) _untimedOrder.erase(found->second->untimedPlace);
    _pendingRequests.erase(found);
}

void SdkApiHandler::invokeCallback(const std::string& requestId, int code) {
    ResponseHandler onResponse;
    void* userData = nullptr;
    {
        std::lock_guard lock(_mutex);
        const auto found = _pendingRequests.find(requestId);
        if (found != _pendingRequests.end()) {
            PendingRequest& request = *found->second;
            if (!request.answered) {
                onResponse = request.onResponse;
                userData = request.userData;
            }
            if (!request.onCallback) {
                afterResult(requestId);
            } else {
                request.answered = true;
            }
        }
    }
    if (onResponse) {
        try {
            onResponse(code, userData);
        } catch (...) {
            LogError("SdkApiHandler::invokeCallback()-----捕获到未经处理的异常！！requestId:", requestId,
                     " 请求调用失败！");
        }
    }
    // The serving module's receipt is no outcome for a waiting call; any
    // other result (a refusal, a time-out) is.
    if (code != kReceived) signalWaiter(requestId, code);
}

void SdkApiHandler::apiCallback(const std::string& requestId, int code, const std::string& args) {
    CallbackHandler onCallback;
    void* userData = nullptr;
    {
        std::lock_guard lock(_mutex);
        const auto found = _pendingRequests.find(requestId);
        if (found != _pendingRequests.end()) {
            onCallback = found->second->onCallback;
            userData = found->second->userData;
            removeRequest(requestId);
        }
        if (_timeoutActions.erase(requestId) > 0) _timers.cancel(requestId);
    }
    if (onCallback) {
        try {
            onCallback(code, args, userData);
        } catch (...) {
            LogError("SdkApiHandler::apiCallback()-----捕获到未经处理的异常！！requestId:", requestId,
                     " 请求调用失败！");
        }
    }
    signalWaiter(requestId, code);
}

void SdkApiHandler::signalWaiter(const std::string& requestId, int code) {
    std::lock_guard lock(_mutex);
    const auto found = _syncWaiters.find(requestId);
    if (found == _syncWaiters.end() || found->second->signalled) return;
    found->second->result = code;
    found->second->signalled = true;
    _syncSignal.notify_all();
}

int SdkApiHandler::takeSyncResult(const std::string& requestId) {
    std::lock_guard lock(_mutex);
    const auto found = _syncWaiters.find(requestId);
    if (found == _syncWaiters.end()) return 0;
    const int result = found->second->result;
    _syncWaiters.erase(found);
    return result;
}

void SdkApiHandler::fireTimeout(const std::string& requestId) {
    std::function<void()> action;
    {
        std::lock_guard lock(_mutex);
        const auto found = _timeoutActions.find(requestId);
        if (found == _timeoutActions.end()) return;
        action = found->second;
    }
    action();
}

void SdkApiHandler::timeoutAction(const std::string& requestId) {
    invokeCallback(requestId, kFailure);
    apiCallback(requestId, kFailure, kTimeoutText);
}

}  // namespace Portaxe
