// Revlo from outside: both variants run as programs against an update
// server in the test, read through lwin, with real signed installer
// scripts and the install record on disk.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/FileContents.h"
#include "tests/support/FileMode.h"
#include "tests/support/ScreenProbe.h"
#include "tests/support/TestFolders.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/WindowOnScreen.h"
#include "tests/support/XvfbDisplay.h"
#include "update/tests/RevloProgram.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using revlo::test::Dump;
using revlo::test::Lwin;
using revlo::test::RevloProgram;
using revlo::test::Tip;
using Signature = RevloProgram::Signature;

constexpr const char* kWindow = "Lumora更新";
constexpr int kEndMs = 30000;
const std::string kNoAnswer = "未能检测到更新，请检查网络连接！";

bool TipBecomes(const std::string& target, const std::string& text) {
    return lumo::test::WaitUntil([&] { return Tip(target) == text; }, 20s, 50ms);
}

std::string Answer(const std::vector<std::pair<std::string, std::string>>& packages) {
    std::string body = "[";
    for (const auto& [version, url] : packages) {
        body += (body.size() > 1 ? "," : "") + std::string("{\"ver\":\"") + version + "\",\"pkg\":\"" + url + "\"}";
    }
    return body + "]";
}

// The check's request, and what each kind of answer leaves in the tip: only
// a 2xx JSON array is an answer; the window stays for its user.
TEST(Revlo, TheCheckAsksTheServerAndTellsWhatItsAnswerMeans) {
    const struct {
        int status;
        const char* body;
        std::string tip;
    } cases[] = {
        {200, "[]", "当前产品已是最新版本，无可用更新！"},
        {200, "{}", kNoAnswer},
        {200, "no json", kNoAnswer},
        {500, "[]", kNoAnswer},
        {404, "[{\"ver\":\"1.0.2.0\",\"pkg\":\"http://127.0.0.1:1/a\"}]", kNoAnswer},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        RevloProgram program;
        program.writeIni();
        program.answer(c.status, c.body);
        auto revlo = program.start();
        EXPECT_TRUE(TipBecomes(kWindow, c.tip)) << Tip(kWindow);
        const auto requests = program.server().requestsTo("/check");
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].uri, "/check?ver=1.0.0.1&pro=Lumora&ismulti=false");
        const Json::Value dump = Dump(kWindow);
        EXPECT_TRUE(dump["window"]["visible"].asBool());
        EXPECT_TRUE(dump["window"]["topmost"].asBool());
        EXPECT_EQ(revlo::test::FindControl(dump, "windowTitle")->get("text", "").asString(), "Lumora-自动更新");
        EXPECT_EQ(Lwin({"post", kWindow, "16"}), 0);
        EXPECT_EQ(revlo->wait(kEndMs), 0);
        EXPECT_NE(program.log().find("Revlo::Run!"), std::string::npos);
    }
}

// The window follows a drag by the mouse, but not a press that moves less
// than three pixels.
TEST(Revlo, TheWindowMovesOnlyWhenDraggedBeyondTwoPixels) {
    RevloProgram program;
    program.writeIni();
    program.answer(200, "[]");
    auto revlo = program.start();
    ASSERT_TRUE(TipBecomes(kWindow, "当前产品已是最新版本，无可用更新！"));
    const auto place = [] {
        std::string output;
        Lwin({"rect", kWindow}, &output);
        const Json::Value rect = revlo::test::ParseJson(output);
        return std::make_pair(rect["x"].asInt(), rect["y"].asInt());
    };
    const auto point = [](int x, int y) { return std::to_string((y << 16) | x); };
    const auto before = place();
    const struct {
        const char* message;
        std::string lParam;
        int dx;
    } steps[] = {
        {"513", point(10, 10), 0},  {"512", point(12, 12), 0},  {"512", point(30, 10), 20},
        {"514", point(30, 10), 20}, {"512", point(60, 60), 20},
    };
    for (const auto& step : steps) {
        ASSERT_EQ(Lwin({"send", kWindow, step.message, "0", step.lParam}), 0);
        EXPECT_EQ(place(), std::make_pair(before.first + step.dx, before.second)) << step.message << " " << step.lParam;
    }
    EXPECT_EQ(Lwin({"post", kWindow, "16"}), 0);
    EXPECT_EQ(revlo->wait(kEndMs), 0);
}

