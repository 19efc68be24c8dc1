#include <gtest/gtest.h>

#include <fstream>

#include "broadcast/CastrelSettings.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestFolders.h"

namespace {

TEST(CastrelSettings, ValuesOfTheirKindCountAndTheRestKeepTheDefaults) {
    const std::string nested = "{\"CASTREL_CONFIG\":" + std::string(2000, '[') + std::string(2000, ']') + "}";
    struct Case {
        const char* file;  // nullptr: no file
        CastrelSettings expected;
        std::vector<std::string> said;
    };
    const CastrelSettings defaults;
    const Case cases[] = {
        {nullptr, defaults, {}},
        {R"({"UPLOAD_CONFIG":{"modle":1}})", defaults, {}},
        {R"({"CASTREL_CONFIG":{"BindAddress":"127.0.0.1","Port":6000,"BroadcastAddress":"10.1.255.255",)"
         R"("BroadcastPort":6001,"BroadcastPeriod":500,"ClientTimeout":1500}})",
         {"127.0.0.1", 6000, "10.1.255.255", 6001, 500, 1500},
         {}},
        {R"({"CASTREL_CONFIG":{"BindAddress":"localhost","Port":70000,"BroadcastAddress":5,)"
         R"("BroadcastPort":"53779","BroadcastPeriod":0}})",
         defaults,
         {"\"BindAddress\" is not a usable value", "\"Port\" is not a usable value",
          "\"BroadcastAddress\" is not a usable value", "\"BroadcastPort\" is not a usable value",
          "\"BroadcastPeriod\" is not a usable value"}},
        {R"({"CASTREL_CONFIG":{"Port":6000,})", defaults, {"Failed to parse file:"}},
        {nested.c_str(), defaults, {"Failed to parse file:"}},
        {R"({"CASTREL_CONFIG":{"ClientTimeout":0}})", defaults, {"\"ClientTimeout\" is not a usable value"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "(no file)");
        const auto path = lumo::test::TestRoot() / "Velmaro.json";
        std::filesystem::remove(path);
        if (c.file) {
            std::ofstream(path) << c.file;
        }
        lumo::test::LogCapture log;
        const CastrelSettings settings = ReadCastrelSettings(path);
        EXPECT_EQ(settings.bindAddress, c.expected.bindAddress);
        EXPECT_EQ(settings.port, c.expected.port);
        EXPECT_EQ(settings.broadcastAddress, c.expected.broadcastAddress);
        EXPECT_EQ(settings.broadcastPort, c.expected.broadcastPort);
        EXPECT_EQ(settings.broadcastPeriodMs, c.expected.broadcastPeriodMs);
        EXPECT_EQ(settings.clientTimeoutMs, c.expected.clientTimeoutMs);
        EXPECT_EQ(log.entries().size(), c.said.size()) << log.text();
        for (const std::string& part : c.said) {
            EXPECT_TRUE(log.contains(part)) << part;
        }
    }
}

}  // namespace
