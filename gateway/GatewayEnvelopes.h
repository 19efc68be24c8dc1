#pragma once

#include <json/value.h>

#include <string>

// The JSON envelopes that the gateway library exchanges with the gateway
// module: the records outgoing envelopes are built from, the two text
// forms, and the rules that put a free-form "args" text into an envelope
// and take it out again. Members always come in name order (jsoncpp keeps
// them so).
namespace Portaxe {

// Result codes of the gateway protocol.
inline constexpr int kReceived = 100;
inline constexpr int kSuccess = 200;
inline constexpr int kFailure = 500;

// The two kinds of the transport.
inline constexpr const char* kGatewayKind = "apiGateway";
inline constexpr const char* kCommonKind = "common";

struct ApiRegistration {
    std::string requestId;
    std::string apiName;
};

struct GatewayRequest {
    std::string requestId;
    std::string module;
    std::string api;
    std::string args;
    int timeout = 0;  // milliseconds, 0: none
    bool force = false;
};

struct CallbackMessage {
    std::string requestId;
    std::string args;
    int res = kSuccess;
};

// Styled form: one member a line, tab indent, " : ", non-ASCII escaped, a
// line feed at the end.
std::string StyledText(const Json::Value& value);
// Compact form: no white space, a line feed after the closing brace; with
// emitUtf8 the bytes of strings are copied, else they are read as UTF-8
// and non-ASCII characters escaped.
std::string CompactText(const Json::Value& value, bool emitUtf8);

// The args rule: a text that is one whole JSON value (an object, array,
// number, string or boolean) goes in as that value; anything else (empty,
// the word null, text that only begins like JSON) as a JSON string.
Json::Value ArgsValue(const std::string& text);
// The read rule: an object as its compact text (with emitUTF8, line feed
// included); a string, number or boolean as its text; missing or null as
// "". An array throws Json::LogicError.
std::string ArgsText(const Json::Value& args);
// A received envelope: whatever a lenient reader builds (null when
// nothing can be read).
Json::Value ParseJsonValue(const std::string& text);

std::string RegistrationEnvelope(const ApiRegistration& registration, bool unregister, const std::string& module);
std::string RequestEnvelope(const GatewayRequest& request, const std::string& from);
std::string AckEnvelope(const std::string& requestId);
std::string CallbackEnvelope(const CallbackMessage& message);
std::string BroadcastEnvelope(const std::string& apiName, const std::string& args, const std::string& from,
                              bool emitUtf8);
std::string SubscriptionEnvelope(const std::string& apiName, const std::string& from, const std::string& module);

}  // namespace Portaxe