// On a desktop the window is seen as its layout gives it, its close button
// lights up under the pointer, a drag on its title bar moves it and a real
// click on the close button ends the program.
TEST(Revlo, TheWindowIsSeenAndItsCloseButtonActsOnARealClick) {
    constexpr std::uint32_t kDesktop = 0x00C000;
    lumo::test::XvfbDisplay display(1920, 1080);
    lumo::test::ScreenProbe screen;
    screen.setRootBackground(kDesktop);
    screen.moveTo(0, 1079);
    RevloProgram program;
    program.writeIni();
    program.answer(200, "[]");
    auto revlo = program.start();
    ASSERT_TRUE(TipBecomes(kWindow, "当前产品已是最新版本，无可用更新！"));
    std::unique_ptr<lumo::test::WindowOnScreen> seen;
    const auto seenWhole = [&] {
        const Json::Value dump = Dump(kWindow);
        seen = std::make_unique<lumo::test::WindowOnScreen>(screen, dump, program.folder() / "Themes", kDesktop);
        const auto [compared, same] = seen->backgroundSeen();
        return Dump(kWindow) == dump && compared > 0 && same == compared && seen->textsWithoutGlyphs().empty();
    };
    EXPECT_TRUE(lumo::test::WaitUntil(seenWhole, 20s, 50ms)) << testing::PrintToString(seen->textsWithoutGlyphs());
    seen->keepForReview("Revlo");
    ASSERT_TRUE(seen->whollyOn(1920, 1080));
    EXPECT_EQ(seen->hiddenControlsSeen().second, std::vector<std::string>());

    // The close button: its picture, then its hot one under the pointer.
    const Json::Value* close = revlo::test::FindControl(seen->dump(), "closebtnEnable");
    ASSERT_NE(close, nullptr);
    const int left = seen->place().x + (*close)["x"].asInt(), top = seen->place().y + (*close)["y"].asInt();
    const int width = (*close)["width"].asInt(), height = (*close)["height"].asInt();
    const std::vector<std::uint32_t> normal = screen.pixels(left, top, width, height);
    EXPECT_GT(std::set<std::uint32_t>(normal.begin(), normal.end()).size(), 2u) << "the close glyph is drawn";
    screen.moveTo(left + width / 2, top + height / 2);
    EXPECT_TRUE(lumo::test::WaitUntil([&] { return screen.pixels(left, top, width, height) != normal; }, 10s))
        << "the hot image is seen";

    // A drag on the title bar moves the window by the pointer's way.
    const platform::Rect before = seen->place();
    screen.moveTo(before.x + 100, before.y + 20);
    screen.button(1, true);
    for (int step = 1; step <= 10; ++step) {
        screen.moveTo(before.x + 100 + 6 * step, before.y + 20 + 4 * step);
        std::this_thread::sleep_for(10ms);
    }
    screen.button(1, false);
    Json::Value moved;
    EXPECT_TRUE(lumo::test::WaitUntil(
        [&] {
            moved = Dump(kWindow)["window"];
            return moved["x"].asInt() == before.x + 60 && moved["y"].asInt() == before.y + 40;
        },
        10s))
        << moved;
    EXPECT_TRUE(lumo::test::WaitUntil(seenWhole, 20s, 50ms)) << "seen at its new place";

    screen.moveTo(left + 60 + width / 2, top + 40 + height / 2);
    screen.click(1);
    EXPECT_TRUE(revlo->wait(kEndMs).has_value()) << "a real click on the close button ends it";
}

