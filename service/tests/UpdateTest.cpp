// Software updates through the running service: "update" asks the
// update-check library's stand-in in the program's "update" folder, the
// answer becomes the prompt "Lumora自动更新", and a compulsory update
// declined, or an install with a downloaded update, ends the system.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>

#include "platform/FileContents.h"
#include "platform/Process.h"
#include "platform/window/Window.h"
#include "tests/peers/HttpPeer.h"
#include "tests/peers/PeeredService.h"
#include "tests/peers/ServiceProgram.h"
#include "tests/peers/UdpPeer.h"
#include "tests/support/Openssl.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/WindowDump.h"

namespace fs = std::filesystem;
using lumo::test::BinDir;
using lumo::test::Request;
using lumo::test::ServiceProgram;
using lumo::test::UdpPeer;
using lumo::test::WaitUntil;
using namespace std::chrono_literals;

namespace {

constexpr const char* kPromptTitle = "Lumora自动更新";

std::size_t LineCount(const fs::path& file) {
    std::ifstream in(file);
    std::size_t n = 0;
    for (std::string line; std::getline(in, line);) ++n;
    return n;
}

// Gone, or only a zombie left for its parent to collect.
bool Ended(pid_t pid) { return !platform::Process::isAlive(pid); }

class UpdateTest : public testing::Test {
protected:
    UpdateTest() {
        fs::create_directories(program.file("update"));
        program.install(BinDir() / "update" / "libyxo.so", "update/libyxo.so");
    }

    void Answer(const std::string& text) const { program.write("update/yxo.json", text); }
    std::size_t Checks() const { return LineCount(program.file("update/yxo.calls")); }
    void AskForUpdate(int id, const std::string& data = "{}") { client.send("lumo", Request("update", id, data)); }
    platform::WindowHandle WaitPrompt() const {
        platform::WindowHandle prompt = 0;
        WaitUntil([&] { return (prompt = platform::Window::findByTitle(kPromptTitle)) != 0; }, 30s);
        return prompt;
    }
    static std::string PromptText(platform::WindowHandle prompt, const std::string& control) {
        std::string dump;
        EXPECT_EQ(platform::Window::dumpOf(prompt, dump), platform::SendStatus::Ok);
        return lumo::test::ControlOf(lumo::test::ParseDump(dump), control)["text"].asString();
    }
    static void Click(platform::WindowHandle prompt, const std::string& control) {
        bool clicked = false;
        EXPECT_EQ(platform::Window::clickOn(prompt, control, clicked), platform::SendStatus::Ok);
        EXPECT_TRUE(clicked) << control;
    }
    // "update" requests the dispatcher has taken so far.
    std::size_t UpdatesReceived() const {
        const std::string log = program.log();
        return ServiceProgram::count(log, "接收命令:9") - ServiceProgram::count(log, "接收命令:9处理结束");
    }
    void StartService() {
        service = program.start();
        ASSERT_TRUE(program.waitRunning()) << program.log();
        ASSERT_TRUE(program.waitLumoPort());
    }

