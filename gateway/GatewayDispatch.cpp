// The serving side: every message the host forwards, the calls of other
// modules, and the envelopes a served module sends on its own.
#include "gateway/GatewayLog.h"
#include "gateway/GatewayText.h"
#include "gateway/SdkApiHandler.h"
#include "gateway/transport/IPCMsgManager.h"

namespace Portaxe {
namespace {

const char* Outcome(bool good) { return good ? "成功！" : "失败！"; }

}  // namespace

void SdkApiHandler::onReadMQMsg(const ZELK::zelk_requestMsg& msg) {
    LogInfo("Portaxe::onReadMQMsg----进入！");
    try {
        std::string type;
        std::string data;
        _msgManager->onRead(msg, type, data);
        if (!data.empty()) data = Utf8ToAnsi(data);
        const Json::Value envelope = ParseJsonValue(data);
        LogInfo("Portaxe::onReadMQMsg----Handle Msg:Type=", type, ",Data=", data);
        dispatchEnvelope(type, envelope);
    } catch (...) {
        LogError("Portaxe::onReadMQMsg捕获异常！");
    }
    LogInfo("Portaxe::onReadMQMsg----退出！");
}

void SdkApiHandler::dispatchEnvelope(const std::string& type, const Json::Value& envelope) {
    if (type == getModuleName()) {
        const std::string directives = envelope["directives"].asString();
        if (directives == "resRegisterApi" || directives == "resUnRegisterApi") {
            const int res = envelope["res"].asInt();
            invokeCallback(envelope["requestId"].asString(), res);
            const bool registering = directives == "resRegisterApi";
            LogInfo(registering ? "resRegisterApi---api:" : "resUnRegisterApi---api:", envelope["api"].asString(),
                    registering ? " 注册" : " 反注册", Outcome(res == kSuccess));
        } else if (directives == "requestApi") {
            handleApiInvoke(envelope["requestId"].asString(), envelope["api"].asString(), ArgsText(envelope["args"]));
        } else if (directives == "resRequestApi") {
            const std::string requestId = envelope["requestId"].asString();
            const int res = envelope["res"].asInt();
            invokeCallback(requestId, res);
            LogInfo("resRequestApi---requestId:", requestId, " 调用", Outcome(res > 0));
        } else if (directives == "onCallback") {
            const std::string requestId = envelope["requestId"].asString();
            const int res = envelope["res"].asInt();
            apiCallback(requestId, res, ArgsText(envelope["args"]));
        }
    } else if (type == kCommonKind && envelope["directives"].asString() == "apiGatewaySubscribeSuccess") {
        _msgManager->onApiGatewayConnect();
        LogInfo("Portaxe::onReadMQMsg-----接收到apiGatewaySubscribeSuccess！");
    }
}

void SdkApiHandler::handleApiInvoke(const std::string& requestId, const std::string& apiName, const std::string& args) {
    LogError("SdkApiHandler::handleApiInvoke()-----接收到请求requestId:", requestId, "; apiName:", apiName, "！");
    ackRequest(requestId);
    RequestHandler handler;
    void* userData = nullptr;
    {
        std::lock_guard lock(_settingsMutex);
        handler = _apiHandler;
        userData = _userData;
    }
    if (!handler) return;
    try {
        handler(requestId, apiName, args, userData);
    } catch (...) {
        LogError("SdkApiHandler::handleApiInvoke()-----捕获到未经处理的异常！！requestId:", requestId,
                 " 请求调用失败！");
    }
}

void SdkApiHandler::ackRequest(const std::string& requestId) { sendMsg(AckEnvelope(requestId), kGatewayKind); }

void SdkApiHandler::sendCallback(const CallbackMessage& message) { sendMsg(CallbackEnvelope(message), kGatewayKind); }

void SdkApiHandler::broadcastApi(const std::string& apiName, const std::string& args, bool emitUtf8) {
    sendMsg(BroadcastEnvelope(apiName, args, getModuleName(), emitUtf8), kCommonKind);
}

void SdkApiHandler::subscribeApi(const std::string& apiName, const std::string& moduleName) {
    sendMsg(SubscriptionEnvelope(apiName, getModuleName(), moduleName), kGatewayKind);
}

}  // namespace Portaxe
