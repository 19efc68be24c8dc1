#include "platform/JsonFile.h"

#include <json/reader.h>
#include <json/writer.h>

#include <array>
#include <memory>

namespace platform {

namespace {

std::unique_ptr<Json::CharReader> NewReader(JsonRules rules) {
    Json::CharReaderBuilder builder;
    switch (rules) {
        case JsonRules::Lenient:
            break;
        case JsonRules::NoTrailingText:
            builder["failIfExtra"] = true;
            break;
        case JsonRules::StrictRoot:
            builder["allowComments"] = false;
            builder["strictRoot"] = true;
            break;
        case JsonRules::Strict:
            Json::CharReaderBuilder::strictMode(&builder.settings_);
            break;
    }
    return std::unique_ptr<Json::CharReader>(builder.newCharReader());
}

}  // namespace

bool ParseJson(std::string_view text, Json::Value& root, std::string& error, JsonRules rules) {
    thread_local std::array<std::unique_ptr<Json::CharReader>, 4> readers;
    std::unique_ptr<Json::CharReader>& reader = readers.at(static_cast<std::size_t>(rules));
    if (!reader) reader = NewReader(rules);
    // Nesting deeper than the reader's stack limit throws instead of failing.
    try {
        return reader->parse(text.data(), text.data() + text.size(), &root, &error);
    } catch (const Json::Exception& e) {
        root = Json::Value();
        error = e.what();
        return false;
    }
}

std::string JsonText(const Json::Value& root) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = " ";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, root) + "\n";
}

}  // namespace platform
