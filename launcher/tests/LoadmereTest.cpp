// Loadmere from outside, under a private X server: its start lines, the one
// splash at a time, the tip strip's place and animation, the preload
// window's size by DPI, the end by WM_CLOSE and the crash report.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "launcher/tests/LoadmereProgram.h"
#include "platform/window/Window.h"
#include "tests/support/Lwin.h"
#include "tests/support/ScreenProbe.h"
#include "tests/support/TestFolders.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/WindowOnScreen.h"
#include "tests/support/XvfbDisplay.h"

namespace {

using loadmere::test::Dump;
using loadmere::test::LoadmereProgram;
using loadmere::test::ParseJson;
using loadmere::test::WaitShown;
using lumo::test::RunLwin;
using platform::Window;

constexpr int kEndMs = 20000;

std::string Background(const Json::Value& dump) { return dump["root"]["attributes"]["bkimage"].asString(); }

// Merges "Xft.dpi" into the display's resources, as a desktop sets it.
void SetDpi(const lumo::test::XvfbDisplay& display, int dpi) {
    const auto file = lumo::test::TestRoot() / "resources";
    std::ofstream(file) << "Xft.dpi: " << dpi << "\n";
    ASSERT_EQ(display.run({"xrdb", "-nocpp", "-merge", file.string()}), 0);
}

TEST(Loadmere, WithoutAnArgumentWritesItsStartLinesAndEnds) {
    lumo::test::XvfbDisplay display;
    LoadmereProgram program;
    auto splash = program.start({});
    EXPECT_EQ(splash->wait(kEndMs), 0);
    const std::string log = program.log();
    EXPECT_NE(log.find("Marlune Logging File!"), std::string::npos) << log;
    EXPECT_NE(log.find("] qorv_start::Run!\n"), std::string::npos) << log;
    EXPECT_NE(log.find((program.folder() / "Loadmere").string() + "--1\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("MainFrame Create"), std::string::npos) << log;
    EXPECT_EQ(RunLwin({"list"}).output.find("lumo_launcher"), std::string::npos);
}

TEST(Loadmere, ASecondSplashEndsAtOnceAndTheFirstKeepsItsWindow) {
    lumo::test::XvfbDisplay display;
    LoadmereProgram program;
    auto first = program.start({"0"});
    const auto window = WaitShown();
    ASSERT_NE(window, 0u) << program.log();
    auto second = program.start({"0"});
    EXPECT_EQ(second->wait(kEndMs), 0);
    EXPECT_TRUE(Window::isWindow(window));
    EXPECT_FALSE(first->wait(0).has_value());
    std::vector<platform::WindowHandle> splashes;
    for (const auto& w : Window::list()) {
        if (w.className == "lumo_launcher") splashes.push_back(w.handle);
    }
    EXPECT_EQ(splashes, std::vector<platform::WindowHandle>{window});
}

// The strip lies topmost at the top of a 1920-wide screen; its background
// steps through the frames 1, 2, 3, 0, 1 ... every 500 ms, the first about
// 510 ms after the start timer was set in the plain mode, 500 ms after the
// window was placed in the other.
TEST(Loadmere, TheTipStripAnimatesItsFramesAtTheTopOfTheScreen) {
    struct Case {
        const char* mode;
        const char* prefix;
        const char* startLine;  // the line after which the first frame is timed
        long firstFrameMs;
    } cases[] = {
        {"0", "file='image\\", "start dingshiqi ", 510},
        {"2", "file='image\\th_", "--206--40", 500},
    };
    lumo::test::XvfbDisplay display(1920, 1080);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        LoadmereProgram program;
        auto splash = program.start({c.mode});
        // The frames in the order they are shown, each once, from the
        // layout's own before the first step.
        std::vector<std::string> frames;
        lumo::test::WaitUntil(
            [&] {
                const std::string image = Background(Dump(Window::findByClass("lumo_launcher")));
                if (!image.empty() && (frames.empty() || frames.back() != image)) frames.push_back(image);
                return frames.size() >= 6;
            },
            std::chrono::milliseconds(15000), std::chrono::milliseconds(20));
        std::vector<std::string> expected{"file='image\\0.png'"};
        for (const char* n : {"1", "2", "3", "0", "1"}) expected.push_back(c.prefix + std::string(n) + ".png'");
        EXPECT_EQ(frames, expected);

        const auto placed = ParseJson(RunLwin({"dump", "lumo_launcher"}).output)["window"];
        EXPECT_EQ(placed["x"].asInt(), 857);
        EXPECT_EQ(placed["y"].asInt(), 0);
        EXPECT_EQ(placed["width"].asInt(), 206);
        EXPECT_EQ(placed["height"].asInt(), 40);
        EXPECT_TRUE(placed["topmost"].asBool());
        EXPECT_TRUE(placed["visible"].asBool());
        EXPECT_EQ(placed["title"].asString(), "VivarEzeze");

        EXPECT_EQ(RunLwin({"post", "lumo_launcher", "16"}).exitCode, 0);
        EXPECT_EQ(splash->wait(kEndMs), 0);
        const auto start = program.stampsOf(c.startLine);
        auto steps = program.stampsOf("TIMER_LOADMERE");
        ASSERT_EQ(start.size(), 1u) << program.log();
        ASSERT_GE(steps.size(), 5u) << program.log();
        // Not before its time (the line is written just after the timer is set); a
        // busy machine may make it late.
        EXPECT_GE(steps.front() - start.front(), c.firstFrameMs - 60) << program.log();
        std::vector<long> periods;
        for (std::size_t i = 1; i < steps.size(); ++i) periods.push_back(steps[i] - steps[i - 1]);
        std::nth_element(periods.begin(), periods.begin() + periods.size() / 2, periods.end());
        EXPECT_NEAR(periods[periods.size() / 2], 500, 50) << program.log();
    }
}

// The preload window takes its double-size layout from 192 dpi on and lies
// in the middle of the screen; it is renamed once it is made.
TEST(Loadmere, ThePreloadWindowIsSizedForTheDpiAndCentred) {
    struct Case {
        int dpi;
        const char* image;
        int width, height;
    } cases[] = {
        {192, "file='image\\preload@2x.png'", 1176, 876},
        {144, "file='image\\preload.png'", 588, 438},
        {240, "file='image\\preload@2x.png'", 1176, 876},
    };
    lumo::test::XvfbDisplay display(1920, 1080);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dpi);
        SetDpi(display, c.dpi);
        LoadmereProgram program;
        auto splash = program.start({"1"});
        const auto window = WaitShown();
        ASSERT_NE(window, 0u) << program.log();
        const auto state = Dump(window);
        EXPECT_EQ(state["window"]["title"].asString(), "BriselLumora");
        EXPECT_EQ(state["window"]["width"].asInt(), c.width);
        EXPECT_EQ(state["window"]["height"].asInt(), c.height);
        EXPECT_EQ(state["window"]["x"].asInt(), 960 - c.width / 2);
        EXPECT_EQ(state["window"]["y"].asInt(), 540 - c.height / 2);
        EXPECT_TRUE(state["window"]["topmost"].asBool());
        EXPECT_EQ(Background(state), c.image);
        EXPECT_EQ(Window::findByTitle("VivarEzeze"), 0u);
        EXPECT_NE(program.log().find("win pos" + std::to_string(960 - c.width / 2) + "--" +
                                     std::to_string(540 - c.height / 2) + "--" + std::to_string(c.width) + "--" +
                                     std::to_string(c.height)),
                  std::string::npos)
            << program.log();
        EXPECT_EQ(RunLwin({"post", "lumo_launcher", "16"}).exitCode, 0);
        EXPECT_EQ(splash->wait(kEndMs), 0);
    }
}

