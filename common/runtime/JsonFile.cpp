#include "common/runtime/JsonFile.h"

#include <Poco/JSON/Array.h>
#include <Poco/JSON/ParseHandler.h>
#include <Poco/JSON/Parser.h>
#include <Poco/JSON/Stringifier.h>
#include <json/reader.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "common/log/LogFront.h"
#include "common/log/LogSecrets.h"
#include "common/runtime/JsonWire.h"
#include "common/runtime/TextConversion.h"
#include "platform/JsonFile.h"
#include "platform/PrivateFiles.h"

namespace {

constexpr const char* kMasked = "***";

bool ParseStrict(const std::string& text, Json::Value& value, std::string& errors) {
    return platform::ParseJson(text, value, errors, platform::JsonRules::Strict);
}

Poco::Dynamic::Var Masked(const Poco::Dynamic::Var& value);

// A copy with every secret member masked. The copy keeps the members in
// the order the original gives them.
Poco::JSON::Object::Ptr MaskedObject(const Poco::JSON::Object& object) {
    Poco::JSON::Object::Ptr masked = new Poco::JSON::Object(Poco::JSON_PRESERVE_KEY_ORDER);
    for (const std::string& name : object.getNames()) {
        masked->set(name, IsSecretMember(name) ? Poco::Dynamic::Var(kMasked) : Masked(object.get(name)));
    }
    return masked;
}

Poco::Dynamic::Var Masked(const Poco::Dynamic::Var& value) {
    if (value.type() == typeid(Poco::JSON::Object::Ptr)) {
        return MaskedObject(*value.extract<Poco::JSON::Object::Ptr>());
    }
    if (value.type() == typeid(Poco::JSON::Array::Ptr)) {
        const Poco::JSON::Array::Ptr& array = value.extract<Poco::JSON::Array::Ptr>();
        Poco::JSON::Array::Ptr masked = new Poco::JSON::Array;
        for (std::size_t i = 0; i < array->size(); ++i) {
            masked->add(Masked(array->get(static_cast<unsigned>(i))));
        }
        return masked;
    }
    return value;
}

bool HasSecretMember(const Poco::JSON::Object& object) {
    for (const auto& member : object) {
        if (IsSecretMember(member.first)) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool IsWholeNumber(const Json::Value& value) {
    return (value.type() == Json::intValue || value.type() == Json::uintValue) && value.isInt();
}

bool IsSecretMember(const std::string& name) { return log_is_secret_name(name); }

std::string MaskedJsonText(const Poco::JSON::Object& object) { return CompactJson(*MaskedObject(object)); }

std::string MaskedLogText(const std::string& text, std::size_t maxBytes) {
    std::string masked;
    try {
        Poco::JSON::Parser parser(new Poco::JSON::ParseHandler(true));
        const Poco::Dynamic::Var value = Masked(parser.parse(text));
        if (value.type() == typeid(Poco::JSON::Object::Ptr)) {
            masked = CompactJson(*value.extract<Poco::JSON::Object::Ptr>());
        } else {
            std::ostringstream out;
            Poco::JSON::Stringifier::stringify(value, out, 0, -1);
            masked = out.str();
        }
        // JSON written as a string inside it ("{\"tgt\":...}") too.
        masked = log_mask_secrets(masked);
    } catch (const Poco::Exception&) {
        masked = log_mask_secrets(text);
    }
    if (masked.size() <= maxBytes) {
        return masked;
    }
    return masked.substr(0, lumo::text::Utf8PrefixLength(masked, maxBytes)) + "... (" + std::to_string(text.size()) +
           " bytes)";
}

Poco::JSON::Object ReadJsonObjectFile(const std::string& path) {
    Poco::JSON::Object result;
    std::ifstream in(path);
    if (!in) {
        return result;
    }
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        Poco::JSON::Parser parser;
        const Poco::JSON::Object::Ptr object = parser.parse(line).extract<Poco::JSON::Object::Ptr>();
        result = *object;
        Log::Info("read info json", HasSecretMember(result) ? MaskedJsonText(result) : line);
    }
    return result;
}

void WriteJsonObjectFile(const std::string& path, Poco::JSON::Object object) {
    std::ostringstream text;
    object.stringify(text, 0, -1);
    static std::atomic<unsigned> serial{0};
    const std::string temp = path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
    {
        // The records can carry the user's data: the file is the user's alone.
        platform::CreatePrivateFile(temp);
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text.str() << "\r\n";
        out.flush();
        if (!out) {
            out.close();
            std::remove(temp.c_str());
            Log::Error("write json file failed: ", path);
            return;
        }
    }
    std::error_code error;
    std::filesystem::rename(temp, path, error);
    if (error) {
        std::remove(temp.c_str());
        Log::Error("write json file failed: ", path, " ", error.message());
    }
}

bool ReadJsonValueFile(const std::string& path, Json::Value& value) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string errors;
    if (ParseStrict(text, value, errors)) {
        return true;
    }
    std::cout << "Failed to parse file:" << path << " err: " << errors << std::endl;
    Log::Error("Failed to parse file:", path, " err: ", errors);
    return false;
}

bool ParseJsonText(const std::string& text, Json::Value& value) {
    std::string errors;
    if (ParseStrict(text, value, errors)) {
        return true;
    }
    std::cout << "Failed to parse context:" << text << " err: " << errors << std::endl;
    return false;
}
