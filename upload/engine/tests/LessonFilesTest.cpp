#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/FileContents.h"
#include "tests/support/TestFolders.h"
#include "upload/engine/LessonFiles.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) { return platform::ReadFileContents(path).value_or(""); }

void WriteAll(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string Lesson(const std::string& name) { return (lumo::test::TestRoot() / name).string(); }

TEST(LessonFiles, ChineseNameRoundTripsWithDefaults) {
    // As the service writes it: one line, UTF-8, only some keys.
    const std::string info = Lesson("info.json");
    WriteAll(info, "{\"weikeName\":\"光的折射——第一课\",\"userId\":\"u7\",\"weikeId\":\"w1\",\"videoLength\":95}\r\n");
    CourseInfo course;
    ASSERT_TRUE(ReadCourseInfo(info, course));
    EXPECT_EQ(course.weikeName, "光的折射——第一课");
    EXPECT_EQ(course.videoLength, "95");
    EXPECT_EQ(course.uploadvad, 1);
    EXPECT_EQ(course.hardWareOption, -1);
    EXPECT_EQ(course.translateType, 0);
    EXPECT_FALSE(course.isPptUpload);
    EXPECT_EQ(course.className, "");

    ASSERT_TRUE(WriteCourseInfo(info, course));
    const std::string first = ReadAll(info);
    EXPECT_NE(first.find("\"weikeName\" : \"光的折射——第一课\""), std::string::npos) << first;
    for (const char* key : {"className",
                            "createTime",
                            "subject",
                            "userId",
                            "weikeId",
                            "weikeVideoId",
                            "zmxs",
                            "teachId",
                            "phase",
                            "videoLength",
                            "weikeName",
                            "isPptUpload",
                            "isTextUpload",
                            "isAudioUpload",
                            "isVideoUpload",
                            "audioContextId",
                            "videoContextId",
                            "isUploadVad",
                            "isContainOfflineAudio",
                            "translateType",
                            "hardWareOption",
                            "courseId",
                            "isofflineUpload",
                            "endTime"}) {
        EXPECT_NE(first.find(std::string("\"") + key + "\" : "), std::string::npos) << key;
    }
    EXPECT_EQ(first.find("offlineAudioContextId"), std::string::npos);
    EXPECT_NE(first.find("\"hardWareOption\" : -1"), std::string::npos);
    EXPECT_NE(first.find("\n   \"isUploadVad\" : 1,"), std::string::npos);  // three blanks of indentation
    EXPECT_EQ(first.back(), '\n');

    CourseInfo again;
    ASSERT_TRUE(ReadCourseInfo(info, again));
    ASSERT_TRUE(WriteCourseInfo(info, again));
    EXPECT_EQ(ReadAll(info), first);
    // Replaced whole: no temp file stays beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(lumo::test::TestRoot()), fs::directory_iterator()), 4);
}

TEST(LessonFiles, MissingOrWrongKeysReadAsMissing) {
    struct Case {
        const char* name;
        const char* text;  // null: no file
        bool parsed;
        std::string weikeName;
        int uploadvad;
        int hardWareOption;
        bool isPptUpload;
        std::string className;
        std::string videoLength;  // the member was "kept" before reading
    };
    const Case cases[] = {
        {"no file", nullptr, false, "Lumora", 1, -1, false, "", ""},
        {"not JSON", "{weikeName:", false, "Lumora", 1, -1, false, "", ""},
        {"an array", "[1,2]", true, "Lumora", 1, -1, false, "", ""},
        {"wrong types",
         R"({"weikeName":5,"isUploadVad":"x","hardWareOption":[],"isPptUpload":"yes","className":{},"videoLength":95.5})",
         true, "Lumora", 1, -1, false, "", "kept"},
        {"numbers as flags", R"({"isPptUpload":2,"isUploadVad":true,"hardWareOption":3.0,"videoLength":"95"})", true,
         "Lumora", 1, 3, true, "", "95"},
        {"null values", R"({"weikeName":null,"isUploadVad":null,"className":null,"videoLength":null})", true, "Lumora",
         1, -1, false, "", "kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string info = Lesson("info.json");
        fs::remove(info);
        if (c.text != nullptr) {
            WriteAll(info, c.text);
        }
        CourseInfo course;
        course.videoLength = "kept";
        course.className = "old";
        testing::internal::CaptureStdout();
        const bool parsed = ReadCourseInfo(info, course);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(parsed, c.parsed);
        EXPECT_EQ(course.weikeName, c.weikeName);
        EXPECT_EQ(course.uploadvad, c.uploadvad);
        EXPECT_EQ(course.hardWareOption, c.hardWareOption);
        EXPECT_EQ(course.isPptUpload, c.isPptUpload);
        EXPECT_EQ(course.className, c.className);
        EXPECT_EQ(course.videoLength, c.videoLength == "kept" && c.text == nullptr ? "" : c.videoLength);
    }
}

TEST(LessonFiles, UploadStatusFile) {
    const std::string third = Lesson("thirdinfo.json");
    UploadStatusInfo info;
    info.videopath = "/lessons/a";
    info.videofile = "/lessons/a/RBvideo.mp4";
    info.weikeid = "w1";
    info.videolength = 2048;
    info.totalchunk = 3;
    ASSERT_TRUE(WriteUploadStatusFile(third, info));
    UploadStatusInfo read;
    ASSERT_TRUE(ReadUploadStatusFile(third, read));
    EXPECT_EQ(read.videofile, info.videofile);
    EXPECT_EQ(read.videolength, 2048);
    EXPECT_EQ(read.totalchunk, 3);

    // Only the keys present, of a usable type, change the record.
    WriteAll(third, R"({"mainvideoid":"m9","curchunk":"2"})");
    ASSERT_TRUE(ReadUploadStatusFile(third, read));
    EXPECT_EQ(read.mainvideoid, "m9");
    EXPECT_EQ(read.curchunk, 0);
    EXPECT_EQ(read.videofile, info.videofile);
    EXPECT_FALSE(ReadUploadStatusFile(Lesson("none.json"), read));

    // A file that cannot be made is reported on standard output.
    WriteAll(Lesson("plain"), "x");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(WriteUploadStatusFile(Lesson("plain") + "/thirdinfo.json", info));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Failed to create rewrite file: " + Lesson("plain") + "/thirdinfo.json\n");
}

TEST(LessonFiles, ThumbnailLines) {
    const std::string list = Lesson("temp.json");
    WriteAll(list,
             "{\"imageType\":\"png\",\"thumbname\":\"1.png\",\"time\":12,\"url\":\"u\",\"contextId\":\"c\"}\n"
             "not json\n"
             "    \n"
             "\n"
             "   {\"thumbname\":\"2.png\",\"time\":\"13\",\"url\":5}\n");
    std::list<ThumbRecord> records;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(ReadThumbRecords(list, records));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Failed to parse context:not json"), std::string::npos);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records.front().imageType, "png");
    EXPECT_EQ(records.front().time, 12);
    EXPECT_EQ(records.front().contextId, "c");
    EXPECT_EQ(records.back().thumbname, "2.png");
    EXPECT_EQ(records.back().time, 0);
    EXPECT_EQ(records.back().url, "");
    EXPECT_FALSE(ReadThumbRecords(Lesson("none.json"), records));
    EXPECT_EQ(IntToString(-42), "-42");

    // Written back, names with quotes and Chinese text included, line by line.
    records.back().thumbname = "第\"2\".png";
    records.back().url = "http://files/2";
    WriteThumbnailList(list, records);
    std::list<ThumbRecord> again;
    ASSERT_TRUE(ReadThumbRecords(list, again));
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again.front().url, "u");
    EXPECT_EQ(again.back().thumbname, "第\"2\".png");
    EXPECT_EQ(again.back().url, "http://files/2");
}

}  // namespace
