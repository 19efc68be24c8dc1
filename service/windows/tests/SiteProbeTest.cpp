#include <gtest/gtest.h>

#include "service/windows/SiteProbe.h"
#include "tests/peers/HttpPeer.h"

using lumo::test::HttpPeer;

TEST(SiteProbeTest, TheClockOffsetComesOnlyFromCodeZeroAndANumericTime) {
    constexpr std::time_t kNow = 1714979289;
    const std::string serverMs = std::to_string((kNow + 300) * 1000LL + 999);
    struct Case {
        std::string answer;
        bool clockKnown;
        long long offset;
    };
    const Case cases[] = {
        {R"({"code":0,"time":)" + serverMs + "}", true, 300},
        {R"({"code":"0","time":)" + std::to_string((kNow - 16 * 86400) * 1000LL) + "}", true, 16 * 86400},
        {R"({"code":1,"time":)" + serverMs + "}", false, 0},
        {R"({"code":0,"time":")" + serverMs + "\"}", false, 0},
        {R"({"code":0})", false, 0},
        {R"([0,1])", false, 0},
        {"<html>", false, 0},
    };
    for (const Case& c : cases) {
        long long offset = 0;
        EXPECT_EQ(ReadSiteClockOffset(c.answer, kNow, offset), c.clockKnown) << c.answer;
        EXPECT_EQ(offset, c.offset) << c.answer;
    }
}

TEST(SiteProbeTest, AnAnsweringSiteIsReachableWhateverItSays) {
    HttpPeer peer;
    const std::time_t now = std::time(nullptr);
    peer.route("/time", HttpPeer::sink(200, R"({"code":0,"time":)" + std::to_string((now - 600) * 1000LL) + "}"));
    peer.route("/page", HttpPeer::sink(200, "<html>"));
    peer.route("/gone", HttpPeer::sink(404, "{}"));
    const std::atomic<bool> stop{false};

    const SiteAnswer timed = ProbeSite(peer.url("/time"), stop, now);
    EXPECT_TRUE(timed.reachable);
    EXPECT_TRUE(timed.clockKnown);
    EXPECT_EQ(timed.offsetSeconds, 600);

    const SiteAnswer page = ProbeSite(peer.url("/page"), stop, now);
    EXPECT_TRUE(page.reachable);
    EXPECT_FALSE(page.clockKnown);

    EXPECT_FALSE(ProbeSite(peer.url("/gone"), stop, now).reachable);
    EXPECT_FALSE(ProbeSite("", stop, now).reachable);
}
