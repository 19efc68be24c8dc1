#pragma once

#include <atomic>
#include <ctime>
#include <string>

// The login environment's probe: a GET of the product web site's time
// service, which answers {"code": 0, "time": milliseconds since 1970}.
struct SiteAnswer {
    bool reachable = false;
    // The site told its time: how far the local clock is off, in seconds.
    bool clockKnown = false;
    long long offsetSeconds = 0;
};

// `localNow` is the local clock's time to compare with.
SiteAnswer ProbeSite(const std::string& url, const std::atomic<bool>& stop, std::time_t localNow);

// The site's clock offset from its answer, when it carries "code" 0 and a
// numeric "time"; false (and no offset) otherwise.
bool ReadSiteClockOffset(const std::string& answer, std::time_t localNow, long long& offsetSeconds);
