#pragma once

// Portaxe, the API gateway SDK: a module registers the APIs it serves, calls
// APIs of other modules, answers calls and broadcasts, as JSON envelopes
// exchanged with the gateway module over the host's message-queue client.
//
// The host binds the library once with initSDK, before it calls anything
// else or forwards messages, then forwards every message-queue message it
// reads to onReadMQMsg and the connection's ups and downs to onMQConnect
// and onMQConnectBroken. Results and callbacks of calls, and calls from
// other modules, are delivered on the thread that forwards the message.
// Texts are in the ANSI code page of the process (UTF-8 here). The log
// is "log/Portaxe.log" beside the host program.
//
// Result codes: 100 the serving module received the request, 200 success,
// 500 failure or time-out; others are the gateway's, passed on.
#include <functional>
#include <string>
#include <vector>

#include "gateway/PortaxeExport.h"

namespace ZELK {
class zelk_client;
class zelk_requestMsg;
}  // namespace ZELK

namespace Portaxe {

using RequestHandler = std::function<void(const std::string& requestId, const std::string& apiName,
                                          const std::string& args, void* userData)>;
using ResponseHandler = std::function<void(int code, void* userData)>;
using CallbackHandler = std::function<void(int code, const std::string& args, void* userData)>;

// 0, changing nothing, for an empty module name or a null client; else the
// transport travels over the client and 1. The client stays the host's.
PORTAXE_API int initSDK(const std::string& moduleName, ZELK::zelk_client* client, RequestHandler handler,
                        void* userData);
PORTAXE_API void onMQConnect();
PORTAXE_API void onMQConnectBroken();

// Registration: 1 in every case; the gateway's answer (200 success) reaches
// onResult with a null user data.
PORTAXE_API int registerApi(const std::string& apiName, ResponseHandler onResult);
PORTAXE_API int registerApi(std::vector<std::string>& apiNames);
PORTAXE_API int unregisterApi(const std::string& apiName, ResponseHandler onResult);
PORTAXE_API int unregisterApi(std::vector<std::string>& apiNames);
// Sends nothing.
PORTAXE_API int unregisterApi();

// Calls of another module's API. onResponse hears the first result of the
// call (100 when the serving module took it), onCallback the serving
// module's answer; with a time-out (milliseconds, above 0) a call without
// its answer by then gets 500 on both, onCallback with "业务回调超时。".
PORTAXE_API void invokeApi(const std::string& module, const std::string& api);
PORTAXE_API void invokeApi(const std::string& module, const std::string& api, const std::string& args);
PORTAXE_API void invokeApi(const std::string& module, const std::string& api, ResponseHandler onResponse,
                           void* userData);
PORTAXE_API void invokeApi(const std::string& module, const std::string& api, const std::string& args,
                           ResponseHandler onResponse, void* userData);
PORTAXE_API void invokeApi(const std::string& module, const std::string& api, CallbackHandler onCallback,
                           void* userData, int timeout);
PORTAXE_API void invokeApi(const std::string& module, const std::string& api, const std::string& args,
                           CallbackHandler onCallback, void* userData, int timeout);
PORTAXE_API void invokeApi(const std::string& module, const std::string& api, ResponseHandler onResponse,
                           CallbackHandler onCallback, void* userData, int timeout);
PORTAXE_API void invokeApi(const std::string& module, const std::string& api, const std::string& args,
                           ResponseHandler onResponse, CallbackHandler onCallback, void* userData, int timeout);

// Calls and waits for the outcome: the serving module's answer (200, 500),
// a refusal of the call, or 500 at the time-out. Without a time-out the
// wait is bounded all the same. Never call it on the thread that forwards
// messages: its answer could not arrive there.
PORTAXE_API int invokeApiSync(const std::string& module, const std::string& api, int timeout);
PORTAXE_API int invokeApiSync(const std::string& module, const std::string& api, const std::string& args, int timeout);
PORTAXE_API int invokeApiSync(const std::string& module, const std::string& api, CallbackHandler onCallback,
                              void* userData, int timeout);
PORTAXE_API int invokeApiSync(const std::string& module, const std::string& api, const std::string& args,
                              CallbackHandler onCallback, void* userData, int timeout);

// Every message-queue message the host reads; lets no exception out.
PORTAXE_API void onReadMQMsg(const ZELK::zelk_requestMsg& msg);
// The answer to a call this module received (200 when success, else 500).
PORTAXE_API void sendCallback(const std::string& requestId, const std::string& args, bool success);
// With emitUtf8 false the strings of args are UTF-8 and travel escaped.
PORTAXE_API void broadcastApi(const std::string& apiName, const std::string& args, bool emitUtf8);
// An empty module name subscribes the API of every module.
PORTAXE_API void subscribeApi(const std::string& apiName, const std::string& moduleName);

}  // namespace Portaxe
