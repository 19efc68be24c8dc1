#include "broadcast/LessonFiles.h"

#include <filesystem>
#include <sstream>

#include "broadcast/CourseJson.h"
#include "common/log/LogFront.h"
#include "platform/FileContents.h"

std::string LessonFilePath(const std::string& folder, const std::string& relative) { return folder + "/" + relative; }

bool ReadParagraphTimes(const std::string& path, std::vector<int>& times) {
    std::error_code error;
    if (!std::filesystem::exists(path, error) || std::filesystem::is_directory(path, error)) {
        return false;
    }
    const std::optional<std::string> contents = platform::ReadFileContents(path);
    if (!contents) {
        return false;
    }
    std::istringstream lines(*contents);
    int skipped = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) {
            continue;
        }
        Json::Value value;
        std::string errors;
        if (!ParseStrictJson(line, value, errors)) {
            ++skipped;
            continue;
        }
        times.push_back(ReadJsonInt(JsonMember(value, "time"), "\"time\" of " + path));
    }
    if (skipped > 0) {
        Log::Warning(path, ": ", skipped, " line(s) that are not JSON skipped");
    }
    return true;
}
