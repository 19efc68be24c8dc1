#pragma once

#include <functional>
#include <string>

#include "common/runtime/RunnableBase.h"

// The firmware upgrade of a classroom device: the package that the
// web-page client names is downloaded into the program's folder (under a
// side name, so that no file of the program is touched before the check),
// checked
// (a detached Ed25519 signature "<package>.sig" from beside it on the
// server, under the public key named by the setting "PackageKey" of
// VELMARO_CONFIG) and only then reported complete and started. Progress
// goes out as the release-update event of the event hub.

// A request names a bare file name and an http(s) address; anything else
// is refused before anything is written.
bool IsReleaseRequestSafe(const std::string& url, const std::string& name);

class ReleaseDownloader {
public:
    // Downloads the address into the file: 0, the transfer's error code, or
    // -1 when the file cannot be written or the transfer throws. Progress
    // below completion is raised as it comes; completion is left to the
    // caller, who checks the package first. A stopped `owner` ends it.
    static int Download(const std::string& url, const std::string& localPath, const RunnableBase* owner = nullptr);
};

class ReleaseUpdateRunnable : public RunnableBase {
public:
    // `failed` runs when the package was not started (download or check).
    ReleaseUpdateRunnable(std::string url, std::string name, std::function<void()> failed = {});
    void run() override;

private:
    bool Check() const;
    bool Install() const;

    const std::string _url;
    const std::string _localPath;
    const std::string _downloadPath;
    const std::function<void()> _failed;
};
