#include "update/UpdateCheck.h"

#include <json/json.h>

#include <chrono>
#include <exception>

#include "common/log/LogFront.h"
#include "platform/JsonFile.h"
#include "update/CMainUIWnd.h"
#include "update/DownloadManager.h"
#include "update/HttpGet.h"
#include "update/InstallRecord.h"
#include "update/PlainFileName.h"
#include "update/ProcessEnd.h"
#include "update/RunState.h"
#include "update/UpdaterSettings.h"

namespace {

// An update server's answer is a short list; anything longer is not one, and
// one that takes longer than this to come is none.
constexpr std::size_t kMaxAnswerBytes = 1 << 20;
constexpr std::chrono::seconds kCheckDeadline{30};

const char* const kNoAnswer = "未能检测到更新，请检查网络连接！";
const char* const kNoUpdate = "当前产品已是最新版本，无可用更新！";

void ShowTip(const std::string& text) {
    CMainUIWnd::Post([text](CMainUIWnd& window) { window.SetTip(text); });
}

// The end of a check that leaves nothing to do: the full variant waits for
// its user; the silent one, which nobody sees, ends.
void WaitOrEnd(const std::string& tip) {
    ShowTip(tip);
    if (IsSilentVariant()) {
        Log::Info("Revlo ends: ", tip);
        EndProcessNow();
    }
}

// The answer's packages into the version and package lists; false when the
// answer is not an array of objects with "ver" and "pkg".
bool ReadAnswer(const std::string& answer) {
    Json::Value root;
    std::string errors;
    if (!platform::ParseJson(answer, root, errors) || !root.isArray()) {
        Log::Error("the update server's answer is not a JSON array: ", errors);
        return false;
    }
    try {
        for (const auto& element : root) {
            if (!element.isObject()) continue;
            if (!element.isMember("ver") || !element.isMember("pkg")) {
                Log::Error("a package of the answer lacks \"ver\" or \"pkg\"");
                return false;
            }
            VersionList().push_back(element["ver"].asString());
            PackageList().push_back(element["pkg"].asString());
        }
    } catch (const Json::Exception& e) {
        Log::Error("a package of the answer cannot be read: ", e.what());
        return false;
    }
    return true;
}

// The install record's packages of the offered versions into the
// installation map; true when there is one to install.
bool TakeInstallRecord(const UpdaterSettings& settings) {
    const Json::Value record = ReadInstallRecord(settings.programFolder + "info.json");
    if (record.empty()) {
        return false;
    }
    TheInstallMap().clear();
    std::string folder = settings.settings.updateTempPath;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    for (const auto& version : VersionList()) {
        if (!record.isMember(version)) continue;
        const std::string name = record[version].isString() ? record[version].asString() : std::string();
        if (!IsPlainFileName(name)) {
            Log::Error("the install record names no plain file for ", version, ": left out");
            continue;
        }
        const std::string path = folder + name;
        Log::Info("install path", path);
        TheInstallMap().emplace(version, path);
    }
    return !TheInstallMap().empty();
}

}  // namespace

std::string UpdateRequestAddress() {
    UpdaterSettings settings;
    ReadUpdaterSettings(settings);
    return settings.local.serverUrl + "?ver=" + VersionText(settings.product.version) +
           "&pro=" + settings.product.name + "&ismulti=" + (settings.settings.skipVersion == 1 ? "true" : "false");
}

std::string RequestUpdateInfo() {
    return HttpGetText(UpdateRequestAddress(), kMaxAnswerBytes, kCheckDeadline).value_or("");
}

void CheckUpdateRunnable::run() {
    Log::Info("Start check download from server...");
    const std::string answer = RequestUpdateInfo();
    Log::Info("Check update get response from server :", answer);
    try {
        OnCheckAnswer(answer.empty(), answer);
    } catch (const std::exception& e) {
        Log::Error("the update check ended: ", e.what());
    }
    Reset();
}

void OnCheckAnswer(bool failed, const std::string& answer) {
    if (failed || !ReadAnswer(answer)) {
        WaitOrEnd(kNoAnswer);
        return;
    }
    if (PackageList().empty()) {
        WaitOrEnd(kNoUpdate);
        return;
    }
    UpdaterSettings settings;
    ReadUpdaterSettings(settings);
    if (!IsSilentVariant() && TakeInstallRecord(settings)) {
        CMainUIWnd::Post([](CMainUIWnd& window) { window.StartInstallation(true); });
        return;
    }
    StartDownloads(PackageList());
}
