// The slide-show control and the service's binding to it, against the
// presentation application's stand-in (slideshow_peer) on a Unix socket:
// slide reports become pictures in the course's vad folder and PPT events;
// the registration of the presentation application in the registry store.
#include <Poco/Delegate.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <future>
#include <iterator>
#include <mutex>
#include <opencv2/imgcodecs.hpp>
#include <regex>
#include <thread>

#include "platform/Registry.h"
#include "service/core/paths/DataPaths.h"
#include "service/devices/PptBindEvent.h"
#include "service/devices/PptRegEdit.h"
#include "service/devices/Slidewire.h"
#include "service/devices/VadFolder.h"
#include "service/events/EventHub.h"
#include "tests/peers/SocketPeerProcess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestFolders.h"
#include "tests/support/WaitUntil.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

TEST(SlideImageName, IsTheLocalTimeToTheMillisecond) {
    lumo::test::ScopedEnv utc("TZ", "UTC");
    tzset();
    struct Case {
        std::time_t seconds;
        int milliseconds;
        const char* name;
    };
    for (const Case& c : {Case{1709456707, 42, "20240303090507042.png"}, Case{1798761599, 999, "20261231235959999.png"},
                          Case{946684800, 0, "20000101000000000.png"}}) {
        EXPECT_EQ(SlideImageName(c.seconds, c.milliseconds), c.name);
    }
    EXPECT_TRUE(std::regex_match(SlideImageName(), std::regex("[0-9]{17}\\.png")));
    unsetenv("TZ");
    tzset();
}

// What the binding raised, as the main window would read it during the event.
struct Raised {
    std::string path;
    PptNotice notice;
    std::string fullName;
};

class SlideShowBinding : public ::testing::Test {
protected:
    void SetUp() override {
        SetDataRootPath((lumo::test::TestRoot() / "lessons").string());
        PrepareVadFolder();
        PptBindEvent::Instance().SetCaptureSettings([this] {
            std::lock_guard<std::mutex> guard(_mutex);
            return settings;
        });
        EventHub::Instance()->PptEvent() += Poco::delegate(this, &SlideShowBinding::OnPptEvent);
    }
    void TearDown() override {
        EventHub::Instance()->PptEvent() -= Poco::delegate(this, &SlideShowBinding::OnPptEvent);
        PptBindEvent::Instance().UnInit();
        PptBindEvent::Instance().SetCaptureSettings({});
    }

    void OnPptEvent(const void*, PptEventArgs& args) {
        Raised raised{args.GetImagePath(), ReadPptNotice(args.GetNotice()), {}};
        char name[kSlideFullNameSize] = {};
        PptControlGetFullName(name);
        raised.fullName = name;
        std::lock_guard<std::mutex> guard(_mutex);
        _raised.push_back(raised);
        _cv.notify_all();
    }
    // The next event within the time.
    std::optional<Raised> NextEvent(std::chrono::milliseconds limit = 10s) {
        std::unique_lock<std::mutex> lock(_mutex);
        if (!_cv.wait_for(lock, limit, [this] { return !_raised.empty(); })) return std::nullopt;
        Raised raised = _raised.front();
        _raised.pop_front();
        return raised;
    }
    void Set(PptBindEvent::CaptureSettings changed) {
        std::lock_guard<std::mutex> guard(_mutex);
        settings = changed;
    }
    // The binding runs and follows, connected to the show.
    void Follow() {
        ASSERT_TRUE(PptBindEvent::Instance().Init());
        ASSERT_TRUE(show.nextWith("connected", 10000));
        PptBindEvent::Instance().QueryCurrentPpt(true);
        ASSERT_TRUE(show.nextWith("current", 10000));
        ASSERT_TRUE(NextEvent()) << "the answer to the question";
    }

    lumo::test::SlideShowPeer show;
    PptBindEvent::CaptureSettings settings;  // guarded by _mutex

private:
    std::mutex _mutex;
    std::condition_variable _cv;
    std::deque<Raised> _raised;  // guarded by _mutex
};