constexpr std::uint32_t kDesktop = 0x00C000;

// The number of a strip frame's picture ("file='image\\2.png'" 2); -1 for another.
int FrameNumber(const std::string& image) {
    const std::size_t end = image.rfind(".png");
    return end != std::string::npos && end > 0 && std::isdigit(static_cast<unsigned char>(image[end - 1]))
               ? image[end - 1] - '0'
               : -1;
}

// The splash's window as the screen shows it once two dumps around one
// reading of the screen agree and its whole background is seen; null when
// it never is within the time.
std::unique_ptr<lumo::test::WindowOnScreen> SeenWhole(const lumo::test::ScreenProbe& screen,
                                                      const LoadmereProgram& program) {
    std::unique_ptr<lumo::test::WindowOnScreen> seen;
    lumo::test::WaitUntil(
        [&] {
            const Json::Value before = Dump(Window::findByClass("lumo_launcher"));
            if (!before["window"]["visible"].asBool()) return false;
            auto now =
                std::make_unique<lumo::test::WindowOnScreen>(screen, before, program.folder() / "skin", kDesktop);
            if (Dump(Window::findByClass("lumo_launcher")) != before) return false;
            const auto [compared, same] = now->backgroundSeen();
            if (compared == 0 || same != compared) return false;
            seen = std::move(now);
            return true;
        },
        std::chrono::milliseconds(15000), std::chrono::milliseconds(20));
    return seen;
}