    ServiceProgram program;
    UdpPeer client{"webclient_peer"};
    std::unique_ptr<lumo::test::ChildProcess> service;
};

TEST_F(UpdateTest, AnOptionalUpdateIsPromptedAndCanBeAskedForAgain) {
    Answer(R"({"hasUpdate":true,"enforce":false,"version":"2.0"})");
    StartService();
    AskForUpdate(1);
    const platform::WindowHandle prompt = WaitPrompt();
    ASSERT_NE(prompt, 0u) << program.log();
    EXPECT_EQ(PromptText(prompt, "info"), "检测到软件有可选更新，是否现在更新？");
    // Asked again while it shows: the prompt comes forward, no new check.
    AskForUpdate(2);
    ASSERT_TRUE(WaitUntil([&] { return UpdatesReceived() == 2; }, 30s)) << program.log();
    EXPECT_EQ(Checks(), 1u);

    Click(prompt, "btn_cancel");
    ASSERT_TRUE(WaitUntil([&] { return !platform::Window::isWindow(prompt); }, 30s));
    // The prompt's window goes a moment before its check has ended, and an
    // ask in between is one more while a check runs: ask until one is taken.
    int id = 3;
    ASSERT_TRUE(WaitUntil(
        [&] {
            if (Checks() == 2) return true;
            AskForUpdate(id++);
            return false;
        },
        30s, 500ms));
    const platform::WindowHandle again = WaitPrompt();
    ASSERT_NE(again, 0u) << program.log();
    Click(again, "btn_close");
    ASSERT_TRUE(WaitUntil([&] { return !platform::Window::isWindow(again); }, 30s));
    EXPECT_FALSE(Ended(service->pid()));
    EXPECT_EQ(service->stop(SIGTERM, 20000), 0);
}

TEST_F(UpdateTest, AnAnswerWithoutItsFlagsRaisesNothingAndTheNextCheckStillRuns) {
    Answer(R"({"hasUpdate":true})");
    StartService();
    AskForUpdate(1);
    ASSERT_TRUE(WaitUntil([&] { return Checks() == 1; }, 30s)) << program.log();
    // Each answer that raised nothing still ends the check: the next runs.
    for (const std::size_t checks : {2u, 3u}) {
        Answer("not json");
        ASSERT_TRUE(WaitUntil(
            [&] {
                AskForUpdate(static_cast<int>(checks));
                return Checks() >= checks;
            },
            30s, 200ms))
            << program.log();
    }
    EXPECT_EQ(platform::Window::findByTitle(kPromptTitle), 0u);
    EXPECT_EQ(service->stop(SIGTERM, 20000), 0);
}

TEST_F(UpdateTest, NoUpdateSaysSoUnderItsOwnTitle) {
    Answer(R"({"hasUpdate":false,"enforce":false})");
    StartService();
    AskForUpdate(1);
    const platform::WindowHandle prompt = WaitPrompt();
    ASSERT_NE(prompt, 0u) << program.log();
    EXPECT_EQ(PromptText(prompt, "info"), "当前软件版本已是最新版本，无需更新");
    EXPECT_EQ(PromptText(prompt, "title"), "自动更新");
    Click(prompt, "btn_ok");
    ASSERT_TRUE(WaitUntil([&] { return !platform::Window::isWindow(prompt); }, 30s));
    EXPECT_FALSE(Ended(service->pid()));
    EXPECT_EQ(service->stop(SIGTERM, 20000), 0);
}

// The guard, the upload tool and the web-page client, under their names.
struct Companions {
    UdpPeer guard{"guard_peer", "Wardel"};
    UdpPeer uploadTool{"webclient_peer", "Sendrel"};
    std::unique_ptr<UdpPeer> webClient;
    bool AllEnded() const { return Ended(guard.pid()) && Ended(uploadTool.pid()) && Ended(webClient->pid()); }
};

TEST_F(UpdateTest, DecliningACompulsoryUpdateEndsTheSystem) {
    Answer(R"({"hasUpdate":true,"enforce":true})");
    Companions companions;
    StartService();
    // Started after the service, which ends a client left from before.
    companions.webClient = std::make_unique<UdpPeer>("webclient_peer", "duzori");
    AskForUpdate(1);
    const platform::WindowHandle prompt = WaitPrompt();
    ASSERT_NE(prompt, 0u) << program.log();
    EXPECT_EQ(PromptText(prompt, "info"), "检测到软件有强制更新，是否现在更新？");
    // The click ends the service before it can answer.
    bool clicked = false;
    platform::Window::clickOn(prompt, "btn_cancel", clicked);
    EXPECT_TRUE(WaitUntil([&] { return companions.AllEnded(); }, 30s));
    EXPECT_TRUE(service->wait(30000).has_value());
    EXPECT_FALSE(fs::exists(program.file("update/LUMO_REVLO_UPDATE_1.argv")));
}

TEST_F(UpdateTest, InstallingADownloadedUpdateHandsOverToTheUpdateClient) {
    program.install(BinDir() / "argv_peer", "update/LUMO_REVLO_UPDATE_1");
    Companions companions;
    StartService();
    companions.webClient = std::make_unique<UdpPeer>("webclient_peer", "duzori");
    // Without a downloaded update nothing happens.
    AskForUpdate(1, R"({"install":true,"userName":"t","tgt":"x","operation":"o"})");
    ASSERT_TRUE(program.waitLog("update/info.json")) << program.log();
    program.write("update/info.json", "{}");
    AskForUpdate(2, R"({"install":true,"userName":"t","tgt":"x","operation":"o"})");
    EXPECT_TRUE(WaitUntil([&] { return Ended(companions.guard.pid()) && Ended(companions.uploadTool.pid()); }, 30s));
    EXPECT_TRUE(service->wait(30000).has_value());
    EXPECT_TRUE(WaitUntil([&] { return fs::exists(program.file("update/LUMO_REVLO_UPDATE_1.argv")); }, 30s));
    EXPECT_TRUE(program.log().find("kill process") != std::string::npos) << program.log();
}

}  // namespace

