#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>

#include "platform/WorkerThreads.h"

namespace ZELK {
class zelk_client;
class zelk_requestMsg;
}  // namespace ZELK

// The bridge between the API gateway and the service. It binds the gateway
// library to the service's message-queue client and registers the API
// "record"; every call of it that arrives is queued and sent by the
// bridge's worker, in arrival order, to the service's own UDP port as
// "thirdbusiness", so that the dispatcher carries it out like any other
// command. Each datagram gets an id of its own (counting from 60009), so
// that two requests alike in a row are both served. The dispatcher answers
// with SendCallback.
class thirdBusiness {
public:
    static constexpr int kFirstDatagramId = 60009;

    static thirdBusiness& GetInstance();
    // Stops and joins the worker.
    ~thirdBusiness();
    thirdBusiness(const thirdBusiness&) = delete;
    thirdBusiness& operator=(const thirdBusiness&) = delete;

    // Binds the gateway library and starts the worker (once); the calls go
    // to the service's own UDP port `servicePort`.
    void Init(std::string moduleName, ZELK::zelk_client* client, int servicePort);
    // A call from another module, on the message-queue client's thread.
    void OnGatewayRequest(const std::string& requestId, const std::string& apiName, const std::string& args);
    void OnMQConnect(bool connected);
    void OnReadMQMsg(const ZELK::zelk_requestMsg& message);

    void SendCallback(const std::string& requestId, const std::string& text);
    void BroadcastRecord(const std::string& text);
    // The tag is not used; results and callbacks are not read.
    void InvokeApi(const std::string& module, const std::string& apiName, const std::string& args, int tag);

private:
    struct GatewayRequest {
        std::string requestId;
        std::string apiName;
        std::string args;
    };

    thirdBusiness() = default;
    void Worker();

    std::mutex _mutex;
    std::condition_variable _queued;
    std::deque<GatewayRequest> _queue;  // guarded by _mutex
    bool _stopping = false;             // guarded by _mutex
    int _servicePort = 0;               // guarded by _mutex
    bool _workerStarted = false;        // guarded by _mutex
    int _nextId = kFirstDatagramId;     // worker only
    platform::WorkerThreads _worker;    // last: it ends before what it uses goes
};
