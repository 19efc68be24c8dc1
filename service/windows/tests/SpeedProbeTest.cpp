#include <Poco/Net/ServerSocket.h>
#include <gtest/gtest.h>

#include "service/windows/SpeedProbe.h"
#include "service/windows/tests/FakeTicks.h"
#include "tests/peers/HttpPeer.h"
#include "tests/support/TestFolders.h"

using lumo::test::HttpPeer;

namespace {

// A multipart sink that takes `ms` by the tick count.
HttpPeer::Handler SlowSink(FakeTicks& ticks, std::uint64_t ms, int status = 200) {
    return [&ticks, ms, status](HttpPeer::Request& request, HttpPeer::Response& response,
                                lumo::test::PeerRequest& record, int hit) {
        HttpPeer::sink(status)(request, response, record, hit);
        ticks.advance(ms);
    };
}

int RunProbe(const std::filesystem::path& folder, const std::string& url) {
    const std::atomic<bool> stop{false};
    SpeedProbe probe(folder, url, stop);
    probe.Start();
    probe.Join();
    EXPECT_TRUE(probe.IsDone());
    return probe.SpeedKBps();
}

}  // namespace

TEST(SpeedProbeTest, TheSpeedIsTheFileOverTheUploadsTime) {
    FakeTicks ticks;
    struct Case {
        std::uint64_t ms;
        int speed;
    };
    // 2,048,000 bytes are 2000 KB.
    for (const Case& c : {Case{166666, 12}, Case{153846, 13}, Case{15503, 129}, Case{1000, 2000}, Case{0, 2000}}) {
        HttpPeer peer;
        peer.route("/speed", SlowSink(ticks, c.ms));
        EXPECT_EQ(RunProbe(lumo::test::TestRoot(), peer.url("/speed")), c.speed) << c.ms << " ms";
        const auto requests = peer.requestsTo("/speed");
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_NE(requests[0].body.find("name=\"file\""), std::string::npos);
        EXPECT_GT(requests[0].body.size(), 2048000u);
        EXPECT_FALSE(std::filesystem::exists(lumo::test::TestRoot() / "test.zip"));
    }
}

TEST(SpeedProbeTest, AFailedUploadIsNotNoNetwork) {
    FakeTicks ticks;
    HttpPeer peer;
    peer.route("/speed", SlowSink(ticks, 100, 500));
    EXPECT_EQ(RunProbe(lumo::test::TestRoot(), peer.url("/speed")), SpeedProbe::kFailed);

    // A program folder where "test.zip" cannot be written (here: a folder holds the name).
    const auto folder = lumo::test::TestRoot() / "program";
    std::filesystem::create_directories(folder / "test.zip");
    peer.route("/ok", HttpPeer::sink(200));
    EXPECT_EQ(RunProbe(folder, peer.url("/ok")), SpeedProbe::kFailed);
    EXPECT_TRUE(peer.requestsTo("/ok").empty());

    Poco::Net::ServerSocket closed(Poco::Net::SocketAddress("127.0.0.1", 0));
    const std::string url = "http://127.0.0.1:" + std::to_string(closed.address().port()) + "/speed";
    closed.close();
    EXPECT_EQ(RunProbe(lumo::test::TestRoot(), url), SpeedProbe::kNoNetwork);
}

TEST(SpeedProbeTest, GetFileSizeOfAMissingFileIsZero) {
    EXPECT_EQ(SpeedProbe::GetFileSize(lumo::test::TestRoot() / "none"), 0);
}
