#pragma once

#include <filesystem>
#include <string>

#include "service/speech/SpeechAuth.h"

// What a run of the environment check reads from the settings: the product
// web site's time service ("OfficalNet"), the speed test's upload address
// ("NetSpeed"), the base address of the help pages ("HelpSite", else the
// web site's own scheme and host) and the web site's host name for the
// failure text ("OfficalHost", else the host of "OfficalNet"), all of
// VELMARO_CONFIG; the speech service's account; the program's folder,
// where "test.zip" is written and "test.pcm" read.
//
// LUMO_ENVCHECK_PACE (percent, default 100) scales the check's own pauses
// and waits, so that tests run it in a fraction of its minute.
struct EnvironCheckSettings {
    std::string siteUrl;
    std::string speedUrl;
    std::string helpBase;
    std::string siteHost;
    SpeechAccount speech;
    std::filesystem::path programFolder;
    int pacePercent = 100;

    static EnvironCheckSettings FromSettings();
    // A help page: the base and "/page/help.html" with the query.
    std::string HelpLink(const std::string& query) const;
    // A pause of the design's length, scaled by the pace.
    int Pause(int designMs) const { return static_cast<int>(static_cast<long long>(designMs) * pacePercent / 100); }
};
