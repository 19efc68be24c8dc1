#include "service/messaging/MqConnection.h"

#include "common/app/CodePage.h"
#include "common/app/ModulePath.h"
#include "common/log/LogFront.h"
#include "mqclient/zelk_client.h"
#include "service/messaging/MsgCallback.h"

using lumo::app::CP_ACP;
using lumo::app::GetModuleDirW;
using lumo::app::ResolveRelativePath;
using lumo::app::WideToMultiByte;

std::string MqConnection::ConfigPath() {
    std::wstring folder;
    return WideToMultiByte(ResolveRelativePath(GetModuleDirW(folder), L"./config/config.xml"), CP_ACP);
}

MqConnection::MqConnection(std::string configPath) : _configPath(std::move(configPath)) {}

MqConnection::~MqConnection() {
    std::lock_guard lock(_mutex);
    // The library's threads call the callback: they end before it goes.
    if (_started) _client->fini();
}

bool MqConnection::Init(platform::WindowHandle window, int servicePort) {
    std::lock_guard lock(_mutex);
    _callback = std::make_unique<MsgCallback>();
    _client = std::make_unique<ZELK::zelk_client>(_configPath, _callback.get());
    _callback->SetClient(_client.get(), servicePort);
    _callback->SetWindow(window);
    if (const int result = _client->init(); result != 0) {
        Log::Info("ZELK init fail", ErrorText(result));
        return false;
    }
    _started = true;
    if (const int result = _client->login(); result != 0) {
        Log::Info("login ZELK server  fail", ErrorText(result));
        return false;
    }
    return true;
}

std::string MqConnection::ErrorText(int code) {
    if (code < 0 || code >= ZELK::ZELK_ERROR_COUNT) return "错误编码号超出范围";
    return ZELK::zelk_error_texts[code];
}

void MqConnection::Logout() {
    std::lock_guard lock(_mutex);
    if (!_client || _loggedOut) return;
    _client->logout();
    _loggedOut = true;
}

bool MqConnection::IsLogin() const {
    std::lock_guard lock(_mutex);
    return _callback && _callback->IsConnected() && !_loggedOut;
}

void MqConnection::RequestPenStatus() {
    std::lock_guard lock(_mutex);
    if (_callback) _callback->RequestPenStatus();
}

std::string MqConnection::GetPersistentTopicMsgs(const std::string& topic) {
    std::lock_guard lock(_mutex);
    if (_client && _callback && _callback->IsConnected() && !_loggedOut) _client->getPersistentTopicMsgs(topic);
    return topic;
}
