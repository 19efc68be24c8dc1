// The main window's small helpers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/Registry.h"
#include "service/core/paths/DataPaths.h"
#include "service/mainframe/MainFrameHelpers.h"
#include "tests/support/TestFolders.h"

namespace {

TEST(UrlDecode, PlusPercentAndTheRest) {
    struct Case {
        const char* text;
        const char* decoded;
    } const cases[] = {
        {"a+b%2Bc%41", "a b+cA"},
        {"%E5%BD%95", "录"},
        {"100%", "100%"},
        {"x%4", "x%4"},
        {"%zz", "S"},  // 35 * 16 + 35, kept to a byte
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(UrlDecode(c.text), c.decoded) << c.text;
}

TEST(HexDigitValue, LettersAndDigits) {
    EXPECT_EQ(HexDigitValue('0'), 0);
    EXPECT_EQ(HexDigitValue('9'), 9);
    EXPECT_EQ(HexDigitValue('a'), 10);
    EXPECT_EQ(HexDigitValue('F'), 15);
    EXPECT_EQ(HexDigitValue('z'), 35);
    EXPECT_EQ(HexDigitValue('-'), 0);
}

TEST(FormatToString, SizesTheText) {
    EXPECT_EQ(FormatToString("%lld ms", 1234567890123LL), "1234567890123 ms");
    EXPECT_EQ(FormatDouble(0.25), "0.250000");
}

TEST(SetCacheDirInRegistry, WritesTheCacheValue) {
    SetCacheDirInRegistry("/tmp/lumodata");
    EXPECT_EQ(platform::Registry().text("SOFTWARE\\lumoCache", "Cache"), "/tmp/lumodata");
}

TEST(FindProcessIdByName, ThisProcess) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").filename().string();
    EXPECT_EQ(FindProcessIdByName(self), ::getpid());
    EXPECT_EQ(FindProcessIdByName(self + ".exe"), ::getpid());
    EXPECT_EQ(FindProcessIdByName("no-such-program-here"), 0);
}

TEST(GetFileVersionString, FromTheProgramsVersion) {
    const auto program = lumo::test::TestRoot() / "Sendrel";
    std::ofstream(program) << "x";
    std::ofstream(program.string() + ".version") << "FileVersion=1.2.3.4\nProductVersion=1.2\n";
    std::string value = "before";
    EXPECT_TRUE(GetFileVersionString("ProductVersion", (lumo::test::TestRoot() / "Sendrel.exe").string(), value));
    EXPECT_EQ(value, "1.2");
    EXPECT_FALSE(GetFileVersionString("Comments", program.string(), value));
    EXPECT_EQ(value, "1.2");
    EXPECT_FALSE(GetFileVersionString("", program.string(), value));
}

TEST(HasEnoughDiskSpace, ComparesWholeGigabytes) {
    EXPECT_TRUE(HasEnoughDiskSpace(1LL << 50));  // no course folder yet: the query fails
    SetDataRootPath(lumo::test::TestRoot().string());
    EXPECT_TRUE(HasEnoughDiskSpace(0));
    EXPECT_FALSE(HasEnoughDiskSpace(1LL << 50));
}

}  // namespace
