#include "mqclient/util/ExePath.h"

#include <filesystem>
#include <system_error>

namespace ZELK {
namespace {

std::string exePath() {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error).string();
}

}  // namespace

std::string getExeFileName() {
    const std::string path = exePath();
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string getExeDir() {
    const std::string path = exePath();
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(0, slash);
}

std::string getExeBaseName() {
    const std::string name = getExeFileName();
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace ZELK
