// The usage collector against the collector library's stand-in in a
// program folder of the test's own: the boot with the configured
// application id, the events in order with their texts cut to the
// collector's fields, a refused boot and a missing id.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "common/app/tests/ProgramFolder.h"
#include "service/mainframe/UsageCollector.h"
#include "service/messaging/UdpActionNames.h"
#include "tests/support/LogCapture.h"
#include "tests/support/WaitUntil.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

UDPEventArgs Collect(const std::string& data) {
    return UDPEventArgs("qorvCollecter", 1, data, Poco::Net::SocketAddress("127.0.0.1", 9), ServiceActions());
}

class UsageCollectorTest : public testing::Test {
protected:
    UsageCollectorTest() {
        fs::copy_file(lumo::test::BinDir() / "libTallyport.so", program.file("libTallyport.so"),
                      fs::copy_options::overwrite_existing);
    }
    void Configure(const std::string& settings) const {
        program.write("Velmaro.json", R"({"VELMARO_CONFIG":)" + settings + "}");
    }
    std::vector<std::string> Calls() const {
        std::ifstream in(program.file("Tallyport.calls"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    bool WaitCalls(std::size_t count) const {
        return lumo::test::WaitUntil([&] { return Calls().size() >= count; }, 30s);
    }

    lumo::test::ProgramFolder program;
};

TEST_F(UsageCollectorTest, EventsGoToTheCollectorInOrderAfterItsBoot) {
    Configure(R"({"CollectorAppId":"00112233445566778899aabbccddeeff","Production":1})");
    lumo::test::LogCapture log;
    UsageCollector collector(20);
    EXPECT_TRUE(collector.OnCollect(Collect(R"({"eventid":"1"})")));
    EXPECT_TRUE(collector.OnCollect(
        Collect(R"({"eventid":"10060004","moduleId":"1006","oid":"u1","ext":"页面","duration":3})")));
    EXPECT_TRUE(collector.OnCollect(Collect(R"({"eventid":"fail","ext":")" + std::string(600, 'x') + R"("})")));
    // A 3-byte character across the 511th byte is left out whole.
    std::string acrossTheEnd(509, 'y');
    acrossTheEnd += "课";
    collector.Add({"10070001", "1007", 1, "", acrossTheEnd});
    collector.Start();
    ASSERT_TRUE(WaitCalls(6)) << log.text();
    collector.SetUser("u2");
    ASSERT_TRUE(WaitCalls(7));
    collector.Stop();
    const auto calls = Calls();
    EXPECT_EQ(calls[0], "boot appid=00112233445566778899aabbccddeeff,app_ver=1.0,appname=lumo 0");
    EXPECT_EQ(calls[1], "mode 0");
    EXPECT_EQ(calls[2], "event 1||0||||10");
    EXPECT_EQ(calls[3], "event 10060004|1006|0|页面|u1||10");
    EXPECT_EQ(calls[4], "event fail||0|" + std::string(511, 'x') + "|||10");
    EXPECT_EQ(calls[5], "event 10070001|1007|0|" + std::string(509, 'y') + "|||10");
    EXPECT_EQ(calls[6], "user u2");
    EXPECT_TRUE(log.contains("QorvCollector upload err: eventid:failmodulid:errcode:-2")) << log.text();
    // A duration that is no number leaves the branch to the dispatcher.
    EXPECT_ANY_THROW(collector.OnCollect(Collect(R"({"duration":"long"})")));
}

TEST_F(UsageCollectorTest, ARefusedBootOrNoApplicationIdForwardsNothing) {
    struct Case {
        std::string settings;
        bool refuse;
        const char* logged;
    } const cases[] = {
        {R"({"CollectorAppId":"00112233445566778899aabbccddeeff"})", true, "QorvCollector_OnBoot Failed"},
        {R"({"Production":1})", false, "no usage collector: CollectorAppId is not set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        fs::remove(program.file("Tallyport.calls"));
        if (c.refuse) program.write("Tallyport.refuse", "");
        Configure(c.settings);
        lumo::test::LogCapture log;
        UsageCollector collector(20);
        collector.Add({"1", "2", 0, "", ""});
        collector.Start();
        ASSERT_TRUE(lumo::test::WaitUntil([&] { return log.contains(c.logged); }, 30s)) << log.text();
        collector.Stop();
        for (const std::string& call : Calls()) EXPECT_EQ(call.rfind("event", 0), std::string::npos) << call;
        fs::remove(program.file("Tallyport.refuse"));
    }
}

}  // namespace