TEST_F(SlideShowBinding, ASlideOnShowBecomesItsPictureAndAnEvent) {
    show.tell("slide 3 1 1 /home/t/课程 lesson.pptx");
    ASSERT_NO_FATAL_FAILURE(Follow());

    show.tell("slide 4 2 1 /home/t/课程 lesson.pptx");
    const auto raised = NextEvent();
    ASSERT_TRUE(raised);
    EXPECT_EQ(fs::path(raised->path).parent_path(), fs::path(GetCourseVadDir()));
    EXPECT_TRUE(std::regex_match(fs::path(raised->path).filename().string(), std::regex("[0-9]{17}\\.png")));
    EXPECT_TRUE(raised->notice.onShow);
    EXPECT_EQ(raised->notice.index, 4);
    EXPECT_EQ(raised->notice.anime, 2);
    EXPECT_EQ(raised->fullName, "/home/t/课程 lesson.pptx");
    EXPECT_TRUE(show.nextWith("save 4 2 1 " + raised->path, 5000));
    const cv::Mat picture = cv::imread(raised->path);
    EXPECT_EQ(picture.cols, 320);
    EXPECT_EQ(picture.rows, 180);
}

TEST_F(SlideShowBinding, AReportWithoutASlideOnShowRaisesTheEventWithoutAPicture) {
    ASSERT_NO_FATAL_FAILURE(Follow());
    show.tell("slide 5 0 0 lesson.pptx");
    const auto raised = NextEvent();
    ASSERT_TRUE(raised);
    EXPECT_FALSE(raised->notice.onShow);
    EXPECT_FALSE(fs::exists(raised->path));
    show.tell("none");
    const auto none = NextEvent();
    ASSERT_TRUE(none);
    EXPECT_EQ(none->notice.slide, nullptr);
    EXPECT_EQ(none->notice.index, 0);
}

TEST_F(SlideShowBinding, ReducedPicturesWhenTheServerAsksForThem) {
    Set({false, true, false});
    ASSERT_NO_FATAL_FAILURE(Follow());
    show.tell("slide 6 0 1 lesson.pptx");
    const auto raised = NextEvent();
    ASSERT_TRUE(raised);
    ASSERT_TRUE(show.nextWith("save 6 0 2 ", 5000));
    EXPECT_EQ(cv::imread(raised->path).cols, 160);
}

// Each case sets up a condition under which a slide report is dropped
// (with its log line); a slide reported after the condition is lifted is
// the next event.
TEST_F(SlideShowBinding, ReportsAreDroppedWhileNotWanted) {
    ASSERT_NO_FATAL_FAILURE(Follow());
    lumo::test::LogCapture log;
    struct Case {
        std::function<void()> drop;
        std::function<void()> lift;
        std::string line;  // what the log says of the dropped report
        bool slideReported = true;
    };
    const std::vector<Case> cases{
        {[this] {
             Set({true, false, false});
         },
         [this] { Set({}); }, "ppt msg dropped: no slide pictures"},
        {[this] {
             Set({false, false, true});
         },
         [this] { Set({}); }, "ppt msg dropped: slide pictures paused"},
        {[] { PptBindEvent::Instance().QueryCurrentPpt(false); },
         [this] {
             // Following again asks for the current state: the slide dropped before.
             PptBindEvent::Instance().QueryCurrentPpt(true);
             const auto answer = NextEvent();
             ASSERT_TRUE(answer);
             EXPECT_EQ(answer->notice.index, 7);
         },
         "ppt msg dropped: not following"},
        {[] { fs::rename(GetCourseVadDir(), GetCourseVadDir() + ".away"); },
         [] { fs::rename(GetCourseVadDir() + ".away", GetCourseVadDir()); }, "PPT Path not exist:" + GetCourseVadDir()},
        {[this] { show.tell("raw slide seven 1 1 x"); }, [] {},
         "slide show: a state that cannot be read dropped: slide seven 1 1 x", false},
    };
    for (const Case& c : cases) {
        c.drop();
        if (c.slideReported) show.tell("slide 7 0 1 dropped.pptx");
        ASSERT_TRUE(lumo::test::WaitUntil([&] { return log.contains(c.line); }, 10s)) << c.line << "\n" << log.text();
        ASSERT_NO_FATAL_FAILURE(c.lift());
        show.tell("slide 8 0 1 kept.pptx");
        const auto raised = NextEvent();
        ASSERT_TRUE(raised) << c.line;
        EXPECT_EQ(raised->fullName, "kept.pptx") << c.line;
        EXPECT_EQ(raised->notice.index, 8) << c.line;
        EXPECT_TRUE(show.nextWith("save 8 0 1 ", 5000)) << c.line;
    }
}

