// The main window's part that follows the presentation: its handler of the
// PPT event turns a slide into a "ppt" line of the course's picture list,
// and its thread hands the recording's follow requests to the slide-show
// control, here against the presentation application's stand-in.
#include <Poco/JSON/Parser.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "service/core/paths/DataPaths.h"
#include "service/devices/Slidewire.h"
#include "service/devices/VadFolder.h"
#include "service/mainframe/PptFollowing.h"
#include "tests/peers/SocketPeerProcess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestFolders.h"
#include "tests/support/WaitUntil.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What the part told the window.
struct Told {
    std::mutex mutex;
    std::vector<bool> pptExists;
    std::vector<int> slidesShown;

    std::vector<int> shown() {
        std::lock_guard<std::mutex> guard(mutex);
        return slidesShown;
    }
};

PptFollowing::Hooks HooksFor(Told& told) {
    return {[] { return std::int64_t{4321}; },
            [&told](bool exists) {
                std::lock_guard<std::mutex> guard(told.mutex);
                told.pptExists.push_back(exists);
            },
            [&told](int flag) {
                std::lock_guard<std::mutex> guard(told.mutex);
                told.slidesShown.push_back(flag);
            },
            [] { return PptBindEvent::CaptureSettings{}; }};
}

class PptFollowingTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetDataRootPath((lumo::test::TestRoot() / "lessons").string());
        PrepareVadFolder();
    }
    std::string List() { return ReadFile(GetCourseVadJsonPath()); }
};

TEST_F(PptFollowingTest, ASlideOnShowBecomesALineOfTheList) {
    const std::string picture = GetCourseVadDir() + "/20240303090507042.png";
    std::ofstream(picture) << "png";
    std::ofstream(GetCourseVadJsonPath()) << R"({"imageType":"vad","thumbname":"20240303090500000.png","time":1})"
                                          << "\n";
    const std::string before = List();
    struct Case {
        const char* name;
        int flag;  // the on-show byte
        bool slide;
        int index;
        std::string path;
        std::string line;  // the line appended, "" for none
        int shown;         // the message's flag, -1 for no message
    };
    const std::vector<Case> cases{
        {"a slide on show", 1, true, 3, picture,
         R"({"anime":2,"imageType":"ppt","index":3,"thumbname":"20240303090507042.png","time":4321})", 1},
        {"another on-show value", 2, true, 4, picture,
         R"({"anime":2,"imageType":"ppt","index":4,"thumbname":"20240303090507042.png","time":4321})", 0},
        {"nothing on show", 0, true, 5, picture, "", -1},
        {"slide index 0", 1, true, 0, picture, "", -1},
        {"no slide record", 1, false, 6, picture, "", -1},
        {"no picture", 1, true, 7, GetCourseVadDir() + "/20240303090508000.png", "", -1},
    };
    for (const Case& c : cases) {
        Told told;
        PptFollowing part(HooksFor(told));
        SlideRecord slide;
        slide.index = c.index;
        slide.anime = 2;
        const SlideRecord* pointer = c.slide ? &slide : nullptr;
        PptEventArgs::Notice notice{};
        std::memcpy(notice.data() + kSlideMessageSlideOffset, &pointer, sizeof pointer);
        notice[kSlideMessageOnShowOffset] = static_cast<std::uint8_t>(c.flag);
        PptEventArgs args(notice, c.path);
        const std::string listBefore = List();
        part.OnPptEvent(nullptr, args);
        EXPECT_EQ(told.pptExists, std::vector<bool>{c.flag != 0}) << c.name;
        EXPECT_EQ(List(), listBefore + (c.line.empty() ? "" : c.line + "\n")) << c.name;
        EXPECT_EQ(told.shown(), c.shown < 0 ? std::vector<int>{} : std::vector<int>{c.shown}) << c.name;
    }
    EXPECT_EQ(List().rfind(before, 0), 0u) << "the earlier lines stay";
}

TEST_F(PptFollowingTest, TheThreadHandsTheFollowRequestsToTheControl) {
    lumo::test::SlideShowPeer show;
    show.tell("slide 2 0 1 lesson.pptx");
    Told told;
    PptFollowing part(HooksFor(told));
    part.Start();
    ASSERT_TRUE(show.nextWith("connected", 10000));

    // Following: the current slide, then each slide shown, is a line.
    part.QueueFollow(true);
    ASSERT_TRUE(show.nextWith("current", 10000));
    ASSERT_TRUE(show.nextWith("save 2 0 1 ", 10000));
    show.tell("slide 3 1 1 lesson.pptx");
    ASSERT_TRUE(lumo::test::WaitUntil([&] { return told.shown().size() == 2; }, 10s));
    const std::string list = List();
    EXPECT_NE(list.find(R"("imageType":"ppt","index":2,)"), std::string::npos) << list;
    EXPECT_NE(list.find(R"({"anime":1,"imageType":"ppt","index":3,)"), std::string::npos) << list;

    // Not following: slides shown meanwhile leave no line; following again
    // asks for the current one.
    part.QueueFollow(false);
    part.QueueFollow(true);
    ASSERT_TRUE(show.nextWith("current", 10000));
    ASSERT_TRUE(lumo::test::WaitUntil([&] { return told.shown().size() == 3; }, 10s));
    part.QueueFollow(false);
    ASSERT_TRUE(lumo::test::WaitUntil([] { return !PptBindEvent::Instance().IsFollowing(); }, 10s));
    lumo::test::LogCapture log;
    show.tell("slide 4 0 1 lesson.pptx");
    ASSERT_TRUE(lumo::test::WaitUntil([&] { return log.contains("ppt msg dropped: not following"); }, 10s));
    part.QueryCurrentNow();  // message 2025 follows again at once
    ASSERT_TRUE(show.nextWith("current", 10000));
    ASSERT_TRUE(show.nextWith("save 4 0 1 ", 10000));
    ASSERT_TRUE(lumo::test::WaitUntil([&] { return told.shown().size() == 4; }, 10s));
    const std::string lines = List();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 4) << lines;

    part.Stop();
    EXPECT_TRUE(show.nextWith("gone", 10000));
}

}  // namespace
