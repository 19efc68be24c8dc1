#include "service/messaging/thirdBusiness.h"

#include <Poco/Exception.h>
#include <Poco/JSON/Object.h>

#include "common/log/LogFront.h"
#include "common/log/LogSecrets.h"
#include "common/runtime/UDPSender.h"
#include "common/runtime/UdpJsonMessage.h"
#include "gateway/Portaxe.h"

thirdBusiness& thirdBusiness::GetInstance() {
    static thirdBusiness instance;
    return instance;
}

thirdBusiness::~thirdBusiness() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _queued.notify_all();
    _worker.Stop();
}

void thirdBusiness::Init(std::string moduleName, ZELK::zelk_client* client, int servicePort) {
    Portaxe::initSDK(
        moduleName, client,
        [this](const std::string& requestId, const std::string& apiName, const std::string& args, void*) {
            OnGatewayRequest(requestId, apiName, args);
        },
        nullptr);
    Portaxe::registerApi("record", Portaxe::ResponseHandler());
    std::lock_guard lock(_mutex);
    _servicePort = servicePort;
    if (!_workerStarted) {
        _workerStarted = true;
        _worker.Start([this] { Worker(); });
    }
}

void thirdBusiness::OnGatewayRequest(const std::string& requestId, const std::string& apiName,
                                     const std::string& args) {
    {
        std::lock_guard lock(_mutex);
        Log::Info("receive thirdbusiness:", requestId, apiName);
        _queue.push_back({requestId, apiName, args});
    }
    _queued.notify_all();
}

void thirdBusiness::Worker() {
    for (;;) {
        GatewayRequest request;
        int port = 0;
        {
            std::unique_lock lock(_mutex);
            _queued.wait(lock, [this] { return _stopping || !_queue.empty(); });
            if (_stopping) return;
            request = std::move(_queue.front());
            _queue.pop_front();
            port = _servicePort;
        }
        try {
            Log::Info("parse thirdbusiness:", log_mask_secrets(request.args));
            Poco::JSON::Object data;
            data.set("sRequestid", request.requestId);
            data.set("sCmd", request.apiName);
            data.set("sParas", request.args);
            const UdpJsonMessage message("thirdbusiness", _nextId++, data);
            UDPSender(Poco::Net::SocketAddress("127.0.0.1", static_cast<Poco::UInt16>(port))).Send(message.ToString());
        } catch (const Poco::Exception& e) {
            // The request is lost; the next ones are still served.
            Log::Error("thirdbusiness not forwarded: ", e.displayText());
        }
    }
}

void thirdBusiness::OnMQConnect(bool connected) {
    if (connected) {
        Portaxe::onMQConnect();
    } else {
        Portaxe::onMQConnectBroken();
    }
}

void thirdBusiness::OnReadMQMsg(const ZELK::zelk_requestMsg& message) { Portaxe::onReadMQMsg(message); }

void thirdBusiness::SendCallback(const std::string& requestId, const std::string& text) {
    Log::Info("send callback id:", requestId, "--", log_mask_secrets(text));
    Portaxe::sendCallback(requestId, text, true);
}

void thirdBusiness::BroadcastRecord(const std::string& text) {
    Log::Info("broadcastApi:", log_mask_secrets(text));
    Portaxe::broadcastApi("record", text, true);
}

void thirdBusiness::InvokeApi(const std::string& module, const std::string& apiName, const std::string& args, int tag) {
    (void)tag;
    Portaxe::invokeApi(
        module, apiName, args, [](int, void*) {}, [](int, const std::string&, void*) {}, nullptr, 0);
    Log::Info("send request Api:", module, "--", apiName, "--", log_mask_secrets(args));
}