TEST_F(SlideShowBinding, AQuestionBeforeTheControlRunsIsOnlyKept) {
    PptBindEvent::Instance().QueryCurrentPpt(true);
    EXPECT_TRUE(PptBindEvent::Instance().IsFollowing());
    EXPECT_FALSE(PptBindEvent::Instance().IsInitialised());
    // Init clears the flag; the control asks nothing until told to follow.
    ASSERT_TRUE(PptBindEvent::Instance().Init());
    ASSERT_TRUE(show.nextWith("connected", 10000));
    EXPECT_FALSE(PptBindEvent::Instance().IsFollowing());
    PptBindEvent::Instance().QueryCurrentPpt(true);
    const auto line = show.nextWith("", 10000);
    EXPECT_EQ(line, std::optional<std::string>("current"));
}

TEST_F(SlideShowBinding, AFailedPictureStillRaisesTheEventAndLongNamesAreCut) {
    ASSERT_NO_FATAL_FAILURE(Follow());
    show.tell("savefail");
    show.tell("slide 9 0 1 lesson.pptx");
    const auto raised = NextEvent();
    ASSERT_TRUE(raised);
    EXPECT_FALSE(fs::exists(raised->path));

    // The full name is cut to the buffer without splitting a character.
    std::string longName;
    for (int i = 0; i < 100; ++i) longName += "课";
    show.tell("slide 10 0 1 " + longName);
    const auto named = NextEvent();
    ASSERT_TRUE(named);
    EXPECT_EQ(named->fullName, longName.substr(0, 252));
}

// The threads of this process.
std::size_t ThreadCount() {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator()));
}

// The control stopped from its own listener, as a listener that gives up
// following does: however it is started again, one reader stays, on one
// connection to the application.
struct ListenerStop {
    static inline std::atomic<int> heard{0};
    static inline std::atomic<bool> restartHere{false};
    static inline std::atomic<bool> stopped{false};
    static inline std::atomic<bool> release{false};

    static void Listener(const unsigned char*) {
        if (heard++ != 0) return;
        PptControlUnInit();
        stopped = true;
        if (restartHere) {
            PptControlInit();
            return;
        }
        // The test starts it again from its own thread while this listener runs.
        lumo::test::WaitUntil([] { return release.load(); }, 30s);
    }
};

TEST(SlideShowControl, StoppedFromItsListenerAndStartedAgainItReadsOnOneConnection) {
    for (const bool restartHere : {true, false}) {
        SCOPED_TRACE(restartHere ? "started again by the listener" : "started again by another thread");
        lumo::test::SlideShowPeer show;
        ListenerStop::heard = 0;
        ListenerStop::restartHere = restartHere;
        ListenerStop::stopped = false;
        ListenerStop::release = false;
        const std::size_t threads = ThreadCount();
        ASSERT_TRUE(PptControlInit());
        RegisterMessageListener(&ListenerStop::Listener);
        ASSERT_TRUE(show.nextWith("connected", 10000));
        show.tell("slide 1 0 1 a.pptx");
        ASSERT_TRUE(lumo::test::WaitUntil([] { return ListenerStop::stopped.load(); }, 10s));
        if (!restartHere) {
            auto started = std::async(std::launch::async, [] { return PptControlInit(); });
            std::this_thread::sleep_for(200ms);
            ListenerStop::release = true;
            EXPECT_TRUE(started.get());
        }
        // The stop closed the connection and the start made a new one, in
        // whichever order the application hears of them.
        int gone = 0, connected = 0;
        while (gone == 0 || connected == 0) {
            const auto line = show.nextWith("", 10000);
            if (!line) break;
            gone += *line == "gone";
            connected += *line == "connected";
        }
        EXPECT_EQ(gone, 1);
        EXPECT_EQ(connected, 1);
        EXPECT_FALSE(show.nextWith("connected", 2000)) << "a second reader connected beside it";
        EXPECT_TRUE(lumo::test::WaitUntil([&] { return ThreadCount() == threads + 1; }, 10s))
            << ThreadCount() - threads << " readers";
        RegisterMessageListener(&ListenerStop::Listener);
        show.tell("slide 2 0 1 a.pptx");
        EXPECT_TRUE(lumo::test::WaitUntil([] { return ListenerStop::heard.load() == 2; }, 10s));
        std::this_thread::sleep_for(300ms);
        EXPECT_EQ(ListenerStop::heard.load(), 2) << "the slide was heard once";
        PptControlUnInit();
        EXPECT_TRUE(show.nextWith("gone", 10000));
        EXPECT_EQ(ThreadCount(), threads) << "a reader outlived the stop";
    }
}

