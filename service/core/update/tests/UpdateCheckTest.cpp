// The update question against the update-check library's stand-in in a
// program folder of the test's own, the update event it raises, the daily
// window of the silent updater, and the silent updater's start against a
// web service on loopback.
#include <Poco/Delegate.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <vector>

#include "common/app/tests/ProgramFolder.h"
#include "common/runtime/ThreadBase.h"
#include "service/core/update/UpdateCheck.h"
#include "service/core/update/UpdateRunnables.h"
#include "service/events/EventHub.h"
#include "tests/peers/HttpPeer.h"
#include "tests/support/LogCapture.h"
#include "tests/support/WaitUntil.h"

namespace fs = std::filesystem;
using lumo::test::BinDir;
using lumo::test::HttpPeer;
using lumo::test::LogCapture;
using lumo::test::ProgramFolder;
using lumo::test::WaitUntil;
using namespace std::chrono_literals;

namespace {

// The program folder with the library's stand-in in "update/".
class UpdateFolder : public ProgramFolder {
public:
    UpdateFolder() {
        fs::create_directories(file("update"));
        fs::copy_file(BinDir() / "update" / "libyxo.so", file("update/libyxo.so"),
                      fs::copy_options::overwrite_existing);
    }
    void Answer(const std::string& text) const { write("update/yxo.json", text); }
    std::size_t Calls() const {
        std::ifstream in(file("update/yxo.calls"));
        std::size_t n = 0;
        for (std::string line; std::getline(in, line);) ++n;
        return n;
    }
};

struct Raised {
    bool hasUpdate;
    bool enforce;
    int kind;
    bool operator==(const Raised& other) const {
        return hasUpdate == other.hasUpdate && enforce == other.enforce && kind == other.kind;
    }
};

// The update events raised while it lives.
class EventRecorder {
public:
    EventRecorder() { EventHub::Instance()->UpdateEvent() += Poco::delegate(this, &EventRecorder::On); }
    ~EventRecorder() { EventHub::Instance()->UpdateEvent() -= Poco::delegate(this, &EventRecorder::On); }
    std::vector<Raised> Events() const {
        std::lock_guard lock(_mutex);
        return _events;
    }

private:
    void On(const void*, UpdateEventArgs& args) {
        std::lock_guard lock(_mutex);
        _events.push_back({args.HasUpdate(), args.Enforce(), args.GetRequester()});
    }
    mutable std::mutex _mutex;
    std::vector<Raised> _events;
};

TEST(UpdateCheck, TheLibraryAnswerBecomesTheUpdateEvent) {
    struct Case {
        const char* answer;  // null: no answer file, the library fails
        std::optional<Raised> raised;
    };
    const Case cases[] = {
        {R"({"hasUpdate":true,"enforce":false,"version":"x"})", Raised{true, false, 1}},
        {R"({"hasUpdate":true,"enforce":true})", Raised{true, true, 1}},
        {R"({"hasUpdate":0,"enforce":"true"})", Raised{false, true, 1}},
        {R"({"hasUpdate":true})", std::nullopt},
        {"not json", std::nullopt},
        {"[true]", std::nullopt},
        {nullptr, Raised{false, false, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer ? c.answer : "(no answer)");
        UpdateFolder folder;
        fs::remove(folder.file("update/yxo.json"));
        if (c.answer) folder.Answer(c.answer);
        EventRecorder recorder;
        int finished = 0;
        {
            ThreadBase thread(new CheckUpdateRunnable(1, [&] { ++finished; }));
            thread.Start();
            thread.join();
        }
        EXPECT_EQ(finished, 1);
        const auto events = recorder.Events();
        if (c.raised) {
            ASSERT_EQ(events.size(), 1u);
            EXPECT_EQ(events.front(), *c.raised);
        } else {
            EXPECT_TRUE(events.empty());
        }
    }
}

TEST(UpdateCheck, AMissingLibraryOrFunctionIsLoggedAndFails) {
    ProgramFolder folder;
    fs::remove_all(folder.file("update"));
    std::vector<char> buffer(kUpdateInfoSize, '\0');
    {
        LogCapture log;
        EXPECT_EQ(QueryUpdateInfo(buffer.data()), -1);
        EXPECT_TRUE(log.contains("Load yxo.dll error !")) << log.text();
    }
    // A library without the function: any other shared library will do.
    fs::create_directories(folder.file("update"));
    fs::copy_file(BinDir() / "libZelkcli.so", folder.file("update/libyxo.so"));
    LogCapture log;
    EXPECT_EQ(QueryUpdateInfo(buffer.data()), -1);
    EXPECT_TRUE(log.contains("YXOCheckUpdateInfo function load error !")) << log.text();
}

TEST(UpdateCheck, TheLibraryIsTakenFromTheProgramFolderNotTheCurrentOne) {
    UpdateFolder folder;
    folder.Answer(R"({"hasUpdate":true,"enforce":false})");
    const fs::path elsewhere = folder.path().parent_path() / "cwd";
    fs::create_directories(elsewhere / "update");
    const fs::path before = fs::current_path();
    fs::current_path(elsewhere);
    std::vector<char> buffer(kUpdateInfoSize, '\0');
    const int result = QueryUpdateInfo(buffer.data());
    fs::current_path(before);
    EXPECT_EQ(result, 0);
    EXPECT_STREQ(buffer.data(), R"({"hasUpdate":true,"enforce":false})");
    EXPECT_EQ(folder.Calls(), 1u);
}

TEST(UpdateCheck, AnAnswerFillingTheBufferStaysOneText) {
    UpdateFolder folder;
    folder.Answer(std::string(20000, 'x'));
    std::vector<char> buffer(kUpdateInfoSize, '\0');
    EXPECT_EQ(QueryUpdateInfo(buffer.data()), 0);
    EXPECT_EQ(std::string(buffer.data()).size(), kUpdateInfoSize - 1);
}

TEST(UpdateWindow, MinutesInsideTheDailyWindow) {
    struct Case {
        const char* start;
        const char* end;
        const char* now;
        bool inside;
    };
    const Case cases[] = {
        {"22:00", "06:00", "23:30", true},  {"22:00", "06:00", "05:59", true},  {"22:00", "06:00", "06:00", true},
        {"22:00", "06:00", "06:01", false}, {"22:00", "06:00", "21:59", false}, {"08:00", "08:00", "00:00", true},
        {"08:00", "08:00", "13:47", true},  {"09:30", "18:00", "09:30", true},  {"09:30", "18:00", "18:00", true},
        {"09:30", "18:00", "18:01", false}, {"09:30", "18:00", "09:29", false}, {"ab:cd", "18:00", "00:00", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + "-" + c.end + " at " + c.now);
        EXPECT_EQ(InUpdateWindow(MinutesOfDay(c.start), MinutesOfDay(c.end), MinutesOfDay(c.now)), c.inside);
    }
    EXPECT_THROW(MinutesOfDay("9"), std::out_of_range);
}

HttpPeer::Handler TimeWindow(const std::string& body, int status = 200) {
    return [body, status](auto&, HttpPeer::Response& response, auto&, int) {
        response.setStatus(static_cast<Poco::Net::HTTPResponse::HTTPStatus>(status));
        response.setContentLength(static_cast<std::streamsize>(body.size()));
        response.send() << body;
    };
}

// The silent updater's recorded starts (argv_peer under its name).
class SilentUpdaterFolder : public UpdateFolder {
public:
    SilentUpdaterFolder() {
        write("Velmaro.json", R"({"UPLOAD_CONFIG":{"ApiBaseUrl":")" + peer.url("/api/") + R"("}})");
        fs::copy_file(BinDir() / "argv_peer", file("update/LUMO_REVLOUNUI_UPDATE_1"),
                      fs::copy_options::overwrite_existing);
    }
    bool Started() const { return fs::exists(file("update/LUMO_REVLOUNUI_UPDATE_1.argv")); }

    HttpPeer peer;
};

TEST(SilentUpdate, InsideTheWindowAnAnnouncedUpdateStartsTheSilentUpdater) {
    SilentUpdaterFolder folder;
    folder.peer.route("/api/weikeUpdateTime.action", TimeWindow("startTime=00:00,endTime=00:00"));
    folder.Answer(R"({"hasUpdate":true})");
    ThreadBase thread(new SilenceUpdateRunnable(20));
    thread.Start();
    EXPECT_TRUE(WaitUntil([&] { return folder.Started(); }, 30s));
}

TEST(SilentUpdate, NothingStartsOutsideTheWindowOrWithoutAnUpdate) {
    struct Case {
        std::string window;
        int status;
        const char* answer;
        const char* logged;  // a line the pass writes, or null
    };
    const Case cases[] = {
        {"startTime=00:00,endTime=00:00", 200, R"({"hasUpdate":false})", nullptr},
        {"startTime=00:00,endTime=00:00", 200, R"({"enforce":true})", nullptr},
        {"startTime=00:00", 200, R"({"hasUpdate":true})", nullptr},
        {"startTime=00:00,endTime=00:00", 503, R"({"hasUpdate":true})", "SilenceUpdateRunnable::"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window + " " + c.answer);
        SilentUpdaterFolder folder;
        fs::remove(folder.file("update/yxo.calls"));
        fs::remove(folder.file("update/LUMO_REVLOUNUI_UPDATE_1.argv"));
        folder.peer.route("/api/weikeUpdateTime.action", TimeWindow(c.window, c.status));
        folder.Answer(c.answer);
        LogCapture log;
        ThreadBase thread(new SilenceUpdateRunnable(20));
        thread.Start();
        // Two passes asked the web service: the first pass is over.
        ASSERT_TRUE(WaitUntil([&] { return folder.peer.requestsTo("/api/weikeUpdateTime.action").size() >= 2; }, 30s));
        thread.StopRunnable();
        thread.join();
        EXPECT_FALSE(folder.Started());
        if (c.logged) {
            EXPECT_TRUE(log.contains(c.logged)) << log.text();
        }
    }
}

TEST(SilentUpdate, AStopEndsTheWaitAtOnce) {
    ThreadBase thread(new SilenceUpdateRunnable());
    thread.Start();
    thread.StopRunnable();
    EXPECT_TRUE(thread.tryJoin(30000));
}

}  // namespace
