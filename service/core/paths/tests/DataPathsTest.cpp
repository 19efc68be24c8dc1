// Data roots, course folders and "local.dat" on real folders, with the
// web-page client's notices received on loopback.
#include <Poco/Net/DatagramSocket.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

#include "common/app/CacheFolder.h"
#include "common/app/tests/ProgramFolder.h"
#include "platform/Registry.h"
#include "platform/UserFolders.h"
#include "service/core/paths/DataPaths.h"
#include "service/core/paths/Drives.h"
#include "service/core/processes/PeerPorts.h"
#include "tests/support/FileMode.h"
#include "tests/support/TestFolders.h"

using lumo::app::GetCacheDirFromRegistry;

namespace fs = std::filesystem;

namespace {

// The crash handler's steps read the course folder; a crash while the
// program's statics go must still find it. This exit step is registered
// before any other static of the program is made, so it runs after all of
// them are gone.
std::atomic<bool> g_readAtExit{false};
std::string* g_courseAtExit = nullptr;  // never freed: read after the statics

void ExitWithTheCourseFolder() {
    if (!g_readAtExit) return;
    const std::string course = GetCourseDir();
    std::fprintf(stderr, "course folder at exit: %s\n", course.c_str());
    std::_Exit(course == *g_courseAtExit ? 3 : 4);
}

struct ReadAtExit {
    ReadAtExit() { std::atexit(&ExitWithTheCourseFolder); }
};
ReadAtExit g_readAtExitStep __attribute__((init_priority(101)));

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The web-page client's socket: WebClientPort points at it while it lives.
class ClientSocket {
public:
    ClientSocket() : _socket(Poco::Net::SocketAddress("127.0.0.1", 0), false) {
        _socket.setReceiveTimeout(Poco::Timespan(0, 300000));
        WebClientPort = _socket.address().port();
    }
    ~ClientSocket() { WebClientPort = 55885; }

    // The next datagram, or empty when none comes.
    std::string next() {
        char buffer[2048];
        try {
            const int n = _socket.receiveBytes(buffer, sizeof buffer);
            return std::string(buffer, n);
        } catch (const Poco::TimeoutException&) {
            return {};
        }
    }

private:
    Poco::Net::DatagramSocket _socket;
};

class DataPathsTest : public testing::Test {
protected:
    void TearDown() override { SetDriveSource(nullptr); }