// On the screen the strip shows its frames one after the other, each the
// picture its dump names, and the preload window shows its picture.
TEST(Loadmere, TheStripsFramesAreSeenInTurnAndThePreloadWindowShowsItsPicture) {
    lumo::test::XvfbDisplay display(1920, 1080);
    lumo::test::ScreenProbe screen;
    screen.setRootBackground(kDesktop);
    {
        LoadmereProgram program;
        auto splash = program.start({"0"});
        // The frames as read, each once; done when the last four read are
        // the four frames, each the one after the one before.
        std::vector<std::string> frames;
        const auto inTurn = [&] {
            if (frames.size() < 4) return false;
            std::set<int> numbers;
            for (std::size_t i = frames.size() - 4; i < frames.size(); ++i) {
                numbers.insert(FrameNumber(frames[i]));
                if (i > frames.size() - 4 && FrameNumber(frames[i]) != (FrameNumber(frames[i - 1]) + 1) % 4)
                    return false;
            }
            return numbers == std::set<int>{0, 1, 2, 3};
        };
        lumo::test::WaitUntil(
            [&] {
                const auto seen = SeenWhole(screen, program);
                if (!seen) return true;
                const std::string image = Background(seen->dump());
                if (frames.empty() || frames.back() != image) {
                    frames.push_back(image);
                    seen->keepForReview("LoadmereStrip" + std::to_string(frames.size()));
                }
                return inTurn();
            },
            std::chrono::milliseconds(30000), std::chrono::milliseconds(20));
        EXPECT_TRUE(inTurn()) << testing::PrintToString(frames);
        EXPECT_EQ(RunLwin({"post", "lumo_launcher", "16"}).exitCode, 0);
        EXPECT_EQ(splash->wait(kEndMs), 0);
    }
    for (const int dpi : {96, 192}) {
        SCOPED_TRACE(dpi);
        SetDpi(display, dpi);
        LoadmereProgram program;
        auto splash = program.start({"1"});
        const auto seen = SeenWhole(screen, program);
        ASSERT_TRUE(seen) << program.log();
        seen->keepForReview("LoadmerePreload@" + std::to_string(dpi) + "dpi");
        EXPECT_TRUE(seen->whollyOn(1920, 1080));
        EXPECT_EQ(seen->textsWithoutGlyphs(), std::vector<std::string>());
        EXPECT_EQ(RunLwin({"post", "lumo_launcher", "16"}).exitCode, 0);
        EXPECT_EQ(splash->wait(kEndMs), 0);
    }
}

