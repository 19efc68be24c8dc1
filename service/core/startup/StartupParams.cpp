#include "service/core/startup/StartupParams.h"

#include <Poco/Exception.h>

#include <filesystem>

#include "common/app/CodePage.h"
#include "common/app/ModulePath.h"
#include "common/app/WideString.h"
#include "common/log/LogFront.h"
#include "common/runtime/JsonFile.h"

using lumo::app::CP_ACP;
using lumo::app::CP_UTF8;
using lumo::app::GetModuleDirW;
using lumo::app::MultiByteToWide;
using lumo::app::ResolveRelativePath;
using lumo::app::TrimWide;
using lumo::app::WideToMultiByte;

namespace {

// The three-argument form comes from the product's web pages when the
// second argument carries the brand's domain.
constexpr const char* kBrandDomain = "lumora.com";
constexpr const char* kMasked = "***";

bool Holds(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The text after the entry's first '=', trimmed.
std::wstring FlagValue(const std::string& entry) {
    std::wstring value = MultiByteToWide(entry.substr(entry.find('=') + 1), CP_ACP);
    return TrimWide(value);
}

// Where a positional start carries the ticket: the second of three
// arguments, the fourth of six or more. A start of five takes nothing, but
// its fourth is where a caller puts the ticket too, and a "--pp=wyn" start
// may still carry one in its positions; a flag ("--...") is never one.
bool MayCarryTicket(std::size_t i, std::size_t n, const std::string& entry) {
    return entry.rfind("--", 0) != 0 && ((n == 3 && i == 2) || (n >= 5 && i == 4));
}

}  // namespace

std::string StartInfoPath() {
    std::wstring folder;
    return WideToMultiByte(ResolveRelativePath(GetModuleDirW(folder), L"startInfo.json"), CP_UTF8);
}

bool ParseCommandLine(const std::vector<std::string>& argv, StartupParams& params) {
    const std::size_t n = argv.empty() ? 0 : argv.size() - 1;
    std::string whole;
    for (const auto& entry : argv) whole += (whole.empty() ? "" : " ") + entry;
    const bool wyn = Holds(whole, "--pp=wyn");

    // The ticket never reaches the log.
    std::string logged;
    for (std::size_t i = 0; i < argv.size(); ++i) {
        logged += (i == 0 ? "" : " ") + (MayCarryTicket(i, n, argv[i]) ? std::string(kMasked) : argv[i]);
    }
    Log::Info("qorv_Velmaro::argCount!", logged);
    params = StartupParams();
    Log::Info("qorv_Velmaro::argCount!", n);

    if (wyn) {
        params.wynMode = true;
        params.appId = "wyn";
        params.tgt.clear();
        params.userName.clear();
        params.isShowWnd = false;
        // The last entry is not looked at.
        for (std::size_t i = 1; i < n; ++i) {
            const std::string& entry = argv[i];
            if (Holds(entry, "--electronPath=")) {
                params.electronPath = FlagValue(entry);
            }
            if (Holds(entry, "--from=")) {
                params.from = WideToMultiByte(FlagValue(entry), CP_ACP);
                Log::Info(params.from);
            }
        }
        if (Holds(whole, "--mode=1")) {
            params.operation.clear();
        } else if (Holds(whole, "--mode=2")) {
            params.operation = "openCaption";
        }
    } else if (n == 3) {
        const std::string& a1 = argv[1];
        const std::string& a2 = argv[2];
        params.userName = a1;
        params.tgt = a2;
        params.isShowWnd = false;
        if (Holds(a2, kBrandDomain)) {
            params.appId = "otherClient";
            params.operation = "openCaption";
        } else {
            params.appId = a1;
            params.isShowWnd = a2 == "show";
        }
        Log::Info("qorv_Velmaro::argCount!", a1, "  ", kMasked);
    } else if (n >= 6) {
        params.appId = argv[1];
        params.isShowWnd = argv[2] == "show";
        params.userName = argv[3];
        params.tgt = argv[4];
        params.operation = argv[5];
        for (std::size_t i = 1; i < n; ++i) {
            const std::string& entry = argv[i];
            if (Holds(entry, "--courserecord_id=")) {
                params.courseRecordId = WideToMultiByte(FlagValue(entry), CP_ACP);
                Log::Info("obqcourseid", params.courseRecordId);
            }
            if (Holds(entry, "--userId=")) {
                params.userId = WideToMultiByte(FlagValue(entry), CP_ACP);
                Log::Info("obqusereid", params.userId);
            }
        }
    } else if (n == 4) {
        params.appId = argv[1];
        params.isShowWnd = argv[2] == "show";
        params.operation = argv[3];
    }
    return n < 2;
}

void ReadStartInfo(const std::string& path, StartupParams& params) {
    Poco::JSON::Object info;
    try {
        info = ReadJsonObjectFile(path);
    } catch (const Poco::Exception& e) {
        Log::Error("startInfo.json is not a JSON object, left as it is: ", e.displayText());
        return;
    }
    if (info.size() == 0) {
        return;
    }
    auto text = [&info](const char* key, std::string& field) {
        if (info.has(key) && info.get(key).isString()) field = info.getValue<std::string>(key);
    };
    text("userName", params.userName);
    text("tgt", params.tgt);
    if (info.has("isShowWnd") && info.get("isShowWnd").isBoolean()) {
        params.isShowWnd = info.getValue<bool>("isShowWnd");
    }
    text("appId", params.appId);
    text("operation", params.operation);
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}
