#include "update/InstallRecord.h"

#include <json/json.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "common/log/LogFront.h"
#include "platform/FileContents.h"
#include "platform/JsonFile.h"

Json::Value ReadInstallRecord(const std::string& path) {
    Json::Value record(Json::objectValue);
    std::error_code ignored;
    if (!std::filesystem::exists(path, ignored)) {
        return record;
    }
    Log::Info("nfoFile.exists()");
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        Json::Value value;
        std::string errors;
        if (!platform::ParseJson(line, value, errors) || !value.isObject()) {
            throw std::runtime_error("the install record " + path + " holds a line that is no JSON object");
        }
        record = value;
        Log::Info("read info json", line);
    }
    return record;
}

void WriteInstallRecord(const Json::Value& record, const std::string& path) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    const std::string text = Json::writeString(builder, record);
    Log::Info("PutInfoJson = ", text);
    // Replaced whole, never truncated in place: a crash meanwhile leaves the
    // old record, not an empty one.
    try {
        platform::WriteFileAtomically(path, text + "\r\n");
    } catch (const std::system_error& e) {
        Log::Error("the install record cannot be written: ", path, " ", e.what());
    }
}
