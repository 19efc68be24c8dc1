#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <regex>

#include "common/app/ModulePath.h"
#include "service/speech/SpeechAuth.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestFolders.h"

namespace {

const SpeechAccount kShipped{"", "w2Jn6s", "Tz7Kp3Mv8R", "aP3nX8qW5rL2tB9mC6vZ1yK4hD7sJ0gF"};

// 2024-05-06 07:08:09 UTC.
constexpr std::time_t kMoment = 1714979289;

struct Zone {
    explicit Zone(const char* tz) : env("TZ", tz) { tzset(); }
    ~Zone() { tzset(); }
    lumo::test::ScopedEnv env;
};

}  // namespace

TEST(SpeechAuthTest, Base64FollowsRfc4648) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}};
    for (const auto& [in, out] : cases) EXPECT_EQ(Base64Encode(in), out) << in;
    EXPECT_EQ(Base64Encode(std::string(60, '\xff')).find('\n'), std::string::npos);
}

TEST(SpeechAuthTest, AuthStringIsTheEncodedBaseAndItsSignature) {
    Zone utc("UTC0");
    EXPECT_EQ(BuildAuthString(kShipped, kMoment, "0f8fad5b-d9cb-469f-a165-70867728950e"),
              "v1.0%2Cw2Jn6s%2CTz7Kp3Mv8R%2C2024-05-06T07%3A08%3A09%2B0000%2C0f8fad5b-d9cb-469f-a165-70867728950e"
              "%2Cb06L9ryBMc7epKfzDwMFGB5w3EE%3D");
}

TEST(SpeechAuthTest, TheZoneHasNoColonAndTheUuidIsRandomLowerCase) {
    Zone east("CST-8");
    const std::string first = BuildAuthString(kShipped);
    EXPECT_TRUE(std::regex_search(first, std::regex("%2B0800%2C[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-"
                                                    "[0-9a-f]{12}%2C")))
        << first;
    EXPECT_NE(first, BuildAuthString(kShipped));
}

TEST(SpeechAuthTest, TheAccountComesFromTheSettingsWithTheShippedValuesAsDefaults) {
    const auto folder = lumo::test::TestRoot();
    lumo::app::OverrideModulePath((folder / "Velmaro").string());
    EXPECT_EQ(SpeechAccount::FromSettings().keyId, "Tz7Kp3Mv8R");
    EXPECT_EQ(SpeechAccount::FromSettings().secret, "aP3nX8qW5rL2tB9mC6vZ1yK4hD7sJ0gF");
    std::ofstream(folder / "Velmaro.json")
        << R"({"VELMARO_CONFIG":{"SpeechHost":"127.0.0.1:4321","SpeechAccessKeySecret":"other"}})";
    const SpeechAccount account = SpeechAccount::FromSettings();
    EXPECT_EQ(account.host, "127.0.0.1:4321");
    EXPECT_EQ(account.appId, "w2Jn6s");
    EXPECT_EQ(account.secret, "other");
    lumo::app::OverrideModulePath("");
}
