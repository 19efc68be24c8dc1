// "Velmaro.json" beside the program, read as the service reads it.
#include <gtest/gtest.h>

#include "common/app/tests/ProgramFolder.h"
#include "service/core/config/ServiceConfig.h"

using lumo::app::GetServiceConfigInt;
using lumo::app::GetServiceConfigString;
using lumo::app::GetUIConfigInt;
using lumo::app::GetUploadConfigString;
using lumo::app::ReadExcludedPorts;
using lumo::app::ServiceConfigPath;

namespace {

TEST(ServiceConfig, HowEachFileReads) {
    struct Case {
        const char* name;
        const char* file;  // null: no file
        int keepDays;      // UPLOAD_CONFIG "DataKeepDays"
        std::string apiBase;
    } const cases[] = {
        {"no file", nullptr, 0, "unchanged"},
        {"plain", R"({"UPLOAD_CONFIG":{"DataKeepDays":7,"ApiBaseUrl":"http://x/"}})", 7, "http://x/"},
        {"comment", "{\"UPLOAD_CONFIG\":{\"DataKeepDays\":7}} // c", 0, "unchanged"},
        {"array root", R"([{"UPLOAD_CONFIG":{"DataKeepDays":7}}])", 0, "unchanged"},
        {"fraction", R"({"UPLOAD_CONFIG":{"DataKeepDays":7.0}})", 0, "unchanged"},
        {"exponent", R"({"UPLOAD_CONFIG":{"DataKeepDays":7e0}})", 0, "unchanged"},
        {"digits in a string", R"({"UPLOAD_CONFIG":{"DataKeepDays":"7","ApiBaseUrl":5}})", 0, "unchanged"},
        {"above 32 bits", R"({"UPLOAD_CONFIG":{"DataKeepDays":2147483648}})", 0, "unchanged"},
        {"negative", R"({"UPLOAD_CONFIG":{"DataKeepDays":-2147483648}})", -2147483648, "unchanged"},
        {"missing section", R"({"VELMARO_CONFIG":{"DataKeepDays":7}})", 0, "unchanged"},
        {"empty section", R"({"UPLOAD_CONFIG":{}})", 0, "unchanged"},
        {"section of another type", R"({"UPLOAD_CONFIG":[1]})", 0, "unchanged"},
        {"escapes", R"({"UPLOAD_CONFIG":{"ApiBaseUrl":"a\u5f55\/b"}})", 0, "a录/b"},
    };
    for (const auto& c : cases) {
        lumo::test::ProgramFolder program;
        if (c.file != nullptr) program.write("Velmaro.json", c.file);
        testing::internal::CaptureStdout();
        EXPECT_EQ(GetDataKeepDays(), c.keepDays) << c.name;
        std::string api = "unchanged";
        GetUploadConfigString("ApiBaseUrl", &api);
        EXPECT_EQ(api, c.apiBase) << c.name;
        testing::internal::GetCapturedStdout();
    }
}

TEST(ServiceConfig, ASyntaxErrorIsPrintedWithThePath) {
    lumo::test::ProgramFolder program;
    program.write("Velmaro.json", "{\"UPLOAD_CONFIG\":");
    testing::internal::CaptureStdout();
    EXPECT_EQ(GetModle(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("Failed to parse file:" + ServiceConfigPath() + " err: ", 0),
              0u);
}

TEST(ServiceConfig, NamedGetters) {
    lumo::test::ProgramFolder program;
    program.write("Velmaro.json", R"({
      "VELMARO_CONFIG": {"FreeSpace": 5, "TestHot": "h1"},
      "UI_CONFIG": {"isCheckHadrware": 1},
      "UPLOAD_CONFIG": {"maxOffLineRatio": 30, "vadDelayTime": 3, "hour": 2, "min": 30, "sec": 15, "modle": 1,
                        "ElectronBinPath": "ui/duzori", "UIResoucePath": "res", "UploadVideoAddress": "http://v/"}})");
    EXPECT_EQ(GetServiceConfigInt("FreeSpace"), 5);
    std::string hot;
    GetServiceConfigString("TestHot", &hot);
    EXPECT_EQ(hot, "h1");
    EXPECT_EQ(GetUIConfigInt("isCheckHadrware"), 1);
    EXPECT_EQ(GetUIConfigInt("getQrcodeWeikeUrl"), 0);
    EXPECT_DOUBLE_EQ(GetMaxOffLineRatio(), 0.3);
    EXPECT_EQ(GetVadDelayTime(), 3000);
    const DailyCheckTime time = GetDailyCheckTime();
    EXPECT_EQ(time.hour, 2);
    EXPECT_EQ(time.min, 30);
    EXPECT_EQ(time.sec, 15);
    EXPECT_EQ(GetModle(), 1);
    EXPECT_EQ(GetElectronBinPath(), "ui/duzori");
    EXPECT_EQ(GetUIResoucePath(), "res");
    EXPECT_EQ(GetUploadVideoAddress(), "http://v/");
    EXPECT_EQ(GetApiBaseUrl(), "");
}

TEST(ServiceConfig, EditsCountAtTheNextRead) {
    lumo::test::ProgramFolder program;
    program.write("Velmaro.json", R"({"UPLOAD_CONFIG":{"modle":1}})");
    EXPECT_EQ(GetModle(), 1);
    program.write("Velmaro.json", R"({"UPLOAD_CONFIG":{"modle":2}})");
    EXPECT_EQ(GetModle(), 2);
}

TEST(ReadExcludedPorts, FromTheServiceSection) {
    struct Case {
        const char* file;
        std::vector<int> ports;
        std::map<int, int> ranges;
    } const cases[] = {
        {R"({"VELMARO_CONFIG":{"Export":"56789,56790","ExportDuration":{"start1":56791,"end1":56795}}})",
         {56789, 56790},
         {{56791, 56795}}},
        {R"({"VELMARO_CONFIG":{}})", {}, {}},
        {R"({"UPLOAD_CONFIG":{"Export":"1"}})", {}, {}},
        {R"({"VELMARO_CONFIG":{"Export":"8080,9000,,9001"}})", {8080, 9000, 9001}, {}},
    };
    for (const auto& c : cases) {
        lumo::test::ProgramFolder program;
        program.write("Velmaro.json", c.file);
        std::vector<int> ports;
        std::map<int, int> ranges;
        ReadExcludedPorts(ports, ranges);
        EXPECT_EQ(ports, c.ports) << c.file;
        EXPECT_EQ(ranges, c.ranges) << c.file;
    }
}

}  // namespace
