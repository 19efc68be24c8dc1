#include "platform/JsonFile.h"

#include <json/reader.h>
#include <json/writer.h>

#include <memory>

namespace platform {

bool ParseJson(const std::string& text, Json::Value& root, std::string& error) {
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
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
