#include "recorder/base/RecorderConfig.h"

#include <algorithm>
#include <iostream>

#include "platform/FileContents.h"
#include "platform/JsonFile.h"
#include "recorder/base/RecorderLog.h"
#include "recorder/base/RecorderPaths.h"

namespace scrivo {

bool ReadJsonValueFile(const std::string& path, Json::Value& root) {
    std::optional<std::string> content = platform::ReadFileContents(path);
    if (!content) {
        return false;
    }
    content->resize(std::min(content->size(), content->find('\0')));
    std::string errors;
    if (!platform::ParseJson(*content, root, errors)) {
        std::cout << "Failed to parse file:" << path << " err: " << errors;
        SCRIVO_ERROR("Failed to parse file:" << path << " err: " << errors);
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
    if (!part.isObject() ||
        !(part[key].type() == Json::intValue || (part[key].type() == Json::uintValue && part[key].isInt()))) {
        return std::nullopt;
    }
    return part[key].asInt();
}

}  // namespace scrivo
