#include "broadcast/CourseJson.h"

#include <json/writer.h>

#include <climits>
#include <memory>
#include <sstream>

#include "platform/JsonFile.h"

namespace {

const Json::StreamWriterBuilder& CompactWriter() {
    static const Json::StreamWriterBuilder builder = [] {
        Json::StreamWriterBuilder b;
        b["indentation"] = "";
        b["emitUTF8"] = true;
        return b;
    }();
    return builder;
}

[[noreturn]] void ThrowKind(std::string_view what, const char* wanted) {
    throw JsonKindError(std::string(what) + " cannot be read as " + wanted);
}

}  // namespace

bool ParseStrictJson(std::string_view text, Json::Value& value, std::string& errors) {
    return platform::ParseJson(text, value, errors, platform::JsonRules::StrictRoot);
}

const Json::Value& JsonMember(const Json::Value& object, const char* name) {
    static const Json::Value null;
    if (object.isNull()) {
        return null;
    }
    if (!object.isObject()) {
        throw JsonKindError(std::string("no member \"") + name + "\" in a value that is not an object");
    }
    const Json::Value* found = object.find(name, name + std::char_traits<char>::length(name));
    return found != nullptr ? *found : null;
}

std::string ReadJsonText(const Json::Value& value, std::string_view what) {
    switch (value.type()) {
        case Json::nullValue:
            return {};
        case Json::booleanValue:
            return value.asBool() ? "true" : "false";
        case Json::stringValue:
            return value.asString();
        default:
            ThrowKind(what, "text");
    }
}

int ReadJsonInt(const Json::Value& value, std::string_view what) {
    switch (value.type()) {
        case Json::nullValue:
            return 0;
        case Json::booleanValue:
            return value.asBool() ? 1 : 0;
        case Json::intValue:
        case Json::uintValue:
            if (value.isInt()) {
                return value.asInt();
            }
            break;
        case Json::realValue: {
            const double number = value.asDouble();
            if (number > static_cast<double>(INT_MIN) - 1 && number < static_cast<double>(INT_MAX) + 1) {
                return static_cast<int>(number);  // the fraction is cut off
            }
            break;
        }
        default:
            break;
    }
    ThrowKind(what, "an integer");
}

std::string CompactJsonLine(const Json::Value& value) {
    // A writer and its stream per thread: making them per text cost more than the writing.
    thread_local const std::unique_ptr<Json::StreamWriter> writer(CompactWriter().newStreamWriter());
    thread_local std::ostringstream out;
    out.str({});
    writer->write(value, &out);
    out << '\n';
    return std::move(out).str();
}
