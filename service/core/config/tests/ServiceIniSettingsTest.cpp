// The service's ini settings from "vlm.ini" / "vlmHigh.ini" in its folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/app/tests/ProgramFolder.h"
#include "service/core/config/IniFile.h"
#include "service/core/config/ServiceIniSettings.h"

namespace {

TEST(ServiceIniSettings, ReadsBothBlocks) {
    lumo::test::ProgramFolder program;
    program.write("vlm.ini",
                  "[Logger]\r\nLevel=15\r\nTitle=T\r\n[Record]\r\nFps=25fps\r\nScale=0.75\r\nBitRate=1.5\r\n"
                  "BFrames=2\r\nGopSize=50\r\nBitRateControl=1\r\nProfile=main\r\nTune = zerolatency \r\n");
    const ServiceIniSettings settings(false);
    EXPECT_EQ(settings.GetLoggerSettings().Level, 15);
    EXPECT_EQ(settings.GetLoggerSettings().Title, "T");
    const RecordSettings record = settings.GetRecordSettings();
    EXPECT_EQ(record.Fps, 25);
    EXPECT_FLOAT_EQ(record.Scale, 0.75f);
    EXPECT_FLOAT_EQ(record.BitRate, 1.5f);
    EXPECT_EQ(record.BFrames, 2);
    EXPECT_EQ(record.GopSize, 50);
    EXPECT_EQ(record.BitRateControl, 1);
    EXPECT_EQ(record.Profile, "main");
    EXPECT_EQ(record.Tune, "zerolatency");
}

TEST(ServiceIniSettings, LevelValues) {
    struct Case {
        const char* line;
        int level;
    } const cases[] = {
        {"Level=abc", 0},
        {"Level=", 7},  // empty: not written, the default stays
        {"", 7},
        {"level=63", 63},
    };
    for (const auto& c : cases) {
        lumo::test::ProgramFolder program;
        program.write("vlm.ini", std::string("[Logger]\n") + c.line + "\n");
        EXPECT_EQ(ServiceIniSettings(false).GetLoggerSettings().Level, c.level) << c.line;
    }
}

TEST(ServiceIniSettings, HighReadsOnlyTheHighFile) {
    lumo::test::ProgramFolder program;
    program.write("vlm.ini", "[Logger]\nLevel=15\n[Record]\nFps=10\n");
    program.write("vlmHigh.ini", "[Record]\nFps=30\n");
    const ServiceIniSettings high(true);
    EXPECT_EQ(high.GetRecordSettings().Fps, 30);
    EXPECT_EQ(high.GetLoggerSettings().Level, 7);
}

TEST(ServiceIniSettings, AFolderNamedLikeTheFileCountsAsMissing) {
    lumo::test::ProgramFolder program;
    std::filesystem::create_directory(program.file("vlm.ini"));
    EXPECT_EQ(ServiceIniSettings(false).GetLoggerSettings().Level, 7);
    EXPECT_EQ(IniFile("vlm.ini").GetValue(IniFile::kLogger, IniFile::kLevel), "");
}

TEST(ServiceIniSettings, TextsKeepToTheirFieldsOnACharacterBoundary) {
    lumo::test::ProgramFolder program;
    std::string profile;
    for (int i = 0; i < 20; ++i) profile += "录";  // 60 bytes
    program.write("vlm.ini", "[Record]\nProfile=" + profile + "\nTune=" + std::string(300, 't') + "\n");
    const RecordSettings record = ServiceIniSettings(false).GetRecordSettings();
    EXPECT_EQ(record.Profile, profile.substr(0, 30));
    EXPECT_EQ(record.Tune, std::string(34, 't'));
}

}  // namespace
