// The gateway library's state: binding, the connection events and the send
// path of every envelope.
#include "gateway/SdkApiHandler.h"

#include "gateway/GatewayLog.h"
#include "gateway/GatewayText.h"
#include "gateway/transport/IPCMsgManager.h"

namespace Portaxe {

SdkApiHandler::SdkApiHandler(std::unique_ptr<ZelkSdkClient::IPCMsgManager> msgManager)
    : SdkApiHandler(std::move(msgManager), Limits{}) {}

SdkApiHandler::SdkApiHandler(std::unique_ptr<ZelkSdkClient::IPCMsgManager> msgManager, Limits limits)
    : _limits(limits), _msgManager(std::move(msgManager)), _timers([this](const std::string& id) { fireTimeout(id); }) {
    _msgManager->bindModuleName([this] { return getModuleName(); });
}

SdkApiHandler::~SdkApiHandler() { _timers.stop(); }

SdkApiHandler& SdkApiHandler::getInstance() {
    static SdkApiHandler instance(std::make_unique<ZelkSdkClient::IPCMsgManager>());
    return instance;
}

int SdkApiHandler::initSDK(const std::string& moduleName, ZELK::zelk_client* client, RequestHandler handler,
                           void* userData) {
    if (moduleName.empty() || client == nullptr) return 0;
    _msgManager->init(client);
    init(moduleName, std::move(handler), userData);
    return 1;
}

void SdkApiHandler::init(const std::string& moduleName, RequestHandler handler, void* userData) {
    std::lock_guard lock(_settingsMutex);
    _moduleName = moduleName;
    _apiHandler = std::move(handler);
    _userData = userData;
}

std::string SdkApiHandler::getModuleName() const {
    std::lock_guard lock(_settingsMutex);
    return _moduleName;
}

void SdkApiHandler::onMQConnect() {
    _msgManager->onConnect();
    LogInfo("Portaxe::onMQConnect-----mq 连接成功！");
}

void SdkApiHandler::onMQConnectBroken() {
    _msgManager->onConnectBroken();
    LogInfo("Portaxe::onMQConnectBroken-----mq 连接断开！");
}

void SdkApiHandler::sendMsg(const std::string& jsonText, const std::string& kind) {
    _msgManager->sendMsg(AnsiToUtf8(jsonText), kind);
}

}  // namespace Portaxe
