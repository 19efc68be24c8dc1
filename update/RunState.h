#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

// What one run of the update client shares between its threads: the mode,
// the variant, and the answer's lists.

enum class RunMode { kNormal, kDownload, kUpdate };

RunMode GetRunMode();
void SetRunMode(RunMode mode);
// "download" exactly picks the download mode; any other text is normal.
RunMode RunModeOf(const std::string& argument);

// The silent variant: no command line, no install record, never a window.
bool IsSilentVariant();
void SetSilentVariant(bool silent);

// Versions in the order of their numbers (1.0.9.0 before 1.0.10.0), the
// texts deciding between versions of equal numbers.
struct VersionOrder {
    bool operator()(const std::string& a, const std::string& b) const;
};
// Version text to the full path of its package.
using InstallMap = std::map<std::string, std::string, VersionOrder>;

// Filled by the update check in the order of the answer; the installation
// map also by the downloads. Written on one thread at a time: the check,
// then the transfer library's callback thread.
std::vector<std::string>& VersionList();
std::vector<std::string>& PackageList();
InstallMap& TheInstallMap();
