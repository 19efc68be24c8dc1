#include "update/RunState.h"

#include <atomic>

#include "update/UpdaterSettings.h"

namespace {

std::atomic<RunMode> g_runMode{RunMode::kNormal};
std::atomic<bool> g_silent{false};

}  // namespace

RunMode GetRunMode() { return g_silent.load() ? RunMode::kNormal : g_runMode.load(); }
void SetRunMode(RunMode mode) { g_runMode.store(mode); }
RunMode RunModeOf(const std::string& argument) {
    return argument == "download" ? RunMode::kDownload : RunMode::kNormal;
}

bool IsSilentVariant() { return g_silent.load(); }
void SetSilentVariant(bool silent) { g_silent.store(silent); }

bool VersionOrder::operator()(const std::string& a, const std::string& b) const {
    const VersionNumbers first = ParseVersion(a);
    const VersionNumbers second = ParseVersion(b);
    return first != second ? first < second : a < b;
}

std::vector<std::string>& VersionList() {
    static std::vector<std::string> list;
    return list;
}

std::vector<std::string>& PackageList() {
    static std::vector<std::string> list;
    return list;
}

InstallMap& TheInstallMap() {
    static InstallMap map;
    return map;
}