namespace {

using lumo::test::Openssl;

// The firmware upgrade: packages from an HTTP peer, signed with a key pair
// of the test whose public half the service's settings name.
class ReleaseUpdateTest : public UpdateTest {
protected:
    ReleaseUpdateTest() {
        const fs::path keys = lumo::test::TestRoot() / "keys";
        fs::create_directories(keys);
        Openssl({"genpkey", "-algorithm", "ed25519", "-out", (keys / "key.pem").string()});
        Openssl({"pkey", "-in", (keys / "key.pem").string(), "-pubout", "-out", (keys / "public.pem").string()});
        _privateKey = keys / "key.pem";
        program.write("Velmaro.json",
                      R"({"VELMARO_CONFIG":{"PackageKey":")" + (keys / "public.pem").string() + R"("}})");
    }

    // A package that appends a line to "started" beside the service.
    std::string Serve(const std::string& name, bool signed_) {
        const fs::path staged = lumo::test::TestRoot() / "served" / name;
        fs::create_directories(staged.parent_path());
        std::ofstream(staged) << "#!/bin/sh\necho started >> '" << program.file("started").string() << "'\n";
        server.route("/fw/" + name, server.serveFile(platform::ReadFileContents(staged).value_or("")));
        if (signed_) {
            Sign(staged);
            server.route("/fw/" + name + ".sig",
                         server.serveFile(platform::ReadFileContents(staged.string() + ".sig").value_or("")));
        }
        return server.url("/fw/" + name);
    }
    void Release(int id, const std::string& url, const std::string& name) {
        client.send("lumo", Request("releaseUpdate", id,
                                    R"({"releaseUrl":")" + url + R"(","releaseName":")" + name +
                                        R"(","releaseVersion":"1.2","hardType":1})"));
    }
    std::string WindowControl(const std::string& control, const char* field = "text") const {
        const platform::WindowHandle window = platform::Window::findByTitle("固件版本升级");
        std::string dump;
        if (window == 0 || platform::Window::dumpOf(window, dump) != platform::SendStatus::Ok) return "";
        const Json::Value value = lumo::test::ControlOf(lumo::test::ParseDump(dump), control)[field];
        return value.isString() ? value.asString() : value.toStyledString();
    }
    std::size_t Starts() const { return LineCount(program.file("started")); }
    // A signed package that opens a window of its own (window_peer, shown).
    std::string ServeWindowed(const std::string& name, const std::string& title) {
        const fs::path staged = lumo::test::TestRoot() / "served" / name;
        fs::create_directories(staged.parent_path());
        std::ofstream(staged) << "#!/bin/sh\nexec '" << (BinDir() / "window_peer").string()
                              << "' --class FirmwareSetup --title '" << title << "'\n";
        Sign(staged);
        server.route("/fw/" + name, server.serveFile(platform::ReadFileContents(staged).value_or("")));
        server.route("/fw/" + name + ".sig",
                     server.serveFile(platform::ReadFileContents(staged.string() + ".sig").value_or("")));
        return server.url("/fw/" + name);
    }

    lumo::test::HttpPeer server;

private:
    void Sign(const fs::path& staged) const {
        Openssl({"pkeyutl", "-sign", "-rawin", "-inkey", _privateKey.string(), "-in", staged.string(), "-out",
                 staged.string() + ".sig"});
    }

    fs::path _privateKey;
};

TEST_F(ReleaseUpdateTest, ARequestThatCouldLeaveTheFolderOrTheWebIsRefused) {
    StartService();
    const std::string url = Serve("fw.bin", true);
    struct Case {
        std::string url;
        std::string name;
    } const cases[] = {
        {url, "../x"}, {url, "/abs"}, {url, ""}, {"file:///etc/passwd", "fw.bin"}, {"ftp://127.0.0.1/fw.bin", "fw.bin"},
    };
    int id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url + " " + c.name);
        const std::size_t before = ServiceProgram::count(program.log(), "releaseUpdate refused");
        Release(id++, c.url, c.name);
        ASSERT_TRUE(
            WaitUntil([&] { return ServiceProgram::count(program.log(), "releaseUpdate refused") == before + 1; }, 30s))
            << program.log();
    }
    EXPECT_TRUE(server.requests().empty());
    EXPECT_FALSE(fs::exists(program.folder().parent_path() / "x"));
    EXPECT_FALSE(fs::exists("/abs"));
    EXPECT_FALSE(fs::exists(program.file("fw.bin")));
    EXPECT_EQ(WindowControl("info1"), "");
    EXPECT_EQ(service->stop(SIGTERM, 20000), 0);
}

