#include "recorder/base/RecorderConfig.h"

#include <json/reader.h>

#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "recorder/base/RecorderPaths.h"

namespace scrivo {

bool ReadJsonValueFile(const std::string& path, Json::Value& root) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string content = text.str();
    content = content.substr(0, content.find('\0'));
    Json::CharReaderBuilder builder;
    builder["collectComments"] = true;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    if (!reader->parse(content.data(), content.data() + content.size(), &root, &errors)) {
        std::cout << "Failed to parse file:" << path << " err: " << errors;
        return false;
    }
    return true;
}

std::optional<int> readVelmaroConfigInt(const char* section, const char* key) {
    Json::Value root;
    if (!ReadJsonValueFile((hostProgramFolder() / "Velmaro.json").string(), root) || !root.isObject()) {
        return std::nullopt;
    }
    const Json::Value& part = root[section];
    if (!part.isObject() || !(part[key].type() == Json::intValue || (part[key].type() == Json::uintValue && part[key].isInt()))) {
        return std::nullopt;
    }
    return part[key].asInt();
}

}  // namespace scrivo
