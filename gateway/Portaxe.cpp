// The exported functions: each builds its record and hands it to the
// library's one state.
#include "gateway/Portaxe.h"

#include "gateway/GatewayText.h"
#include "gateway/SdkApiHandler.h"

namespace Portaxe {
namespace {

SdkApiHandler& Handler() { return SdkApiHandler::getInstance(); }

GatewayRequest Request(const std::string& module, const std::string& api, const std::string& args, int timeout) {
    return GatewayRequest{NewRequestId(), module, api, args, timeout, false};
}

}  // namespace

int initSDK(const std::string& moduleName, ZELK::zelk_client* client, RequestHandler handler, void* userData) {
    return Handler().initSDK(moduleName, client, std::move(handler), userData);
}

void onMQConnect() { Handler().onMQConnect(); }

void onMQConnectBroken() { Handler().onMQConnectBroken(); }

int registerApi(const std::string& apiName, ResponseHandler onResult) {
    Handler().registerApi(ApiRegistration{NewRequestId(), apiName}, std::move(onResult));
    return 1;
}

int registerApi(std::vector<std::string>& apiNames) {
    for (const std::string& name : apiNames) registerApi(name, ResponseHandler());
    return 1;
}

int unregisterApi(const std::string& apiName, ResponseHandler onResult) {
    Handler().unregisterApi(ApiRegistration{NewRequestId(), apiName}, std::move(onResult));
    return 1;
}

int unregisterApi(std::vector<std::string>& apiNames) {
    for (const std::string& name : apiNames) unregisterApi(name, ResponseHandler());
    return 1;
}

int unregisterApi() { return 1; }

void invokeApi(const std::string& module, const std::string& api) { invokeApi(module, api, std::string()); }

void invokeApi(const std::string& module, const std::string& api, const std::string& args) {
    Handler().sendRequest(Request(module, api, args, 0));
}

void invokeApi(const std::string& module, const std::string& api, ResponseHandler onResponse, void* userData) {
    invokeApi(module, api, std::string(), std::move(onResponse), userData);
}

void invokeApi(const std::string& module, const std::string& api, const std::string& args, ResponseHandler onResponse,
               void* userData) {
    Handler().invokeApi(Request(module, api, args, 0), userData, std::move(onResponse), {});
}

void invokeApi(const std::string& module, const std::string& api, CallbackHandler onCallback, void* userData,
               int timeout) {
    invokeApi(module, api, std::string(), std::move(onCallback), userData, timeout);
}

void invokeApi(const std::string& module, const std::string& api, const std::string& args, CallbackHandler onCallback,
               void* userData, int timeout) {
    Handler().invokeApi(Request(module, api, args, timeout), userData, {}, std::move(onCallback));
}

void invokeApi(const std::string& module, const std::string& api, ResponseHandler onResponse,
               CallbackHandler onCallback, void* userData, int timeout) {
    invokeApi(module, api, std::string(), std::move(onResponse), std::move(onCallback), userData, timeout);
}

void invokeApi(const std::string& module, const std::string& api, const std::string& args, ResponseHandler onResponse,
               CallbackHandler onCallback, void* userData, int timeout) {
    Handler().invokeApi(Request(module, api, args, timeout), userData, std::move(onResponse), std::move(onCallback));
}

int invokeApiSync(const std::string& module, const std::string& api, int timeout) {
    return invokeApiSync(module, api, std::string(), CallbackHandler(), nullptr, timeout);
}

int invokeApiSync(const std::string& module, const std::string& api, const std::string& args, int timeout) {
    return invokeApiSync(module, api, args, CallbackHandler(), nullptr, timeout);
}

int invokeApiSync(const std::string& module, const std::string& api, CallbackHandler onCallback, void* userData,
                  int timeout) {
    return invokeApiSync(module, api, std::string(), std::move(onCallback), userData, timeout);
}

int invokeApiSync(const std::string& module, const std::string& api, const std::string& args,
                  CallbackHandler onCallback, void* userData, int timeout) {
    return Handler().invokeApiSync(Request(module, api, args, timeout), userData, std::move(onCallback));
}

void onReadMQMsg(const ZELK::zelk_requestMsg& msg) { Handler().onReadMQMsg(msg); }

void sendCallback(const std::string& requestId, const std::string& args, bool success) {
    Handler().sendCallback(CallbackMessage{requestId, args, success ? kSuccess : kFailure});
}

void broadcastApi(const std::string& apiName, const std::string& args, bool emitUtf8) {
    Handler().broadcastApi(apiName, args, emitUtf8);
}

void subscribeApi(const std::string& apiName, const std::string& moduleName) {
    Handler().subscribeApi(apiName, moduleName);
}

}  // namespace Portaxe