    void Drives(std::vector<DriveInfo> drives) {
        SetDriveSource([drives] { return drives; });
    }
    std::string Root(const char* name) {
        const fs::path root = lumo::test::TestRoot() / name;
        fs::create_directories(root);
        return root.string();
    }
    std::string OwnDefault() { return (platform::UserFolders::LocalData() / "lumo" / "data").string(); }
};

TEST_F(DataPathsTest, LocalDataListReadsTrimmedRootsAndMovesSavedOnesToTheEnd) {
    const std::string file = LocalDataFilePath();
    EXPECT_EQ(file, (platform::UserFolders::LocalData() / "lumo" / "local.dat").string());
    fs::create_directories(fs::path(file).parent_path());
    std::ofstream(file, std::ios::binary) << "  /a  \r\n   \r\n\t/b\r\n/c\r\n/C\r\n";
    EXPECT_EQ(GetLocalDataList(), (std::list<std::string>{"/a", "\t/b", "/c", "/C"}));

    SaveLocalDataPath("/c");
    EXPECT_EQ(Read(file), "/a\r\n\t/b\r\n/C\r\n/c\r\n");
    SaveLocalDataPath("/c");
    EXPECT_EQ(Read(file), "/a\r\n\t/b\r\n/C\r\n/c\r\n");
    SaveLocalDataPath("/new");
    EXPECT_EQ(Read(file), "/a\r\n\t/b\r\n/C\r\n/c\r\n/new\r\n");
}

TEST_F(DataPathsTest, TheRegistryCacheFolderHoldsLocalDat) {
    const std::string cache = Root("cache");
    platform::Registry().setText("SOFTWARE\\lumoCache", "Cache", cache);
    EXPECT_EQ(GetCacheDirFromRegistry(), std::wstring(cache.begin(), cache.end()));
    EXPECT_EQ(LocalDataFilePath(), cache + "/local.dat");
    SaveLocalDataPath("/x");
    EXPECT_EQ(Read(cache + "/local.dat"), "/x\r\n");
}

// The list names the user's data folders: it is the user's alone.
TEST_F(DataPathsTest, ANewLocalDataListIsTheUsersAlone) {
    const std::string cache = Root("cache");
    platform::Registry().setText("SOFTWARE\\lumoCache", "Cache", cache);
    SaveLocalDataPath("/x");
    EXPECT_EQ(lumo::test::FileMode(cache + "/local.dat"), 0600);
}

TEST_F(DataPathsTest, DefaultDataRoot) {
    struct Case {
        const char* name;
        std::vector<DriveInfo> drives;
        std::string root;  // empty: the user's own data folder
    } const cases[] = {
        {"one fixed drive", {{"/", false, true, 50}, {"/media/usb", true, true, 100}}, ""},
        {"most free wins, USB and the system drive skipped",
         {{"/", false, true, 500}, {"/d", false, true, 10}, {"/e", false, true, 20}, {"/f", true, true, 100}},
         "/e/lumo/data"},
        {"equal free space: the first",
         {{"/", false, true, 1}, {"/d", false, true, 20}, {"/e", false, true, 20}},
         "/d/lumo/data"},
        {"not writable", {{"/", false, true, 1}, {"/boot", false, false, 20}}, ""},
        {"no space", {{"/", false, true, 1}, {"/d", false, true, 0}}, ""},
        {"only removable", {{"/m", true, true, 5}, {"/n", true, true, 5}}, ""},
    };
    for (const auto& c : cases) {
        Drives(c.drives);
        std::string root;
        GetDefaultDataRoot(&root);
        EXPECT_EQ(root, c.root.empty() ? OwnDefault() : c.root) << c.name;
    }
}

TEST_F(DataPathsTest, AnExistingFolderGetsACourseFolderAndNoNotice) {
    ClientSocket client;
    fs::create_directories(fs::path(LocalDataFilePath()).parent_path());
    const std::string root = Root("chosen");
    SetDataRootPath(root);
    EXPECT_EQ(client.next(), "");
    const std::string course = GetCourseDir();
    EXPECT_TRUE(std::regex_match(course, std::regex(root + "/\\d{14}"))) << course;
    EXPECT_TRUE(fs::is_directory(course));
    EXPECT_EQ(GetDataRootPath(), root);
    EXPECT_EQ(ReadLocalDataList(), std::list<std::string>{root});
    EXPECT_EQ(GetCourseVadJsonPath(), course + "/vad/vad.json");
    EXPECT_EQ(GetCourseInfoPath(), course + "/info.json");
}

TEST_F(DataPathsTest, ANewFolderIsMadeAndAnnounced) {
    ClientSocket client;
    const std::string root = (lumo::test::TestRoot() / "made" / "deep").string();
    SetDataRootPath(root);
    EXPECT_EQ(client.next(), R"({"data":{"defaultPath":")" + std::regex_replace(root, std::regex("/"), "\\/") +
                                 R"("},"id":60001,"req":"changeDefaultPath"})");
    EXPECT_EQ(GetCourseDir().rfind(root + "/", 0), 0u);
}

TEST_F(DataPathsTest, UndefinedTakesTheDefaultRoot) {
    ClientSocket client;
    Drives({{"/", false, true, 50}});
    SetDataRootPath("undefined");
    EXPECT_NE(client.next().find("changeDefaultPath"), std::string::npos);
    EXPECT_EQ(GetDataRootPath(), OwnDefault());
    EXPECT_EQ(GetCourseDir().rfind(OwnDefault() + "/", 0), 0u);
}

TEST_F(DataPathsTest, AFolderThatCannotBeMadeFallsBackToTheDefault) {
    ClientSocket client;
    Drives({{"/", false, true, 50}});
    const std::string blocker = (lumo::test::TestRoot() / "file").string();
    std::ofstream(blocker) << "x";
    SetDataRootPath(blocker + "/sub");
    EXPECT_NE(client.next().find("changeDefaultPath"), std::string::npos);
    EXPECT_EQ(GetDataRootPath(), OwnDefault());
}

TEST_F(DataPathsTest, TheCourseFolderIsReadableAfterTheStaticsAreGone) {
    const std::string root = Root("late");
    EXPECT_EXIT(
        {
            SetDataRootPath(root);
            g_courseAtExit = new std::string(GetCourseDir());
            g_readAtExit = true;
            std::exit(0);
        },
        testing::ExitedWithCode(3), "course folder at exit: " + root + "/");
}

TEST_F(DataPathsTest, AnEmptyChoiceIsTheProgramsDataFolder) {
    lumo::test::ProgramFolder program;
    ClientSocket client;
    SetDataRootPath("");
    EXPECT_EQ(GetDataRootPath(), program.file("data").string());
    EXPECT_NE(client.next().find("changeDefaultPath"), std::string::npos);
}

}  // namespace
