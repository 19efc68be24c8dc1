// Lesson archives as Python's zipfile reads them, and the storage names of
// chunked videos.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "tests/peers/HttpPeer.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestFolders.h"
#include "upload/engine/LessonArchives.h"
#include "upload/engine/fileupload.h"

namespace {

namespace fs = std::filesystem;

void Write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// The archive's entries as `python3 -m zipfile -l` lists them (names only),
// after its test of every entry's data.
std::vector<std::string> Entries(const std::string& zip) {
    int code = -1;
    const std::string tested = lumo::test::CommandOutput({"/usr/bin/python3", "-m", "zipfile", "-t", zip}, &code);
    EXPECT_EQ(code, 0) << tested;
    const std::string listing = lumo::test::CommandOutput({"/usr/bin/python3", "-m", "zipfile", "-l", zip}, &code);
    EXPECT_EQ(code, 0) << listing;
    std::vector<std::string> names;
    std::istringstream lines(listing);
    std::string line;
    std::getline(lines, line);  // the heading
    while (std::getline(lines, line)) {
        // "name    2024-05-01 14:30:00    size"
        std::smatch m;
        if (std::regex_match(line, m, std::regex(R"((.*?)\s+\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\s+\d+)"))) {
            names.push_back(m[1]);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The entry's length and its first 20 bytes.
std::string ContentOf(const std::string& zip, const std::string& entry) {
    std::string out = lumo::test::CommandOutput(
        {"/usr/bin/python3", "-c",
         "import sys,zipfile;d=zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]);print('%d:%s'%(len(d),d[:20].decode()))",
         zip, entry});
    return out.substr(0, out.find('\n'));
}

TEST(LessonArchives, InfoZipEntries) {
    struct Case {
        const char* name;
        std::vector<std::string> files;  // relative to the lesson folder
        bool withVad;
        std::vector<std::string> entries;  // sorted
        std::string logged;                // a failure line, when one is due
    };
    const Case cases[] = {
        {"text and slides",
         {"text.txt", "ppt/1.png", "ppt/2.png"},
         false,
         {"/ppt/", "/ppt//1.png", "/ppt//2.png", "text.txt"},
         ""},
        {"slide detection pictures",
         {"text.txt", "vad/a.png", "ppt/1.png"},
         true,
         {"/vad/", "/vad//a.png", "text.txt"},
         ""},
        {"subfolders dropped from the names",
         {"text.txt", "ppt/sub/3.png", "ppt/other/3.png"},
         false,
         {"/ppt/", "/ppt//3.png", "/ppt//3.png", "text.txt"},
         ""},
        {"no slides", {"text.txt"}, false, {"/ppt/", "text.txt"}, "* Failed to ppt file:/ppt//ppt:"},
        {"no text", {"ppt/1.png"}, false, {"/ppt/", "/ppt//1.png"}, "* Failed to add text.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path lesson = lumo::test::TestRoot() / "lesson";
        fs::remove_all(lesson);
        for (const std::string& file : c.files) {
            Write(lesson / file, "bytes of " + file);
        }
        Write(lesson / "info.zip", "an old archive");
        lumo::test::LogCapture log;
        std::string zip;
        testing::internal::CaptureStdout();
        EXPECT_EQ(PackInfoZip(&zip, c.withVad, lesson.string()), 0);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(zip, (lesson / "info.zip").string());
        EXPECT_EQ(Entries(zip), c.entries);
        if (!c.logged.empty()) {
            EXPECT_TRUE(log.contains(c.logged)) << log.text();
        }
    }
    EXPECT_EQ(ContentOf((lumo::test::TestRoot() / "lesson" / "info.zip").string(), "/ppt//1.png"),
              "18:bytes of ppt/1.png");
}

TEST(LessonArchives, OfflineZipHoldsTheOfflineAudio) {
    const fs::path lesson = lumo::test::TestRoot() / "lesson";
    Write(lesson / "offLine" / "offLine.json", "{}");
    Write(lesson / "offLine" / "1" / "a.mp3", std::string(100000, 'a'));
    Write(lesson / "text.txt", "not packed here");
    std::string zip;
    testing::internal::CaptureStdout();
    EXPECT_EQ(PackOfflineZip(&zip, lesson.string()), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(Entries(zip), (std::vector<std::string>{"/offLine/", "/offLine//a.mp3", "/offLine//offLine.json"}));
    EXPECT_EQ(ContentOf(zip, "/offLine//a.mp3"), "100000:" + std::string(20, 'a'));
}

TEST(LessonArchives, StorageNamesOfChunkedVideos) {
    // The course web service gives the key once, then answers 404.
    lumo::test::HttpPeer service;
    service.route("/api/getAppkey.action", [](lumo::test::HttpPeer::Request&, lumo::test::HttpPeer::Response& response,
                                              lumo::test::PeerRequest&, int hit) {
        const std::string body = R"({"appkey":"k3y"})";
        response.setStatus(hit < 2 ? Poco::Net::HTTPResponse::HTTP_OK : Poco::Net::HTTPResponse::HTTP_NOT_FOUND);
        response.setContentLength(static_cast<std::streamsize>(body.size()));
        response.send() << body;
    });
    fileupload::Setup setup;
    setup.apiBaseUrl = service.url("/api/");
    fileupload engine(setup);
    std::string first = "prefix:";
    std::string second;
    ASSERT_EQ(engine.MakeFilePath(&first), 0);
    ASSERT_EQ(engine.MakeFilePath(&second), 0);
    const std::regex name(R"(k3y/\d{17}/[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\.mp4)");
    EXPECT_TRUE(std::regex_match(first.substr(7), name)) << first;
    EXPECT_EQ(first.substr(0, 7), "prefix:");
    EXPECT_TRUE(std::regex_match(second, name)) << second;
    EXPECT_NE(first.substr(7 + 22), second.substr(22));  // the GUIDs differ

    std::string text = "kept";
    testing::internal::CaptureStdout();
    EXPECT_EQ(engine.MakeFilePath(&text), 404);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "fail to get appKey ret:404\n");
    EXPECT_EQ(text, "kept");
}

}  // namespace