// In the download mode the window stays hidden, the three packages come
// down one after the other, and the record names them; nothing is installed.
TEST(Revlo, TheDownloadModeLeavesTheInstallRecordOfAllPackages) {
    RevloProgram program;
    program.writeIni();
    // Every package comes slowly, over two seconds or so: progress is told
    // once a second, and each count stays in the tip long enough to be read
    // however busy the machine is.
    lumo::test::FileOptions slow;
    slow.trickleBytes = 4;
    slow.trickleMillis = 100;
    program.answer(200, Answer({{"1.0.3.0", program.servePackage("c.sh", 0, Signature::kValid, slow)},
                                {"1.0.10.0", program.servePackage("a.sh", 0, Signature::kValid, slow)},
                                {"1.0.2.0", program.servePackage("b.sh", 0, Signature::kValid, slow)}}));
    auto revlo = program.start({"download", "more"});
    std::set<std::string> counts;
    lumo::test::WaitUntil(
        [&] {
            const std::string tip = Tip(kWindow);
            for (const char* count : {"(1/3)", "(2/3)", "(3/3)"}) {
                if (tip.rfind(count, 0) == 0) counts.insert(count);
            }
            return counts.size() == 3 || revlo->wait(0).has_value();
        },
        60s, 20ms);
    EXPECT_EQ(counts, (std::set<std::string>{"(1/3)", "(2/3)", "(3/3)"}));
    EXPECT_EQ(revlo->wait(kEndMs), 0);
    EXPECT_EQ(platform::ReadFileContents(program.folder() / "info.json").value_or(""),
              "{\"1.0.10.0\":\"a.sh\",\"1.0.2.0\":\"b.sh\",\"1.0.3.0\":\"c.sh\"}\r\n");
    EXPECT_TRUE(program.installers().empty());
    EXPECT_TRUE(fs::exists(program.folder() / "temp" / "Update" / "a.sh.sig"));
    // The packages are the user's alone.
    EXPECT_EQ(lumo::test::FileMode(program.folder() / "temp" / "Update"), 0700);
    EXPECT_EQ(lumo::test::FileMode(program.folder() / "temp" / "Update" / "a.sh"), 0600);
}

// A new record replaces the old one whole: the old file is never cut and
// written over in place, so a crash meanwhile leaves one or the other.
TEST(Revlo, TheInstallRecordIsReplacedNeverWrittenOverInPlace) {
    RevloProgram program;
    program.writeIni();
    const std::string old = "{\"0.9.0.0\":\"old.sh\"}\r\n";
    std::ofstream(program.folder() / "info.json") << old;
    // A second name of the old file shows whether its bytes were written over.
    fs::create_hard_link(program.folder() / "info.json", program.folder() / "old-record");
    program.answer(200, Answer({{"1.0.2.0", program.servePackage("a.sh", 0)}}));
    auto revlo = program.start({"download"});
    EXPECT_EQ(revlo->wait(kEndMs), 0) << program.log();
    EXPECT_EQ(platform::ReadFileContents(program.folder() / "info.json").value_or(""), "{\"1.0.2.0\":\"a.sh\"}\r\n");
    EXPECT_EQ(platform::ReadFileContents(program.folder() / "old-record").value_or(""), old);
    EXPECT_EQ(lumo::test::FileMode(program.folder() / "info.json"), 0600);
    for (const auto& entry : fs::directory_iterator(program.folder())) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    }
}

// From the record, silently and in version order: an unsigned and a
// tampered package are refused and the next runs; a failing installer keeps
// the record, a clean run removes it.
TEST(Revlo, TheRecordIsInstalledSilentlyInVersionOrderAndOnlySignedPackagesRun) {
    const struct {
        Signature second;
        int thirdExit;
        std::vector<std::string> ran;  // package names
        bool recordKept;
    } cases[] = {
        {Signature::kValid, 0, {"b.sh", "c.sh", "a.sh"}, false},
        {Signature::kNone, 0, {"b.sh", "a.sh"}, true},
        {Signature::kTampered, 3, {"b.sh", "a.sh"}, true},
    };
    for (const auto& c : cases) {
        RevloProgram program;
        program.writeIni("UpdateMode=1");
        program.placePackage("a.sh", c.thirdExit);
        program.placePackage("b.sh", 0);
        program.placePackage("c.sh", 0, c.second);
        const std::string record = "{\"1.0.10.0\":\"a.sh\",\"1.0.8.0\":\"b.sh\",\"1.0.9.0\":\"c.sh\"}\r\n";
        std::ofstream(program.folder() / "info.json") << record;
        program.answer(200, Answer({{"1.0.10.0", program.packageUrl("a.sh")},
                                    {"1.0.9.0", program.packageUrl("c.sh")},
                                    {"1.0.8.0", program.packageUrl("b.sh")}}));
        auto revlo = program.start();
        EXPECT_EQ(revlo->wait(kEndMs), 0) << program.log();
        std::vector<std::string> expected;
        for (const auto& name : c.ran)
            expected.push_back((program.folder() / "temp" / "Update" / name).string() + " /S");
        EXPECT_EQ(program.installers(), expected) << program.log();
        EXPECT_EQ(fs::exists(program.folder() / "info.json"), c.recordKept);
        EXPECT_TRUE(program.server().requestsTo("/pkg/a.sh").empty());
    }
}

