#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "common/log/LogPath.h"
#include "tests/support/FileMode.h"
#include "tests/support/TestFolders.h"

namespace fs = std::filesystem;

namespace {

TEST(LogPath, PartsOfPaths) {
    struct Case {
        const char* path;
        const char* normalised;
        const char* dir;
        const char* file;
        const char* base;
    };
    const Case cases[] = {
        {".\\log//sub\\x.log", "./log/sub/x.log", "./log/sub/", "x.log", "x"},
        {"app.log", "app.log", "", "app.log", "app"},
        {"./log/app.2024.log", "./log/app.2024.log", "./log/", "app.2024.log", "app.2024"},
        {"/var//log/", "/var/log/", "/var/log/", "", ""},
        {"\\\\srv\\share\\f", "\\\\srv/share/f", "\\\\srv/share/", "f", "f"},
    };
    for (const auto& c : cases) {
        char buf[262];
        std::strcpy(buf, c.path);
        EXPECT_EQ(normalize_separators(buf, '/'), static_cast<int>(std::strlen(c.normalised))) << c.path;
        EXPECT_STREQ(buf, c.normalised);
        EXPECT_STREQ(path_dir_part(buf, c.path, '/'), c.dir) << c.path;
        EXPECT_STREQ(path_file_part(buf, c.path, '/'), c.file) << c.path;
        EXPECT_STREQ(path_base_name(buf, c.path, '/'), c.base) << c.path;
    }
}

TEST(LogPath, AbsolutePaths) {
    EXPECT_TRUE(is_absolute_path("/x"));
    EXPECT_TRUE(is_absolute_path("\\\\srv\\share"));
    EXPECT_TRUE(is_absolute_path("C:\\a"));
    EXPECT_TRUE(is_absolute_path("a:b"));
    EXPECT_FALSE(is_absolute_path("log\\a.log"));
    EXPECT_FALSE(is_absolute_path("./log"));
}

TEST(LogPath, JoinAndPrefixes) {
    char folder[262] = "/app/";
    EXPECT_STREQ(path_join(folder, "/log/x.log", '/'), "/app/log/x.log");
    char empty[262] = "";
    EXPECT_STREQ(path_join(empty, "a\\b", '/'), "a/b");
    char small[262] = "/app/";
    EXPECT_EQ(path_join(small, std::string(300, 'x').c_str(), '/'), nullptr);
    EXPECT_STREQ(small, "/app/");

    std::list<std::string> prefixes;
    EXPECT_EQ(split_path_prefixes("/a/b/c.log", prefixes), 0);
    EXPECT_EQ(prefixes, (std::list<std::string>{"/a", "/a/b", "/a/b/c.log"}));
    prefixes.clear();
    EXPECT_EQ(split_path_prefixes("./log/", prefixes), 0);
    EXPECT_EQ(prefixes, (std::list<std::string>{".", "./log"}));
    EXPECT_EQ(split_path_prefixes("", prefixes), -1);
}

TEST(LogPath, MakeDirs) {
    const fs::path root = lumo::test::TestRoot();
    const std::string deep = (root / "a" / "b" / "c/").string();
    EXPECT_EQ(make_dirs(deep.c_str(), false, false), -1);
    EXPECT_EQ(make_dirs(deep.c_str(), false, true), 0);
    EXPECT_TRUE(fs::is_directory(root / "a" / "b" / "c"));
    for (const fs::path& made : {root / "a", root / "a" / "b", root / "a" / "b" / "c"}) {
        EXPECT_EQ(lumo::test::FileMode(made), 0700) << made;
    }
    EXPECT_EQ(make_dirs(deep.c_str(), true, true), -1);
    EXPECT_EQ(make_dirs(deep.c_str(), false, true), 0);
    std::ofstream(root / "file");
    EXPECT_NE(make_dirs((root / "file" / "x").c_str(), false, true), 0);
}

TEST(LogPath, BackupSearchPassesOverEmptyAndUnmatchedFolders) {
    const fs::path dir = lumo::test::TestRoot() / "log";
    fs::create_directories(dir / "app_empty.log");  // a matching folder without matches
    fs::create_directories(dir / "app_sub.log");
    for (const fs::path& p :
         {dir / "app_1.log", dir / "app_2.log", dir / "other_1.log", dir / "app_sub.log" / "app_3.log"}) {
        std::ofstream(p) << "x";
    }
    std::list<std::string> found;
    EXPECT_EQ(find_backups(dir.c_str(), "app_*.log", found, true), 0);
    found.sort();
    EXPECT_EQ(found, (std::list<std::string>{(dir / "app_1.log").string(), (dir / "app_2.log").string(),
                                             (dir / "app_sub.log" / "app_3.log").string()}));
    found.clear();
    EXPECT_EQ(find_backups(dir.c_str(), "none_*.log", found, true), ENOENT);
    EXPECT_EQ(find_backups((dir / "missing").c_str(), "*", found, true), ENOENT);
}

}  // namespace
