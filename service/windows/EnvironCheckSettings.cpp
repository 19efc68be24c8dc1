#include "service/windows/EnvironCheckSettings.h"

#include <Poco/Exception.h>
#include <Poco/URI.h>

#include <cstdlib>

#include "common/app/CodePage.h"
#include "common/app/ConfigFile.h"
#include "common/app/ModulePath.h"

namespace {

// The design keeps each address in a 261-byte buffer.
constexpr std::size_t kAddressLimit = 260;

std::string Setting(const char* key) {
    std::string value;
    lumo::app::GetServiceConfigString(key, &value);
    return value.substr(0, kAddressLimit);
}

int PaceFromEnvironment() {
    const char* pace = std::getenv("LUMO_ENVCHECK_PACE");
    if (pace == nullptr) return 100;
    const int percent = std::atoi(pace);
    return percent > 0 ? percent : 100;
}

}  // namespace

EnvironCheckSettings EnvironCheckSettings::FromSettings() {
    EnvironCheckSettings settings;
    settings.siteUrl = Setting("OfficalNet");
    settings.speedUrl = Setting("NetSpeed");
    settings.helpBase = Setting("HelpSite");
    settings.siteHost = Setting("OfficalHost");
    if (settings.helpBase.empty() || settings.siteHost.empty()) {
        try {
            const Poco::URI site(settings.siteUrl);
            if (settings.siteHost.empty()) settings.siteHost = site.getHost();
            if (settings.helpBase.empty() && !site.getHost().empty()) {
                settings.helpBase = site.getScheme() + "://" + site.getAuthority();
            }
        } catch (const Poco::Exception&) {
            // An address that is no URI gives no host; the GET will fail on it too.
        }
    }
    settings.speech = SpeechAccount::FromSettings();
    std::wstring folder;
    settings.programFolder = lumo::app::WcharToString(lumo::app::GetModuleDirW(folder).c_str());
    settings.pacePercent = PaceFromEnvironment();
    return settings;
}

std::string EnvironCheckSettings::HelpLink(const std::string& query) const {
    return helpBase + "/page/help.html" + query;
}