// The package key where the administrator names it: an absolute path as it
// stands, a relative one from the program's folder; a key that is missing,
// unreadable or no key says so in the log, and nothing runs.
TEST(Revlo, ThePackageKeyIsReadWhereTheSettingNamesIt) {
    const fs::path keys = lumo::test::TestRoot() / "etc" / "lumo";
    fs::create_directories(keys);
    const struct {
        const char* name;
        std::function<std::string(const RevloProgram&)> key;  // places the key, gives the setting
        bool installed;
        std::string logged;  // what the log says of the key
    } cases[] = {
        {"absolute",
         [&](const RevloProgram& p) {
             fs::copy_file(p.publicKey(), keys / "key.pem", fs::copy_options::overwrite_existing);
             return (keys / "key.pem").string();
         },
         true, ""},
        {"relative",
         [](const RevloProgram& p) {
             fs::create_directories(p.folder() / "keys");
             fs::copy_file(p.publicKey(), p.folder() / "keys" / "key.pem");
             return std::string("keys/key.pem");
         },
         true, ""},
        {"missing", [&](const RevloProgram&) { return (keys / "none.pem").string(); }, false,
         "the package key " + (keys / "none.pem").string() + " does not exist"},
        {"unreadable",
         [&](const RevloProgram&) {
             fs::create_directories(keys / "folder.pem");
             return (keys / "folder.pem").string();
         },
         false, "the package key " + (keys / "folder.pem").string() + " cannot be read"},
        {"malformed",
         [&](const RevloProgram&) {
             std::ofstream(keys / "bad.pem") << "-----BEGIN PUBLIC KEY-----\nnot a key\n-----END PUBLIC KEY-----\n";
             return (keys / "bad.pem").string();
         },
         false, "the package key " + (keys / "bad.pem").string() + " is no Ed25519 public key"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RevloProgram program;
        program.writeIni("UpdateMode=1", c.key(program));
        program.placePackage("a.sh", 0);
        std::ofstream(program.folder() / "info.json") << "{\"1.0.2.0\":\"a.sh\"}\r\n";
        program.answer(200, Answer({{"1.0.2.0", program.packageUrl("a.sh")}}));
        auto revlo = program.start();
        EXPECT_EQ(revlo->wait(kEndMs), 0) << program.log();
        const std::vector<std::string> ran{(program.folder() / "temp" / "Update" / "a.sh").string() + " /S"};
        EXPECT_EQ(program.installers(), c.installed ? ran : std::vector<std::string>{}) << program.log();
        if (!c.logged.empty()) {
            EXPECT_NE(program.log().find(c.logged), std::string::npos) << program.log();
        }
    }
}

// The silent variant ends on any answer it cannot use, however it is made:
// one nested deeper than a reader goes, or one that never finishes coming.
TEST(Revlo, TheSilentVariantEndsOnAnAnswerItCannotUse) {
    const std::string nested = std::string(5000, '[') + std::string(5000, ']');
    const struct {
        const char* name;
        lumo::test::HttpPeer::Handler answer;
    } cases[] = {
        {"nested",
         [&](auto&, auto& response, auto&, int) {
             response.setContentType("application/json");
             response.setContentLength(static_cast<std::streamsize>(nested.size()));
             response.send() << nested;
         }},
        {"trickled", lumo::test::HttpPeer::raw([](Poco::Net::StreamSocket& socket) {
             const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n[";
             socket.sendBytes(head.data(), static_cast<int>(head.size()));
             // A byte now and then, for longer than the check may take.
             for (int i = 0; i < 600; ++i) {
                 std::this_thread::sleep_for(200ms);
                 socket.sendBytes(" ", 1);
             }
         })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RevloProgram program("LUMO_REVLOUNUI_UPDATE_1");
        program.writeIni();
        program.server().route("/check", c.answer);
        auto revlo = program.start();
        EXPECT_EQ(revlo->wait(90000), 0) << program.log();
        EXPECT_NE(program.log().find("Revlo ends: " + kNoAnswer), std::string::npos) << program.log();
        EXPECT_TRUE(program.installers().empty());
    }
}

// The service's update command to a hidden download: the window comes up
// on top and the chain installs instead of writing the record.
TEST(Revlo, TheUpdateCommandShowsTheWindowAndTheDownloadsInstall) {
    RevloProgram program;
    program.writeIni("UpdateMode=1");
    lumo::test::FileOptions held;
    held.pauseAfter = 10;
    program.answer(200, Answer({{"1.0.2.0", program.servePackage("a.sh", 0, Signature::kValid, held)}}));
    auto revlo = program.start({"download"});
    ASSERT_TRUE(lumo::test::WaitUntil([&] { return !program.server().requestsTo("/pkg/a.sh").empty(); }, 20s));
    EXPECT_FALSE(Dump(kWindow)["window"]["visible"].asBool());
    EXPECT_EQ(Lwin({"send", kWindow, "1545"}), 0);
    const Json::Value shown = Dump(kWindow);
    EXPECT_TRUE(shown["window"]["visible"].asBool());
    EXPECT_TRUE(shown["window"]["topmost"].asBool());
    program.server().release();
    EXPECT_EQ(revlo->wait(kEndMs), 0) << program.log();
    EXPECT_EQ(program.installers(),
              std::vector<std::string>{(program.folder() / "temp" / "Update" / "a.sh").string() + " /S"})
        << program.log();
    EXPECT_FALSE(fs::exists(program.folder() / "info.json"));
}

// The silent variant: arguments and record play no part, its window is
// never shown, and a run that cannot go on ends.
TEST(Revlo, TheSilentVariantInstallsUnseenAndEndsAfterAFailure) {
    RevloProgram program("LUMO_REVLOUNUI_UPDATE_1");
    program.writeIni();
    std::ofstream(program.folder() / "info.json") << "{\"1.0.2.0\":\"old.sh\"}\r\n";
    lumo::test::FileOptions slow;
    slow.trickleBytes = 20;
    slow.trickleMillis = 100;
    program.answer(200, Answer({{"1.0.2.0", program.servePackage("a.sh", 0, Signature::kValid, slow)}}));
    auto revlo = program.start({"download"});
    bool seen = false;
    lumo::test::WaitUntil(
        [&] {
            const Json::Value dump = Dump("CMainUIWnd");
            if (!dump.isNull()) {
                EXPECT_EQ(dump["window"]["title"].asString(), "Revlo");
                EXPECT_FALSE(dump["window"]["visible"].asBool());
                seen = true;
            }
            return seen || revlo->wait(0).has_value();
        },
        20s, 20ms);
    EXPECT_TRUE(seen);
    EXPECT_EQ(revlo->wait(kEndMs), 0) << program.log();
    EXPECT_EQ(program.installers(),
              std::vector<std::string>{(program.folder() / "temp" / "Update" / "a.sh").string() + " "});
    EXPECT_TRUE(fs::exists(program.folder() / "info.json"));

    RevloProgram failing("LUMO_REVLOUNUI_UPDATE_1");
    failing.writeIni();
    failing.answer(500, "");
    EXPECT_EQ(failing.start()->wait(kEndMs), 0) << failing.log();
}

}  // namespace
