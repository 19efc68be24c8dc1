#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/app/ModulePath.h"
#include "tests/support/TestFolders.h"
#include "upload/app/UploadConfig.h"

using lumo::app::OverrideModulePath;

namespace {

// The configuration file beside a program folder of the test's own.
class UploadConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto bin = lumo::test::TestRoot() / "bin";
        std::filesystem::create_directories(bin);
        OverrideModulePath((bin / "Sendrel").string());
        file = bin / "Velmaro.json";
    }
    void TearDown() override { OverrideModulePath(""); }

    void Write(const std::string& text) { std::ofstream(file) << text; }

    std::filesystem::path file;
};

TEST_F(UploadConfigTest, UploadSettings) {
    EXPECT_EQ(UploadCfgApiBaseUrl(), "");
    Write(R"({"UPLOAD_CONFIG":{"ApiBaseUrl":5,"UploadVideoAddress":"http://127.0.0.1:8080/v/",
              "CallBackUrl":"cb","AudioCallBackUrl":"acb","OfflineAudioCallBackUrlALL":"all",
              "OfflineAudioCallBackUrlHalf":"课"}})");
    EXPECT_EQ(UploadCfgApiBaseUrl(), "");
    EXPECT_EQ(UploadCfgVideoAddress(), "http://127.0.0.1:8080/v/");
    EXPECT_EQ(UploadCfgCallBackUrl(), "cb");
    EXPECT_EQ(UploadCfgAudioCallBackUrl(), "acb");
    EXPECT_EQ(UploadCfgOfflineAudioCallBackUrlAll(), "all");
    EXPECT_EQ(UploadCfgOfflineAudioCallBackUrlHalf(), "课");
    // Read anew at every call.
    Write(R"({"UPLOAD_CONFIG":{}})");
    EXPECT_EQ(UploadCfgVideoAddress(), "");
}

TEST_F(UploadConfigTest, SigningKeys) {
    const SigningKeys builtIn = UploadCfgSigningKeys();
    EXPECT_EQ(builtIn.signKey.size(), 32u);
    EXPECT_EQ(builtIn.signKey.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(builtIn.appKey.size(), 8u);
    Write(R"({"UPLOAD_CONFIG":{"UploadSignKey":"00112233445566778899aabbccddeeff","UploadAppKey":"appkey01"}})");
    EXPECT_EQ(UploadCfgSigningKeys().signKey, "00112233445566778899aabbccddeeff");
    EXPECT_EQ(UploadCfgSigningKeys().appKey, "appkey01");
    Write(R"({"UPLOAD_CONFIG":{"UploadSignKey":"","UploadAppKey":7}})");
    EXPECT_EQ(UploadCfgSigningKeys().signKey, builtIn.signKey);
    EXPECT_EQ(UploadCfgSigningKeys().appKey, builtIn.appKey);
}

TEST_F(UploadConfigTest, ClockAddress) {
    EXPECT_EQ(UploadCfgClockAddress(), "http://localhost/lumo/checkoutNet.action");
    Write(R"({"UPLOAD_CONFIG":{"ClockHost":"127.0.0.1:8081"}})");
    EXPECT_EQ(UploadCfgClockAddress(), "http://127.0.0.1:8081/lumo/checkoutNet.action");
}

}  // namespace