// WM_CLOSE is the one way the splash ends, with 0, in every mode; the
// argument reads as the C library reads a number, so a word shows the tip
// strip, and a number that is no mode shows nothing.
TEST(Loadmere, EndsWithZeroOnCloseOrForAnArgumentThatIsNoMode) {
    struct Case {
        const char* argument;
        const char* title;  // empty: no window, the program ends by itself
    } cases[] = {
        {"0", "VivarEzeze"}, {"1", "BriselLumora"}, {"2", "VivarEzeze"}, {"abc", "VivarEzeze"}, {"3", ""},
        {"-1", ""},          {"99999999999", ""},
    };
    lumo::test::XvfbDisplay display;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        LoadmereProgram program;
        auto splash = program.start({c.argument});
        if (*c.title == '\0') {
            EXPECT_EQ(splash->wait(kEndMs), 0);
            EXPECT_EQ(program.log().find("MainFrame Create"), std::string::npos) << program.log();
            continue;
        }
        const auto window = WaitShown();
        ASSERT_NE(window, 0u) << program.log();
        EXPECT_EQ(Window::findByTitle(c.title), window);
        EXPECT_FALSE(splash->wait(200).has_value()) << "it waits for its close";
        EXPECT_EQ(RunLwin({"post", "lumo_launcher", "16"}).exitCode, 0);
        EXPECT_EQ(splash->wait(kEndMs), 0);
        EXPECT_NE(program.log().find("] " + std::string(c.argument) + "\n"), std::string::npos) << program.log();
    }
}

// The splash never takes the focus from the window that has it, and draws
// no frame of its own.
TEST(Loadmere, LeavesTheFocusWhereItIsAndAnswersForItsFrame) {
    lumo::test::XvfbDisplay display;
    struct Own : platform::Window {
    } own;
    own.create("Teacher", "the teacher's window");
    own.show(true);
    own.activate();
    for (const char* mode : {"0", "1"}) {
        SCOPED_TRACE(mode);
        LoadmereProgram program;
        auto splash = program.start({mode});
        ASSERT_NE(WaitShown(), 0u) << program.log();
        EXPECT_EQ(Window::foreground(), own.handle());
        EXPECT_FALSE(ParseJson(RunLwin({"rect", "lumo_launcher"}).output)["active"].asBool());
        EXPECT_EQ(Window::zOrder().front(), Window::findByClass("lumo_launcher")) << "topmost";

        struct Frame {
            const char* message;
            const char* wParam;
            const char* answer;
        } frames[] = {{"0x86", "0", "1\n"}, {"0x86", "1", "0\n"}, {"0x83", "1", "0\n"}, {"0x85", "1", "0\n"}};
        for (const auto& f : frames) {
            EXPECT_EQ(RunLwin({"send", "lumo_launcher", f.message, f.wParam}).output, f.answer) << f.message;
        }
        EXPECT_EQ(RunLwin({"post", "lumo_launcher", "16"}).exitCode, 0);
        EXPECT_EQ(splash->wait(kEndMs), 0);
    }
    own.destroy();
}

// A crash leaves its report in the program's "log" folder, which the
// splash makes at start, and ends the process.
TEST(Loadmere, ACrashLeavesAReportInTheLogFolder) {
    lumo::test::XvfbDisplay display;
    LoadmereProgram program;
    ASSERT_FALSE(std::filesystem::exists(program.folder() / "log"));
    auto splash = program.start({"0"});
    ASSERT_NE(WaitShown(), 0u) << program.log();
    ::kill(splash->pid(), SIGSEGV);
    EXPECT_EQ(splash->wait(kEndMs), 128 + SIGSEGV);
    std::vector<std::string> reports;
    for (const auto& entry : std::filesystem::directory_iterator(program.folder() / "log")) {
        const std::string name = entry.path().filename().string();
        if (std::regex_match(name, std::regex(R"(\d{8}_\d{6}\.dmp)"))) reports.push_back(name);
    }
    ASSERT_EQ(reports.size(), 1u);
    std::ifstream in(program.folder() / "log" / reports.front());
    const std::string report((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(report.find("SIGSEGV"), std::string::npos) << report;
}

}  // namespace