TEST_F(ReleaseUpdateTest, ASignedPackageStartsOnceAnUnsignedOneNever) {
    StartService();
    Release(1, Serve("unsigned.bin", false), "unsigned.bin");
    ASSERT_TRUE(program.waitLog("release downdload failed :: the package")) << program.log();
    // Back to idle: the teacher can close it, and a new request is taken.
    ASSERT_TRUE(WaitUntil([&] { return WindowControl("btn_close", "visible") == "true\n"; }, 30s));
    EXPECT_FALSE(fs::exists(program.file("unsigned.bin")));

    Release(2, Serve("signed.bin", true), "signed.bin");
    ASSERT_TRUE(WaitUntil([&] { return Starts() == 1; }, 30s)) << program.log();
    EXPECT_TRUE(WaitUntil([&] { return WindowControl("info1") == "您正在升级麦克风接收盒1.2版本"; }, 30s));
    EXPECT_EQ(Starts(), 1u);
    EXPECT_EQ(server.requestsTo("/fw/unsigned.bin").size(), 1u);
    EXPECT_EQ(server.requestsTo("/fw/signed.bin").size(), 1u);
    EXPECT_EQ(service->stop(SIGTERM, 20000), 0);
    EXPECT_EQ(Starts(), 1u);
}

// The package is started with its windows hidden: the one it shows is hidden.
TEST_F(ReleaseUpdateTest, TheStartedPackagesWindowIsHidden) {
    StartService();
    const std::string title = "固件安装程序";
    Release(1, ServeWindowed("setup.bin", title), "setup.bin");
    platform::WindowHandle window = 0;
    ASSERT_TRUE(WaitUntil([&] { return (window = platform::Window::findByTitle(title)) != 0; }, 30s)) << program.log();
    const auto visible = [&] {
        platform::WindowPlacement placement;
        return platform::Window::placementOf(window, placement) == platform::SendStatus::Ok && placement.visible;
    };
    EXPECT_TRUE(WaitUntil([&] { return !visible(); }, 30s)) << program.log();
    EXPECT_TRUE(program.waitLog("release package windows hidden: 1")) << program.log();
    EXPECT_FALSE(visible());
    platform::Window::postMessage(window, platform::WM_CLOSE);
    EXPECT_TRUE(WaitUntil([&] { return platform::Window::findByTitle(title) == 0; }, 30s));
    EXPECT_EQ(service->stop(SIGTERM, 20000), 0);
}

// A server that sends the package a byte a second has stalled: the
// download is given up, the window goes back to idle and nothing is run.
TEST_F(ReleaseUpdateTest, AStalledDownloadIsGivenUp) {
    lumo::test::FileOptions trickle;
    trickle.trickleBytes = 1;
    trickle.trickleMillis = 1000;
    server.route("/fw/slow.bin", server.serveFile(std::string(2000, 'x'), trickle));
    StartService();
    Release(1, server.url("/fw/slow.bin"), "slow.bin");
    ASSERT_TRUE(program.waitLog("release downdload failed :: 28", 120000)) << program.log();
    EXPECT_TRUE(WaitUntil([&] { return WindowControl("btn_close", "visible") == "true\n"; }, 30s));
    EXPECT_FALSE(fs::exists(program.file("slow.bin")));
    EXPECT_FALSE(fs::exists(program.file("slow.bin.download")));
    EXPECT_EQ(service->stop(SIGTERM, 20000), 0);
}

TEST_F(ReleaseUpdateTest, AnUncheckedPackageLeavesTheProgramsFileOfItsNameAlone) {
    const std::string settings = platform::ReadFileContents(program.file("Velmaro.json")).value_or("");
    StartService();
    Release(1, Serve("Velmaro.json", false), "Velmaro.json");
    ASSERT_TRUE(program.waitLog("release downdload failed :: the package")) << program.log();
    ASSERT_TRUE(WaitUntil([&] { return WindowControl("btn_close", "visible") == "true\n"; }, 30s));
    EXPECT_EQ(platform::ReadFileContents(program.file("Velmaro.json")).value_or(""), settings);
    EXPECT_FALSE(fs::exists(program.file("Velmaro.json.download")));
    EXPECT_FALSE(fs::exists(program.file("Velmaro.json.download.sig")));
    EXPECT_EQ(Starts(), 0u);
    EXPECT_EQ(service->stop(SIGTERM, 20000), 0);
}

}  // namespace