TEST(PptRegEdit, ChecksAndRepairsTheRegistration) {
    platform::Registry classes(platform::RegistryRoot::ClassesRoot);
    const std::string appKey = std::string("AppID\\") + PptRegEdit::kAppId;
    const std::string class64 = std::string("CLSID\\") + PptRegEdit::kClsid;
    const std::string class32 = std::string("WOW6432Node\\CLSID\\") + PptRegEdit::kClsid;

    // Nothing registered: keys missing, and without their parents the setters cannot write.
    lumo::test::LogCapture log;
    EXPECT_EQ(PptRegEdit::IsInteractiveUser(), 2);
    EXPECT_EQ(PptRegEdit::IsRegClsid32(), 2);
    EXPECT_EQ(PptRegEdit::IsRegClsid64(), 2);
    EXPECT_EQ(PptRegEdit::SetInteractiveUser(), 2);
    EXPECT_EQ(PptRegEdit::SetRegClsid32(), 2);
    EXPECT_EQ(PptRegEdit::SetRegClsid64(), 2);
    EXPECT_TRUE(log.contains("PptRegEdit::cannot found reg AppID")) << log.text();
    EXPECT_TRUE(log.contains("PptRegEdit::cannot found reg PptAppClsid32")) << log.text();

    struct Case {
        const char* name;
        std::function<void()> arrange;
        int (*check)();
        int (*set)();
        int before;
    };
    const std::vector<Case> cases{
        {"RunAs: key without value", [&] { classes.createKey(appKey); }, &PptRegEdit::IsInteractiveUser,
         &PptRegEdit::SetInteractiveUser, 3},
        {"RunAs: another account", [&] { classes.setText(appKey, "RunAs", "Administrator"); },
         &PptRegEdit::IsInteractiveUser, &PptRegEdit::SetInteractiveUser, 4},
        {"RunAs: a number", [&] { classes.setDword(appKey, "RunAs", 1); }, &PptRegEdit::IsInteractiveUser,
         &PptRegEdit::SetInteractiveUser, 4},
        {"32-bit class: parent only", [&] { classes.createKey("WOW6432Node\\CLSID"); }, &PptRegEdit::IsRegClsid32,
         &PptRegEdit::SetRegClsid32, 2},
        {"64-bit class: other application", [&] { classes.setText(class64, "AppID", "{0}"); },
         &PptRegEdit::IsRegClsid64, &PptRegEdit::SetRegClsid64, 4},
    };
    for (const Case& c : cases) {
        c.arrange();
        EXPECT_EQ(c.check(), c.before) << c.name;
        EXPECT_EQ(c.set(), 1) << c.name;
        EXPECT_EQ(c.check(), 1) << c.name;
    }
    EXPECT_EQ(classes.text(appKey, "RunAs"), std::optional<std::string>("Interactive User"));
    EXPECT_EQ(classes.text(class32, "AppID"), std::optional<std::string>(PptRegEdit::kAppId));
    EXPECT_EQ(classes.text(class64, "AppID"), std::optional<std::string>(PptRegEdit::kAppId));
    EXPECT_TRUE(log.contains("PptRegEdit::RunAs value = Administrator")) << log.text();
}

TEST(PptRegEdit, RepairSetsOnlyWhatIsNotAsRequired) {
    platform::Registry classes(platform::RegistryRoot::ClassesRoot);
    const std::string appKey = std::string("AppID\\") + PptRegEdit::kAppId;
    classes.setText(appKey, "RunAs", "Interactive User");
    classes.setText(appKey, "Note", "kept");
    classes.createKey("CLSID");
    classes.createKey("WOW6432Node\\CLSID");
    PptRegEdit::Repair();
    EXPECT_EQ(PptRegEdit::IsInteractiveUser(), 1);
    EXPECT_EQ(PptRegEdit::IsRegClsid32(), 1);
    EXPECT_EQ(PptRegEdit::IsRegClsid64(), 1);
    EXPECT_EQ(classes.text(appKey, "Note"), std::optional<std::string>("kept"));
}

}  // namespace
