#include "gateway/GatewayEnvelopes.h"

#include <json/writer.h>

#include "platform/JsonFile.h"

namespace Portaxe {
namespace {

constexpr const char* kAllModules = "subscribe_all_apis_without_module_name";

bool ReadJson(const std::string& text, Json::Value& value, bool wholeText) {
    std::string errors;
    return platform::ParseJson(text, value, errors,
                               wholeText ? platform::JsonRules::NoTrailingText : platform::JsonRules::Lenient);
}

}  // namespace

std::string StyledText(const Json::Value& value) { return value.toStyledString(); }

std::string CompactText(const Json::Value& value, bool emitUtf8) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = emitUtf8;
    return Json::writeString(builder, value) + "\n";
}

Json::Value ArgsValue(const std::string& text) {
    Json::Value value;
    // Text after a value ("123abc") is no value of its own: it travels as
    // the text it is, not cut to the number in front.
    if (!ReadJson(text, value, true) || value.isNull()) return Json::Value(text);
    return value;
}

std::string ArgsText(const Json::Value& args) {
    if (args.isObject()) return CompactText(args, true);
    return args.asString();
}

Json::Value ParseJsonValue(const std::string& text) {
    Json::Value value;
    ReadJson(text, value, false);
    return value;
}

std::string RegistrationEnvelope(const ApiRegistration& registration, bool unregister, const std::string& module) {
    Json::Value envelope;
    envelope["api"] = registration.apiName;
    envelope["directives"] = unregister ? "unregisterApi" : "registerApi";
    envelope["module"] = module;
    envelope["requestId"] = registration.requestId;
    return StyledText(envelope);
}

std::string RequestEnvelope(const GatewayRequest& request, const std::string& from) {
    Json::Value envelope;
    envelope["api"] = request.api;
    envelope["args"] = ArgsValue(request.args);
    envelope["directives"] = "requestApi";
    envelope["force"] = request.force;
    envelope["from"] = from;
    envelope["module"] = request.module;
    envelope["requestId"] = request.requestId;
    envelope["timeout"] = request.timeout;
    return CompactText(envelope, true);
}

std::string AckEnvelope(const std::string& requestId) {
    Json::Value envelope;
    envelope["directives"] = "resRequestApi";
    envelope["requestId"] = requestId;
    envelope["res"] = kReceived;
    return StyledText(envelope);
}

std::string CallbackEnvelope(const CallbackMessage& message) {
    Json::Value envelope;
    envelope["args"] = ArgsValue(message.args);
    envelope["directives"] = "sendCallback";
    envelope["requestId"] = message.requestId;
    envelope["res"] = message.res;
    return CompactText(envelope, true);
}

std::string BroadcastEnvelope(const std::string& apiName, const std::string& args, const std::string& from,
                              bool emitUtf8) {
    Json::Value envelope;
    envelope["api"] = apiName;
    envelope["args"] = ArgsValue(args);
    envelope["directives"] = "broadcastApi";
    envelope["from"] = from;
    return CompactText(envelope, emitUtf8);
}

std::string SubscriptionEnvelope(const std::string& apiName, const std::string& from, const std::string& module) {
    Json::Value envelope;
    envelope["api"] = apiName;
    envelope["directives"] = "subscribeApi";
    envelope["from"] = from;
    envelope["module"] = module.empty() ? kAllModules : module;
    return CompactText(envelope, true);
}

}  // namespace Portaxe
