// The update client's parts inside the test: its settings from a real
// revlo.ini, version texts and their order, paths, sizes, the stall watch,
// package names and the install record on disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/app/ModulePath.h"
#include "platform/FileContents.h"
#include "tests/support/TestFolders.h"
#include "update/DownloadManager.h"
#include "update/InstallRecord.h"
#include "update/RunState.h"
#include "update/UpdaterSettings.h"

namespace {

namespace fs = std::filesystem;

// The program folder of the code under test, with the ini text given.
class RevloParts : public testing::Test {
protected:
    void SetUp() override {
        _folder = lumo::test::TestRoot() / "update";
        fs::create_directories(_folder);
        lumo::app::OverrideModulePath((_folder / "LUMO_REVLO_UPDATE_1").string());
    }
    void TearDown() override { lumo::app::OverrideModulePath(""); }

    void WriteIni(const std::string& text) const { std::ofstream(_folder / "revlo.ini") << text; }
    std::string Folder() const { return _folder.string() + "/"; }
    UpdaterSettings Read() const {
        UpdaterSettings settings;
        ReadUpdaterSettings(settings);
        return settings;
    }

    fs::path _folder;
};

TEST_F(RevloParts, WithoutTheIniFileEverySettingKeepsItsDefault) {
    const UpdaterSettings s = Read();
    EXPECT_EQ(s.programFolder, Folder());
    EXPECT_EQ(s.product.name, "YXO");
    EXPECT_EQ(s.product.title, "YXO");
    EXPECT_EQ(s.product.launcher, "");
    EXPECT_EQ(VersionText(s.product.version), "1.0.0.1");
    EXPECT_EQ(s.settings.updateMode, 0);
    EXPECT_EQ(s.settings.updateTempPath, Folder() + "temp/Update");
    EXPECT_EQ(s.settings.packageKey, "");
    EXPECT_EQ(s.local.serverUrl, "");
}

TEST_F(RevloParts, TheIniFileSetsAndBoundsTheSettings) {
    WriteIni(
        "[Product]\nName=ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789\nTitle=课程录制工具的更新程序名称\nLanguage=7\n"
        "Platform=5\nLauncher=../run.exe\nVersion=70000.2\n"
        "[Settings]\nUpdateMode=x\nSkipVersion=1\nUpdateTempPath=dl\\pkgs\nPackageKey=keys/pub.pem\n"
        "[Local]\nServerUrl=http://127.0.0.1:1/check\n");
    const UpdaterSettings s = Read();
    EXPECT_EQ(s.product.name, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");
    EXPECT_LE(s.product.title.size(), 23u);
    EXPECT_EQ(s.product.title, "课程录制工具的");
    EXPECT_EQ(s.product.language, 1);
    EXPECT_EQ(s.product.platform, 5);
    EXPECT_EQ(s.product.launcher, lumo::test::TestRoot().string() + "/run.exe");
    EXPECT_EQ(VersionText(s.product.version), "4464.2.0.0");
    EXPECT_EQ(s.settings.updateMode, 0);
    EXPECT_EQ(s.settings.skipVersion, 1);
    EXPECT_EQ(s.settings.updateTempPath, Folder() + "dl/pkgs");
    EXPECT_EQ(s.settings.packageKey, Folder() + "keys/pub.pem");
    EXPECT_EQ(s.local.serverUrl, "http://127.0.0.1:1/check");
}

TEST_F(RevloParts, TheLauncherIsReadOnlyWithAPlatformValue) {
    WriteIni("[Product]\nLauncher=../run.exe\n");
    EXPECT_EQ(Read().product.launcher, "");
}

TEST_F(RevloParts, AnIniFolderReadsAsNoFile) {
    fs::create_directories(_folder / "revlo.ini");
    EXPECT_EQ(ReadIniValue("Name", "Product"), "");
    EXPECT_EQ(Read().product.name, "YXO");
}

TEST(RevloVersions, TextsParseAndOrderByTheirNumbers) {
    const struct {
        const char* text;
        const char* parsed;
    } cases[] = {
        {"3", "3.0.0.0"},          {"1.2", "1.2.0.0"}, {"2 . 1 . 0 . 7", "2.1.0.7"}, {"70000.1.1.1", "4464.1.1.1"},
        {"1.0.10.0x", "1.0.10.0"}, {"", "0.0.0.0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VersionText(ParseVersion(c.text)), c.parsed) << c.text;
    }
    InstallMap map{{"1.0.10.0", "b"}, {"1.0.9.0", "a"}, {"2", "c"}};
    map.emplace("1.0.9.0", "again");
    std::string order;
    for (const auto& [version, path] : map) order += path;
    EXPECT_EQ(order, "abc");
}

TEST(RevloSizes, SizesReadInTheirUnit) {
    const struct {
        double bytes;
        const char* text;
    } cases[] = {{1023, "1023.0B"}, {1536, "1.5KB"}, {1048576, "1.0MB"}, {1610612736, "1.5GB"}, {0, "0.0B"}};
    for (const auto& c : cases) EXPECT_EQ(FormatSize(c.bytes), c.text) << c.bytes;
}

TEST(RevloStallWatch, OnlyBytesBeyondTheMostCountAsProgress) {
    using namespace std::chrono_literals;
    StallWatch watch(60s);
    const auto start = StallWatch::Clock::now();
    watch.Restart(start);
    EXPECT_FALSE(watch.Stalled(0, start));
    EXPECT_FALSE(watch.Stalled(100, start + 50s));
    EXPECT_FALSE(watch.Stalled(100, start + 109s));
    // A retry from the start gains nothing new.
    EXPECT_FALSE(watch.Stalled(40, start + 109s));
    EXPECT_TRUE(watch.Stalled(60, start + 110s));
    watch.Restart(start + 200s);
    EXPECT_FALSE(watch.Stalled(0, start + 200s));
    EXPECT_TRUE(watch.Stalled(0, start + 260s));
}

TEST_F(RevloParts, PackagesLandInTheDownloadFolderUnderPlainNamesOnly) {
    WriteIni("[Settings]\nUpdateTempPath=temp\\dl\n");
    const std::string folder = Read().settings.updateTempPath;
    const struct {
        const char* address;
        const char* name;  // empty: refused
    } cases[] = {
        {"http://127.0.0.1:1/p/setup_a.sh", "setup_a.sh"},
        {"http://127.0.0.1:1/p/a?b=1", "a"},
        {"http://127.0.0.1:1/p/../x", "x"},
        {"http://127.0.0.1:1/p/", ""},
        {"http://127.0.0.1:1/p/..", ""},
        {"http://127.0.0.1:1/p/.", ""},
        {"http://127.0.0.1:1/p/%2e%2e", ""},
    };
    for (const auto& c : cases) {
        const std::string path = LocalPathForPackage(c.address, folder);
        EXPECT_EQ(path, *c.name ? Folder() + "temp/dl/" + c.name : "") << c.address;
    }
    EXPECT_TRUE(fs::is_directory(_folder / "temp" / "dl"));
}

TEST_F(RevloParts, TheInstallRecordIsOneCompactLineInVersionTextOrder) {
    Json::Value record(Json::objectValue);
    record["1.0.9.0"] = "setup_b.sh";
    record["1.0.10.0"] = "setup_a.sh";
    record["2"] = "安装.sh";
    const std::string path = Folder() + "info.json";
    WriteInstallRecord(record, path);
    EXPECT_EQ(platform::ReadFileContents(path).value_or(""),
              "{\"1.0.10.0\":\"setup_a.sh\",\"1.0.9.0\":\"setup_b.sh\",\"2\":\"安装.sh\"}\r\n");
    EXPECT_EQ(ReadInstallRecord(path), record);
    EXPECT_TRUE(ReadInstallRecord(Folder() + "none.json").empty());
    std::ofstream(path, std::ios::app) << "\r\n";
    EXPECT_THROW(ReadInstallRecord(path), std::runtime_error);
}

}  // namespace
