#include "service/core/update/ReleaseUpdate.h"

#include <Poco/URI.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "common/app/ConfigFile.h"
#include "common/app/ModulePath.h"
#include "common/app/PackageSignature.h"
#include "common/log/LogFront.h"
#include "common/net/CurlEasy.h"
#include "platform/Process.h"
#include "platform/window/Window.h"
#include "service/core/processes/ProcessHelpers.h"
#include "service/events/EventHub.h"
#include "service/speech/ProcessWindows.h"

namespace {

// A firmware package is small: a download that has not ended in half an
// hour will not.
constexpr lumo::net::CurlLimits kLimits{10, 1024, 20, 1800};
// A signature is 64 bytes; a few more allow a line end.
constexpr curl_off_t kMaxSignatureBytes = 4096;

using FilePtr = std::unique_ptr<FILE, int (*)(FILE*)>;

size_t WriteToFile(char* data, size_t size, size_t count, void* file) {
    return std::fwrite(data, size, count, static_cast<FILE*>(file));
}

// Raises the progress short of completion, which the package check earns;
// a runnable told to stop ends the transfer.
int ReportProgress(void* owner, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t) {
    if (owner != nullptr && !static_cast<const RunnableBase*>(owner)->IsRunning()) return 1;
    if (total > 0 && received < total) {
        ReleaseUpdateEventArgs progress(static_cast<int>(total), static_cast<int>(received));
        EventHub::Instance()->ReleaseUpdateEvent().notify(nullptr, progress);
    }
    return 0;
}

int Transfer(const std::string& url, const std::string& localPath, const RunnableBase* owner, bool withProgress,
             curl_off_t maxBytes = 0) {
    FilePtr file(std::fopen(localPath.c_str(), "wb"), &std::fclose);
    if (!file) {
        Log::Error("release package file cannot be written: ", localPath);
        return -1;
    }
    lumo::net::CurlEasy call(kLimits);
    call.Set(CURLOPT_URL, url.c_str());
    call.Set(CURLOPT_FOLLOWLOCATION, 1L);
    call.Set(CURLOPT_FAILONERROR, 1L);
    call.Set(CURLOPT_WRITEFUNCTION, WriteToFile);
    call.Set(CURLOPT_WRITEDATA, file.get());
    if (maxBytes > 0) call.Set(CURLOPT_MAXFILESIZE_LARGE, maxBytes);
    if (withProgress) call.WatchProgress(&ReportProgress, const_cast<RunnableBase*>(owner));
    if (call.Failed() != CURLE_OK) return -1;
    const CURLcode result = call.Perform();
    if (std::fflush(file.get()) != 0) return -1;
    return static_cast<int>(result);
}

// The package runs with its windows hidden: those it has 300 ms after its
// start, and those it shows later while it starts up (a slow start would
// otherwise show them), until the watch ends or the package does.
constexpr auto kFirstLook = std::chrono::milliseconds(300);
constexpr auto kWatch = std::chrono::seconds(10);
constexpr auto kLookEvery = std::chrono::milliseconds(100);

void HidePackageWindows(platform::ProcessId package, const RunnableBase& owner) {
    std::this_thread::sleep_for(kFirstLook);
    const auto end = std::chrono::steady_clock::now() + kWatch;
    int hidden = 0;
    for (;;) {
        std::vector<platform::WindowHandle> windows;
        FindProcessWindows(static_cast<std::uint32_t>(package), &windows);
        for (const platform::WindowHandle window : windows) {
            platform::WindowPlacement placement;
            if (platform::Window::placementOf(window, placement) == platform::SendStatus::Ok && placement.visible &&
                platform::Window::hideOf(window) == platform::SendStatus::Ok) {
                ++hidden;
            }
        }
        if (std::chrono::steady_clock::now() >= end || !owner.IsRunning() || !platform::Process::isAlive(package)) {
            break;
        }
        std::this_thread::sleep_for(kLookEvery);
    }
    Log::Info("release package windows hidden: ", hidden);
}

std::string SignatureUrl(const std::string& url) {
    Poco::URI uri(url);
    uri.setPath(uri.getPath() + ".sig");
    return uri.toString();
}

}  // namespace

bool IsReleaseRequestSafe(const std::string& url, const std::string& name) {
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of(std::string("/\\\0", 3)) != std::string::npos) {
        return false;
    }
    try {
        const Poco::URI uri(url);
        return (uri.getScheme() == "http" || uri.getScheme() == "https") && !uri.getHost().empty();
    } catch (const Poco::Exception&) {
        return false;
    }
}

int ReleaseDownloader::Download(const std::string& url, const std::string& localPath, const RunnableBase* owner) {
    try {
        return Transfer(url, localPath, owner, true);
    } catch (const std::exception& e) {
        Log::Error("release download: ", e.what());
        return -1;
    }
}

ReleaseUpdateRunnable::ReleaseUpdateRunnable(std::string url, std::string name, std::function<void()> failed)
    : _url(std::move(url)),
      _localPath([&name] {
          std::string folder;
          return lumo::app::GetModuleDirA(folder) + name;
      }()),
      _downloadPath(_localPath + ".download"),
      _failed(std::move(failed)) {}

bool ReleaseUpdateRunnable::Check() const {
    std::string key;
    lumo::app::GetServiceConfigString("PackageKey", &key);
    const std::string signature = _downloadPath + ".sig";
    std::string problem = "the package " + _downloadPath + " has no signature: it is not run";
    if (Transfer(SignatureUrl(_url), signature, this, false, kMaxSignatureBytes) == 0) {
        problem = lumo::app::PackageSignatureProblem(_downloadPath, key);
    }
    std::error_code ignored;
    std::filesystem::remove(signature, ignored);
    if (problem.empty()) return true;
    Log::Info("release downdload failed :: ", problem);
    return false;
}

bool ReleaseUpdateRunnable::Install() const {
    std::error_code error;
    std::filesystem::rename(_downloadPath, _localPath, error);
    if (!error) return true;
    Log::Error("release package cannot be put in place: ", _localPath, ": ", error.message());
    return false;
}

void ReleaseUpdateRunnable::run() {
    try {
        const int result = ReleaseDownloader::Download(_url, _downloadPath, this);
        Log::Info(result != 0 ? "release downdload failed :: " + std::to_string(result)
                              : std::string("release downdload sucesss"));
        if (result != 0 || !Check() || !Install()) {
            // An unchecked package stays nowhere it could be run from later.
            std::error_code ignored;
            std::filesystem::remove(_downloadPath, ignored);
            if (_failed) _failed();
            return;
        }
        const auto size = static_cast<int>(std::filesystem::file_size(_localPath));
        ReleaseUpdateEventArgs complete(size, size);
        EventHub::Instance()->ReleaseUpdateEvent().notify(nullptr, complete);
        ::chmod(_localPath.c_str(), 0700);
        const platform::ProcessId package = StartProcess("\"" + _localPath + "\"", kShowHidden);
        if (package != 0) HidePackageWindows(package, *this);
    } catch (const std::exception& e) {
        Log::Error("release update: ", e.what());
        if (_failed) _failed();
    }
}
