#include "update/DownloadManager.h"

#include <Poco/URI.h>
#include <json/json.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "common/log/LogFront.h"
#include "platform/JsonFile.h"
#include "platform/PrivateFiles.h"
#include "transfer/trabex.h"
#include "update/CMainUIWnd.h"
#include "update/InstallRecord.h"
#include "update/PackageSignature.h"
#include "update/PlainFileName.h"
#include "update/ProcessEnd.h"
#include "update/ProductSite.h"
#include "update/RunState.h"
#include "update/UpdaterSettings.h"

namespace {

constexpr int32_t kAllDone = 10;
// Trabex goes on retrying a server that drops the body and cannot resume;
// a package that gains nothing for this long has failed.
constexpr std::chrono::seconds kStallLimit{60};

struct DownloadManager {
    std::vector<std::string> packages;
    std::size_t index = 0;
    uint32_t taskId = 0;
    UpdaterSettings::Settings settings;
    StallWatch stall{kStallLimit};
};

DownloadManager& Manager() {
    static DownloadManager manager;
    return manager;
}

std::string Format(const char* format, auto... values) {
    char text[512];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

std::string VersionAt(std::size_t index) { return index < VersionList().size() ? VersionList()[index] : ""; }

void ShowProgress(const std::string& tip, double current, double total) {
    const int width = total > 0 ? static_cast<int>(current / total * CMainUIWnd::kFullBarWidth) : 0;
    CMainUIWnd::Post([tip, width](CMainUIWnd& window) {
        window.ShowBar();
        window.SetTip(tip);
        window.SetBarWidth(width);
    });
}

// The chain stops; the silent variant, which nobody sees, ends.
void ShowFailure() {
    if (IsSilentVariant()) {
        CMainUIWnd::Post([](CMainUIWnd& window) { window.SetRedTip("文件下载失败！", false); });
        Log::Error("Revlo ends: a package could not be downloaded");
        EndProcessNow();
    }
    const std::string text =
        "{f 2}更新遇到问题，请到官网下载最新安装包重新安装。官网地址：{a}" + ProductSiteHost() + "{/a}{/f}";
    CMainUIWnd::Post([text](CMainUIWnd& window) { window.SetRedTip(text, true); });
}

struct Status {
    double len = 0;
    double curLen = 0;
    double speed = 0;
    std::string file;
};

Status ReadStatus(const char* json, bool withFile) {
    Json::Value root;
    std::string errors;
    if (!platform::ParseJson(json != nullptr ? json : "", root, errors) || !root.isObject()) {
        throw std::runtime_error("the transfer status is no JSON object: " + errors);
    }
    Status status{root["len"].asDouble(), root["cur_len"].asDouble(), root["speed"].asDouble(), {}};
    if (withFile) status.file = root["file"].asString();
    return status;
}

void OnRunning(const Status& s) {
    auto& m = Manager();
    const std::string tip =
        Format("(%d/%d) 正在下载 %s版本更新包  %s/%s  速度 %s/s", static_cast<int>(m.index + 1),
               static_cast<int>(m.packages.size()), VersionAt(m.index).c_str(), FormatSize(s.curLen).c_str(),
               FormatSize(s.len).c_str(), FormatSize(s.speed * 1024).c_str());
    ShowProgress(tip, s.curLen, s.len);
}

void OnFinished(uint32_t taskId, const Status& s) {
    auto& m = Manager();
    FetchSignature(m.packages[m.index], s.file);
    TheInstallMap().emplace(VersionAt(m.index), s.file);
    const std::string tip = Format("(%d/%d) 正在下载  %0.2fM/%0.2fM  速度 %0.2fkb/s", static_cast<int>(m.index + 1),
                                   static_cast<int>(m.packages.size()), s.curLen / 1048576, s.len / 1048576, s.speed);
    ShowProgress(tip, s.curLen, s.len);
    trb_delete_download(taskId);
    ++m.index;
    StartNextDownload();
}

// The record of the downloaded packages, and the end of a download run.
[[noreturn]] void WriteRecordAndEnd() {
    Json::Value record(Json::objectValue);
    for (const auto& [version, path] : TheInstallMap()) {
        Log::Info("Install version: ", version, " ,package: ", path);
        record[version] = std::filesystem::path(path).filename().string();
    }
    WriteInstallRecord(record, GetProgramFolder() + "info.json");
    EndProcessNow();
}

void OnAllDone() {
    if (GetRunMode() == RunMode::kDownload) {
        WriteRecordAndEnd();
    }
    CMainUIWnd::Post([](CMainUIWnd& window) { window.StartInstallation(false); });
}

}  // namespace

void StallWatch::Restart(Clock::time_point now) {
    _most = -1;
    _since = now;
}

bool StallWatch::Stalled(int64_t bytes, Clock::time_point now) {
    if (bytes > _most) {
        _most = bytes;
        _since = now;
        return false;
    }
    return now - _since >= _limit;
}

void StartDownloads(const std::vector<std::string>& packages) {
    auto& m = Manager();
    m.packages = packages;
    m.index = 0;
    UpdaterSettings settings;
    ReadUpdaterSettings(settings);
    m.settings = settings.settings;
    trabex_init(&OnTransferStatus);
    StartNextDownload();
}

void StartNextDownload() {
    auto& m = Manager();
    if (m.index >= m.packages.size()) {
        Log::Info("All download task finished ! ");
        OnTransferStatus(0, kAllDone, "");
        return;
    }
    const std::string& address = m.packages[m.index];
    const std::string path = LocalPathForPackage(address, m.settings.updateTempPath);
    if (path.empty()) {
        OnTransferStatus(0, TRB_STAT_FAILED, "");
        return;
    }
    m.stall.Restart(StallWatch::Clock::now());
    m.taskId = trb_create_download(address.c_str(), path.c_str(), nullptr, 1);
    if (m.taskId == 0) {
        Log::Error("the download of ", address, " could not be made");
    }
}

std::string LocalPathForPackage(const std::string& address, const std::string& downloadFolder) {
    // The name is the address's last path segment, without its query.
    std::string path = address;
    try {
        path = Poco::URI(address).getPath();
    } catch (const Poco::Exception&) {
        path = address.substr(0, address.find_first_of("?#"));
    }
    const std::string fileName = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    if (!IsPlainFileName(fileName)) {
        Log::Error("the package address names no plain file: ", address);
        return {};
    }
    std::string folder = downloadFolder;
    std::replace(folder.begin(), folder.end(), '\\', '/');
    if (folder.empty() || folder.back() != '/') folder += '/';
    try {
        platform::CreatePrivateFolders(folder);  // the packages are the user's alone
    } catch (const std::system_error& e) {
        Log::Error("the download folder ", folder, " cannot be made: ", e.what());
    }
    return folder + fileName;
}

void OnTransferStatus(uint32_t taskId, int32_t stat, const char* json) {
    auto& m = Manager();
    if (stat != kAllDone && taskId != 0 && taskId != m.taskId) {
        return;
    }
    try {
        switch (stat) {
            case TRB_STAT_RUNNING:
            case TRB_STAT_WAITING: {
                const Status status = ReadStatus(json, false);
                if (m.stall.Stalled(static_cast<int64_t>(status.curLen), StallWatch::Clock::now())) {
                    Log::Error("the download of ", m.packages[m.index], " made no progress for ", kStallLimit.count(),
                               " s: stopped");
                    trb_stop_download(taskId);
                    m.taskId = 0;
                    ShowFailure();
                } else if (stat == TRB_STAT_RUNNING) {
                    OnRunning(status);
                }
                break;
            }
            case TRB_STAT_COMPLETED:
                OnFinished(taskId, ReadStatus(json, true));
                break;
            case TRB_STAT_FAILED:
                Log::Error("the download of package ", m.index + 1, " failed");
                ShowFailure();
                break;
            case kAllDone:
                OnAllDone();
                break;
            default:
                break;
        }
    } catch (const std::exception& e) {
        Log::Error("the transfer status cannot be read: ", e.what());
        ShowFailure();
    }
}

std::string FormatSize(double bytes) {
    if (bytes >= 1073741824) return Format("%.1fGB", bytes / 1073741824);
    if (bytes >= 1048576) return Format("%.1fMB", bytes / 1048576);
    if (bytes >= 1024) return Format("%.1fKB", bytes / 1024);
    return Format("%.1fB", bytes);
}
