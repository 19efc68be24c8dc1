#include "transfer/trbUtil.h"

#include <Poco/UUIDGenerator.h>
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <iostream>

namespace trabex::trbUtil {

std::string uniqueLocalPath(const std::string& path, const std::function<bool(const std::string&)>& isTaken) {
    if (!isTaken(path)) {
        return path;
    }
    std::string::size_type slash = path.find_last_of("/\\");
    std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string::size_type dot = name.find_last_of('.');
    std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
    for (unsigned n = 2;; ++n) {
        std::string candidate = folder + stem + "(" + std::to_string(n) + ")" + extension;
        if (!isTaken(candidate)) {
            return candidate;
        }
    }
}

bool pathExists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

int deleteFile(const std::string& path) {
    struct stat info;
    if (path.empty() || lstat(path.c_str(), &info) != 0) {
        return 0;
    }
    // A folder is never ours to remove, whatever now stands at the path.
    if (S_ISDIR(info.st_mode)) {
        return -1;
    }
    return unlink(path.c_str()) == 0 ? 0 : -1;
}

std::string createBoundary() {
    return std::string(16, '-') + Poco::UUIDGenerator::defaultGenerator().createRandom().toString();
}

bool parseParameters(std::map<std::string, std::string>& fields, const std::string& text) {
    fields.clear();
    try {
        rapidjson::Document document;
        // Iterative: text nested however deep costs heap, never the thread's stack.
        document.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
        if (document.HasParseError() || !document.IsObject()) {
            return false;
        }
        for (const auto& member : document.GetObject()) {
            if (member.value.IsString()) {
                fields[std::string(member.name.GetString(), member.name.GetStringLength())] =
                    std::string(member.value.GetString(), member.value.GetStringLength());
            }
        }
        return true;
    } catch (const std::exception&) {
        std::cerr << "Fail to trbUtil::parseParameters : " << text << std::endl;
        return false;
    }
}

int64_t nowMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace trabex::trbUtil
