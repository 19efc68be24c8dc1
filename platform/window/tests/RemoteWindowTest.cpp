// Windows of two processes: this test process and window_peer children.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include "platform/Module.h"
#include "platform/UserFolders.h"
#include "platform/window/MouseEvents.h"
#include "platform/window/PositionChange.h"
#include "platform/window/Window.h"
#include "platform/window/WindowDirectory.h"
#include "platform/window/tests/TestWindows.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolders.h"
#include "tests/support/WaitUntil.h"

namespace {

// A forked child has none of its parent's threads, so what they hold only on
// their stacks looks lost to the leak checker when the child ends.
bool g_forkedChild = false;

}  // namespace

// Seen by the sanitizer's run-time library, outside this program's hidden
// symbols.
extern "C" __attribute__((visibility("default"))) int __lsan_is_turned_off() { return g_forkedChild ? 1 : 0; }

namespace {

using namespace std::chrono_literals;
using lumo::test::BinDir;
using lumo::test::ChildProcess;
using lumo::test::FnWindow;
using platform::LResult;
using platform::SendStatus;
using platform::Window;

// The recorder host's window: class "RecordHost", title "Scrivo".
struct RecorderPeer : ChildProcess {
    platform::WindowHandle handle = 0;
    RecorderPeer() : ChildProcess(BinDir() / "window_peer", {"--class", "RecordHost", "--title", "Scrivo"}) {
        const std::string ready = readLine();
        EXPECT_EQ(ready.rfind("ready ", 0), 0u) << ready;
        handle = std::stoull(ready.substr(6), nullptr, 16);
        // Its modal run shows the window after it is ready: shown, it has its
        // place in the z-order before the test makes windows above it.
        EXPECT_TRUE(lumo::test::WaitUntil(
            [&] {
                platform::WindowPlacement placement;
                return Window::placementOf(handle, placement) == SendStatus::Ok && placement.visible;
            },
            30s));
    }
};

TEST(RemoteWindow, FoundByTitleAndClassAndAnswersCopyData) {
    RecorderPeer a;
    const auto found = Window::findByTitle("Scrivo");
    ASSERT_EQ(found, a.handle);
    EXPECT_EQ(platform::OwnerOf(found), a.pid());
    EXPECT_EQ(Window::findByClass("RecordHost"), found);
    EXPECT_EQ(Window::find("RecordHost", "Scrivo"), found);
    EXPECT_TRUE(Window::isWindow(found));

    const std::string command = "{\"command\":4}";
    const auto result = Window::sendCopyData(found, 0, 0, command + '\0');
    EXPECT_EQ(result.status, SendStatus::Ok);
    EXPECT_EQ(result.result, static_cast<LResult>(command.size()));
    EXPECT_EQ(a.readLine(), "copydata 0 {\"command\":4}");

    // A second message goes over the connection kept from the first.
    EXPECT_EQ(Window::sendCopyData(found, 0, 9, "{\"command\":7}").result, 13);
    EXPECT_EQ(a.readLine(), "copydata 9 {\"command\":7}");
}

TEST(RemoteWindow, SendReturnsTimedOutWhenTheHandlerSleepsPastIt) {
    RecorderPeer a;
    const auto late = Window::sendCopyData(a.handle, 0, 0, "sleep:4000", 200);
    EXPECT_EQ(late.status, SendStatus::TimedOut);
    // The sender did not wait for the handler: that is still busy.
    std::string json;
    EXPECT_EQ(Window::dumpOf(a.handle, json, 100), SendStatus::TimedOut);
    // Once the handler is free again the window answers as before.
    const auto next = Window::sendCopyData(a.handle, 0, 0, "{\"command\":7}", 10000);
    EXPECT_EQ(next.status, SendStatus::Ok);
    EXPECT_EQ(next.result, 13);
}

TEST(RemoteWindow, PostedCloseEndsTheLoop) {
    RecorderPeer a;
    ASSERT_TRUE(Window::postMessage(Window::findByTitle("Scrivo"), platform::WM_CLOSE));
    EXPECT_EQ(a.readLine(), "closed");
    EXPECT_EQ(a.wait(10000).value_or(-1), 0);
    EXPECT_EQ(Window::findByTitle("Scrivo"), 0u);
}

TEST(RemoteWindow, PostedMessagesArriveInOrder) {
    RecorderPeer a;
    constexpr int kCount = 2000;
    for (int i = 0; i < kCount; ++i) {
        ASSERT_TRUE(Window::postMessage(a.handle, platform::WM_USER + 5, 0, i));
    }
    ASSERT_TRUE(Window::postMessage(a.handle, platform::WM_USER + 6));
    EXPECT_EQ(a.readLine(), "sequence " + std::to_string(kCount));
}

TEST(RemoteWindow, ThreadBlockedInASendAnswersASendToItsOwnWindow) {
    RecorderPeer b;
    FnWindow mine;
    mine.onMessage = [](platform::MessageId id, platform::WParam, platform::LParam l) -> std::optional<LResult> {
        if (id == platform::WM_USER + 2) return l * 10;
        return std::nullopt;
    };
    mine.create("Velmaro", "Lumora");
    // The peer's handler sends back to `mine` while this thread waits for it.
    const auto result = Window::sendMessage(b.handle, platform::WM_USER + 1, mine.handle(), 4, 10000);
    EXPECT_EQ(result.status, SendStatus::Ok);
    EXPECT_EQ(result.result, 41);
    mine.destroy();
}

TEST(RemoteWindow, WindowOfAKilledProcessIsNotFound) {
    RecorderPeer a;
    ASSERT_EQ(Window::findByTitle("Scrivo"), a.handle);
    EXPECT_EQ(Window::sendCopyData(a.handle, 0, 0, "x").status, SendStatus::Ok);  // keeps a connection
    a.kill();

    EXPECT_EQ(Window::findByTitle("Scrivo"), 0u);
    EXPECT_FALSE(Window::isWindow(a.handle));
    EXPECT_EQ(Window::sendCopyData(a.handle, 0, 0, "x").status, SendStatus::NoWindow);
    EXPECT_FALSE(Window::postMessage(a.handle, platform::WM_CLOSE));
    const auto folder = platform::UserFolders::Runtime() / "windows";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        ADD_FAILURE() << "left behind: " << entry.path();
    }
}

