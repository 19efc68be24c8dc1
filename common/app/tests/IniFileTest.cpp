// The ini reader over real files in the program's folder.
#include <gtest/gtest.h>

#include <string>

#include "common/app/IniFile.h"
#include "common/app/tests/ProgramFolder.h"

namespace {

TEST(IniFile, ReadsOneValueOfTheProgramsIniFile) {
    lumo::test::ProgramFolder folder;
    std::string utf8;  // 130 characters of three bytes: 390 bytes
    for (int i = 0; i < 130; ++i) utf8 += "更";
    folder.write("app.ini",
                 "[Product]\nName =  Lumora \nVersion=1.2\n[local]\nserverurl=http://h/c?x=1\nLong=" + utf8 + "\n");
    const IniFile ini("app.ini");
    EXPECT_EQ(ini.GetPath(), folder.file("app.ini").string());
    const struct {
        const char* section;
        const char* key;
        std::string value;
    } cases[] = {
        {"Product", "Name", "Lumora"},
        {"product", "VERSION", "1.2"},
        {"Local", "ServerUrl", "http://h/c?x=1"},
        {"Local", "Long", utf8.substr(0, 258)},  // 86 whole characters within 259 bytes
        {"Product", "Missing", ""},
        {"Missing", "Name", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ini.GetValue(c.section, c.key), c.value) << c.section << "." << c.key;
    }
}

TEST(IniFile, AMissingFileOrAFolderReadsEmpty) {
    lumo::test::ProgramFolder folder;
    EXPECT_EQ(IniFile("none.ini").GetValue("Product", "Name"), "");
    std::filesystem::create_directories(folder.file("dir.ini"));
    EXPECT_FALSE(FileExistsA(folder.file("dir.ini").string()));
    EXPECT_EQ(IniFile("dir.ini").GetValue("Product", "Name"), "");
}

}  // namespace
