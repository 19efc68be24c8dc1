#include "platform/ui/SkinFiles.h"

#include <cctype>
#include <mutex>

#include "platform/Module.h"
#include "platform/window/WindowTrace.h"

namespace platform::ui {
namespace {

std::mutex g_folderMutex;
std::filesystem::path g_instanceFolder;  // guarded by g_folderMutex; empty: the program's folder

// The program file stays where it is while it runs; asking the kernel each
// time a style names a picture cost system calls on every animation step.
const std::filesystem::path& ProgramFolder() {
    static const std::filesystem::path folder = [] {
        const auto program = Module::programPath();
        return program.empty() ? std::filesystem::current_path() : program.parent_path();
    }();
    return folder;
}

}  // namespace

std::filesystem::path SkinFiles::instanceFolder() {
    std::lock_guard<std::mutex> lock(g_folderMutex);
    return g_instanceFolder.empty() ? ProgramFolder() : g_instanceFolder;
}

void SkinFiles::setInstanceFolder(const std::filesystem::path& folder) {
    std::lock_guard<std::mutex> lock(g_folderMutex);
    g_instanceFolder = folder;
}

std::string SkinFiles::dpiBandSuffix(int dpi) {
    if (dpi <= 96) return "";
    if (dpi <= 144) return "@15X";
    if (dpi <= 192) return "@2X";
    if (dpi <= 240) return "@25X";
    return "@3X";
}

std::string SkinFiles::scaleStepSuffix(int step) {
    if (step == 2) return "@2X";
    if (step == 3) return "@3X";
    return "";
}

std::string SkinFiles::imageSuffix(const std::string& layoutSuffix) {
    std::string suffix = layoutSuffix;
    for (char& c : suffix) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return suffix;
}

std::string SkinFiles::variantName(const std::string& baseName, const std::string& suffix) {
    const std::size_t dot = baseName.rfind('.');
    if (dot == std::string::npos) {
        return baseName + suffix;
    }
    return baseName.substr(0, dot) + suffix + baseName.substr(dot);
}

double SkinFiles::layoutScale(const std::string& fileName) {
    const std::size_t at = fileName.rfind('@');
    if (at == std::string::npos) {
        return 1.0;
    }
    // "15" is 1.5 and "25" 2.5: the digits before the X are tenths when two.
    int digits = 0, value = 0;
    for (std::size_t i = at + 1; i < fileName.size() && std::isdigit(static_cast<unsigned char>(fileName[i])); ++i) {
        value = value * 10 + (fileName[i] - '0');
        ++digits;
    }
    if (value == 0) {
        return 1.0;
    }
    return digits >= 2 ? value / 10.0 : value;
}

std::filesystem::path SkinFiles::layoutPath(const std::string& skinFolder, const std::string& fileName) {
    const auto folder = instanceFolder() / skinFolder;
    const auto path = folder / fileName;
    const std::size_t at = fileName.rfind('@');
    const std::size_t dot = fileName.rfind('.');
    if (std::filesystem::exists(path) || at == std::string::npos || dot == std::string::npos || dot < at) {
        return path;
    }
    const auto base = folder / (fileName.substr(0, at) + fileName.substr(dot));
    WindowTrace("layout %s is missing; its base layout %s serves instead", path.c_str(), base.c_str());
    return base;
}

}  // namespace platform::ui