// A crash handler's forked child commands the recorder host: it reaches
// windows with none of the parent's threads and leaves the parent's
// windows alone when it ends.
TEST(RemoteWindow, ForkedChildReachesWindowsAndLeavesTheParentsAlone) {
    RecorderPeer host;
    FnWindow mine;
    mine.create("Velmaro", "Lumora");
    ASSERT_EQ(Window::sendCopyData(host.handle, 0, 0, "warm").result, 4);  // this thread keeps a connection
    ASSERT_EQ(host.readLine(), "copydata 0 warm");

    const pid_t child = fork();
    if (child == 0) {
        g_forkedChild = true;
        const bool seesParent = Window::findByClass("Velmaro") == mine.handle();
        const auto stop = Window::sendCopyData(Window::findByTitle("Scrivo"), mine.handle(), 0, "{\"command\":3}");
        std::exit(seesParent && stop.ok() && stop.result == 13 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(host.readLine(), "copydata 0 {\"command\":3}");

    EXPECT_TRUE(platform::WindowDirectory::alive(mine.handle())) << "the child's end withdrew nothing";
    EXPECT_EQ(Window::sendCopyData(host.handle, 0, 0, "after").result, 5) << "the parent's connection is intact";
    mine.destroy();
}

TEST(RemoteWindow, SocketsAndEntriesAreTheUsersOnly) {
    FnWindow mine;
    mine.create("Velmaro", "Lumora");
    const auto folder = platform::UserFolders::Runtime() / "windows";
    struct stat st {};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    int sockets = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        ASSERT_EQ(stat(entry.path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << entry.path();
        sockets += S_ISSOCK(st.st_mode) ? 1 : 0;
    }
    EXPECT_EQ(sockets, 1);
    mine.destroy();
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

// Another process reads a window's dump, placement and place in the
// z-order; a plain window has no control to click.
TEST(RemoteWindow, DumpPlacementAndZOrderOfAnotherProcess) {
    RecorderPeer peer;
    FnWindow mine;
    mine.create("Velmaro", "Lumora");

    std::string json;
    ASSERT_EQ(Window::dumpOf(peer.handle, json), SendStatus::Ok);
    EXPECT_EQ(json, R"({"window":{"class":"RecordHost","height":0,"timers":{},"title":"Scrivo","topmost":false,)"
                    R"("visible":true,"width":0,"x":0,"y":0}})");
    bool clicked = true;
    EXPECT_EQ(Window::clickOn(peer.handle, "start", clicked), SendStatus::Ok);
    EXPECT_FALSE(clicked);

    platform::WindowPlacement theirs, own;
    ASSERT_EQ(Window::placementOf(peer.handle, theirs), SendStatus::Ok);
    ASSERT_EQ(Window::placementOf(mine.handle(), own), SendStatus::Ok);
    EXPECT_TRUE(theirs.visible) << "the modal run shows it";
    EXPECT_TRUE(own.above(theirs)) << "made later";
    EXPECT_EQ(Window::zOrder(), (std::vector<platform::WindowHandle>{mine.handle(), peer.handle}));
    mine.destroy();

    // A dump waits for the window's thread like a send, with its time-out;
    // the placement is answered while that thread is still busy.
    std::atomic<bool> busyDone{false};
    std::thread busy([&] {
        Window::sendCopyData(peer.handle, 0, 0, "sleep:4000", 20000);
        busyDone = true;
    });
    EXPECT_EQ(peer.readLine(), "copydata 0 sleep:4000");
    EXPECT_EQ(Window::dumpOf(peer.handle, json, 200), SendStatus::TimedOut);
    ASSERT_EQ(Window::placementOf(peer.handle, theirs, 3000), SendStatus::Ok);
    EXPECT_FALSE(busyDone) << "answered only once the busy thread was free";
    busy.join();
    peer.kill();
    EXPECT_EQ(Window::dumpOf(peer.handle, json), SendStatus::NoWindow);
}

// SetWindowPos and mouse buttons reach a window of another process: it is
// told of each change on its own thread and takes the click at its point.
TEST(RemoteWindow, AnotherProcessesWindowIsMovedRestackedAndClicked) {
    RecorderPeer peer;
    FnWindow mine;
    mine.create("Velmaro", "Lumora");
    mine.setRect({0, 0, 300, 300});
    mine.show(true);
    mine.activate();

    using platform::PositionChange;
    using platform::ZOrderChange;
    ASSERT_EQ(Window::positionWindow(peer.handle, PositionChange{{50, 60, 200, 100}, true, true, ZOrderChange::Keep}),
              SendStatus::Ok);
    EXPECT_EQ(peer.readLine(), "moved 50,60,200,100 normal");
    EXPECT_EQ(platform::WindowFromPoint(60, 70), mine.handle()) << "made later, so above";
    // Only the size changes; the window goes into the topmost band.
    ASSERT_EQ(Window::positionWindow(peer.handle, PositionChange{{0, 0, 250, 120}, false, true, ZOrderChange::Topmost}),
              SendStatus::Ok);
    EXPECT_EQ(peer.readLine(), "moved 50,60,250,120 topmost");
    EXPECT_EQ(Window::zOrder().front(), peer.handle);
    EXPECT_EQ(platform::WindowFromPoint(60, 70), peer.handle);
    EXPECT_EQ(platform::WindowFromPoint(10, 10), mine.handle());
    EXPECT_EQ(platform::WindowFromPoint(1000, 1000), 0u);

    ASSERT_TRUE(platform::SendMouseButton(platform::MouseButtonEvent::LeftDown, 90, 100));
    ASSERT_TRUE(platform::SendMouseButton(platform::MouseButtonEvent::LeftUp, 91, 101));
    EXPECT_EQ(peer.readLine(), "click down 40,40");
    EXPECT_EQ(peer.readLine(), "click up 41,41");
    EXPECT_FALSE(platform::SendMouseButton(platform::MouseButtonEvent::LeftDown, 1000, 1000));

    // A move from another process passes the window's own WM_WINDOWPOSCHANGING
    // (the peer keeps its top edge on the screen).
    ASSERT_EQ(Window::positionWindow(peer.handle, PositionChange{{50, -40, 0, 0}, true, false, ZOrderChange::Keep}),
              SendStatus::Ok);
    EXPECT_EQ(peer.readLine(), "moved 50,0,250,120 topmost");
    ASSERT_EQ(Window::positionWindow(peer.handle, PositionChange{{50, 60, 0, 0}, true, false, ZOrderChange::Keep}),
              SendStatus::Ok);
    EXPECT_EQ(peer.readLine(), "moved 50,60,250,120 topmost");

    // A change that changes nothing is not told; the focus never moves.
    ASSERT_EQ(Window::positionWindow(peer.handle, PositionChange{{50, 60, 250, 120}, true, true, ZOrderChange::Keep}),
              SendStatus::Ok);
    Window::postMessage(peer.handle, platform::WM_USER + 6);
    EXPECT_EQ(peer.readLine(), "sequence 0");
    EXPECT_EQ(Window::foreground(), mine.handle());
    mine.destroy();
    peer.kill();
    EXPECT_EQ(Window::positionWindow(peer.handle, PositionChange{}), SendStatus::NoWindow);
}

// The foreground and the topmost band set on a window of another process,
// as SetForegroundWindow and SetWindowPos do, and on one of this process.
TEST(RemoteWindow, ForegroundAndTopmostOfAnotherProcessAreSetOnRequest) {
    RecorderPeer peer;
    FnWindow mine;
    mine.create("Velmaro", "Lumora");
    mine.show(true);
    mine.activate();
    ASSERT_EQ(Window::foreground(), mine.handle());

    ASSERT_EQ(Window::setForegroundOf(peer.handle), SendStatus::Ok);
    EXPECT_EQ(Window::foreground(), peer.handle);
    EXPECT_EQ(Window::zOrder().front(), peer.handle);

    platform::WindowPlacement theirs;
    ASSERT_EQ(Window::setTopmostOf(peer.handle, true), SendStatus::Ok);
    ASSERT_EQ(Window::placementOf(peer.handle, theirs), SendStatus::Ok);
    EXPECT_TRUE(theirs.topmost);
    // Raised later, an ordinary window still lies below a topmost one.
    mine.activate();
    EXPECT_EQ(Window::zOrder().front(), peer.handle);
    ASSERT_EQ(Window::setTopmostOf(peer.handle, false), SendStatus::Ok);
    ASSERT_EQ(Window::placementOf(peer.handle, theirs), SendStatus::Ok);
    EXPECT_FALSE(theirs.topmost);

    ASSERT_EQ(Window::setForegroundOf(mine.handle()), SendStatus::Ok);
    EXPECT_EQ(Window::foreground(), mine.handle());
    mine.destroy();
    peer.kill();
    EXPECT_EQ(Window::setForegroundOf(peer.handle), SendStatus::NoWindow);
    EXPECT_EQ(Window::setTopmostOf(0, true), SendStatus::NoWindow);
}

// A number from another process never passes for a pointer: objects come
// with a post's payload or a send of this process only.
TEST(RemoteWindow, ObjectsComeOnlyWithTheMessagesOfThisProcess) {
    std::vector<std::string> seen;
    std::promise<void> done;
    lumo::test::LoopThread* loop = nullptr;
    lumo::test::LoopThread ui(
        [&](platform::MessageId id, platform::WParam, platform::LParam) -> std::optional<LResult> {
            if (id == 1248) {
                const int* value = loop->window().object<int>();
                seen.push_back(value != nullptr ? std::to_string(*value) : "none");
            }
            if (id == 1249) done.set_value();
            return std::nullopt;
        });
    loop = &ui;
    const std::string target = "0x" + [&] {
        char hex[32];
        std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(ui.handle()));
        return std::string(hex);
    }();
    int value = 7;
    ASSERT_TRUE(Window::sendMessage(ui.handle(), 1248, reinterpret_cast<platform::WParam>(&value)).ok());
    auto payload = std::make_unique<int>(8);
    ASSERT_TRUE(Window::postPayload(ui.handle(), 1248, payload));
    ASSERT_TRUE(Window::postMessage(ui.handle(), 1248, reinterpret_cast<platform::WParam>(&value)));
    const std::string address = std::to_string(reinterpret_cast<platform::WParam>(&value));
    int exitCode = -1;
    lumo::test::CommandOutput({(BinDir() / "lwin").string(), "post", target, "1248", address}, &exitCode);
    EXPECT_EQ(exitCode, 0);
    lumo::test::CommandOutput({(BinDir() / "lwin").string(), "send", target, "1248", address}, &exitCode);
    EXPECT_EQ(exitCode, 0);
    ui.window().post(1249);
    done.get_future().wait();
    EXPECT_EQ(seen, (std::vector<std::string>{"7", "8", "none", "none", "none"}));
}

// The window's socket is reachable by the other user here (the folders are
// opened up for the test); the window's process still refuses the
// connection, and serves its own user as before.
TEST(RemoteWindow, AnotherUsersConnectionIsRefused) {
    const std::string trace = (lumo::test::TestRoot() / "peer-trace.txt").string();
    ChildProcess::Options options;
    options.pipeStdout = true;
    options.stderrFile = trace;
    ChildProcess peer({(BinDir() / "window_peer").string(), "--class", "RecordHost", "--title", "Scrivo"}, options);
    const std::string ready = peer.readLine();
    ASSERT_EQ(ready.rfind("ready ", 0), 0u) << ready;
    const auto handle = std::stoull(ready.substr(6), nullptr, 16);
    const auto socket = platform::WindowDirectory::socketPath(handle);

    namespace fs = std::filesystem;
    for (fs::path folder = socket.parent_path(); folder != lumo::test::TestRoot().parent_path();
         folder = folder.parent_path()) {
        fs::permissions(folder, fs::perms::others_exec, fs::perm_options::add);
    }
    fs::permissions(socket, fs::perms::all & ~fs::perms::owner_exec & ~fs::perms::group_exec & ~fs::perms::others_exec);
    const auto probe = (platform::Module::programDir() / "window_socket_probe").string();
    struct Case {
        std::vector<std::string> argv;
        const char* outcome;
    } cases[] = {
        {{probe, socket.string()}, "answered"},
        {{"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", probe, socket.string()},
         "refused"},
        {{probe, socket.string()}, "answered"},
    };
    for (const auto& c : cases) {
        int exitCode = -1;
        EXPECT_EQ(lumo::test::CommandOutput(c.argv, &exitCode, 30000), std::string(c.outcome) + "\n") << c.argv[0];
        EXPECT_EQ(exitCode, 0);
    }
    std::ifstream in(trace);
    const std::string traced((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(traced.find("connection of another user to a window refused"), std::string::npos) << traced;
}

}  // namespace
