#include "common/log/LogRotation.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include "common/log/LogBlocks.h"
#include "common/log/LogPath.h"
#include "common/log/LogPrefixes.h"

namespace {

// Whether `name` is `base` "_" followed by the file form of the time text, an
// optional "_N" and ".log"; if so, its sort key (time text, then N).
bool BackupKey(const std::string& name, const std::string& base, std::pair<std::string, long>& key) {
    static const char kShape[] = "dddd-dd-dd_dd-dd-dd";
    constexpr std::size_t kTimeLen = sizeof kShape - 1;
    if (name.size() < base.size() + 1 + kTimeLen + 4 || name.compare(0, base.size(), base) != 0 ||
        name[base.size()] != '_' || name.compare(name.size() - 4, 4, ".log") != 0) {
        return false;
    }
    const std::size_t at = base.size() + 1;
    for (std::size_t i = 0; i < kTimeLen; ++i) {
        const char c = name[at + i];
        if (kShape[i] == 'd' ? (c < '0' || c > '9') : c != kShape[i]) {
            return false;
        }
    }
    std::string rest = name.substr(at + kTimeLen, name.size() - 4 - at - kTimeLen);
    long counter = 0;
    if (!rest.empty()) {
        if (rest.size() < 2 || rest[0] != '_' || rest.size() > 10 ||
            !std::all_of(rest.begin() + 1, rest.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            return false;
        }
        counter = std::stol(rest.substr(1));
    }
    key = {name.substr(at, kTimeLen), counter};
    return true;
}

std::string EscapeWildcards(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out;
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::string BackupTarget(const Log_Cfg_T& cfg) {
    const std::string file = cfg.file();
    if (cfg.overwrite()) {
        return file;
    }
    // The stem ends at the extension's dot; a dot in a folder name ("./log")
    // is not one.
    std::string stem = file;
    const std::size_t slash = stem.find_last_of("/\\");
    const std::size_t dot = stem.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        stem.resize(dot);
    }
    char time[128];
    log_time_text(cfg, time, true, false);
    const std::string first = stem + "_" + time;
    // A second rotation within the same second must not replace the first
    // one's backup.
    std::string target = first + ".log";
    for (int n = 1; FileExists(target); ++n) {
        target = first + "_" + std::to_string(n) + ".log";
    }
    return target;
}

void DeleteOldBackup(const Log_Cfg_T& cfg) {
    char folder[262];
    path_dir_part(folder, cfg.file(), '/');
    if (folder[0] == '\0') {
        std::strcpy(folder, "./");
    }
    char base[262];
    path_base_name(base, cfg.file(), '/');
    std::list<std::string> found;
    find_backups(folder, (EscapeWildcards(base) + "_*.log").c_str(), found, true);

    // Only names of exactly the backup form count, so that another log whose
    // name merely starts with the same text keeps its files.
    std::vector<std::pair<std::pair<std::string, long>, std::string>> backups;
    for (auto& path : found) {
        std::pair<std::string, long> key;
        const std::size_t slash = path.rfind('/');
        if (BackupKey(path.substr(slash == std::string::npos ? 0 : slash + 1), base, key)) {
            backups.emplace_back(std::move(key), std::move(path));
        }
    }
    std::sort(backups.begin(), backups.end());
    if (backups.size() < static_cast<std::size_t>(cfg.maxcount())) {
        return;
    }
    // The oldest backup stays for good; the next oldest makes room.
    const std::size_t victim = backups.size() > 1 ? 1 : 0;
    ::unlink(backups[victim].second.c_str());
}

}  // namespace

int log_rotate(Log_IO* io, const Log_Cfg_T& cfg) {
    const std::string target = BackupTarget(cfg);
    if (cfg.maxcount() > 0) {
        DeleteOldBackup(cfg);
    }
    if (cfg.head()) {
        log_write_tail(io, cfg, false);
    }
    int rc = 0;
    if (io != nullptr) {
        rc = io->backup(target.c_str());
    }
    if (cfg.head()) {
        log_write_head(io, cfg, false);
    }
    return rc;
}
