// The web page's small commands in the running service, from outside: the
// recording hot keys on a private X server (pressed with xdotool, and held
// or freed as another X client sees it), the engine check, the image tool
// (argv_peer as "Pictrel") and the clock check against a course server peer,
// with the clock setter writing to a file instead of the clock.
#include <Poco/JSON/Parser.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "platform/display/HotKeys.h"
#include "tests/peers/HttpPeer.h"
#include "tests/peers/PeeredService.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/XvfbDisplay.h"

namespace fs = std::filesystem;
using lumo::test::Request;
using lumo::test::WaitUntil;
using namespace std::chrono_literals;

namespace {

constexpr const char* kTimePath = "/lumo/checkoutNet.action";

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Text(const std::optional<lumo::test::UdpPeer::Datagram>& datagram) {
    return datagram ? datagram->text : "(nothing)";
}

class WebPageCommands : public testing::Test {
protected:
    ~WebPageCommands() override {
        if (HasFailure()) std::cerr << peered.program.log() << "\n";
        if (peered.service) peered.service->stop(SIGTERM, 20000);
    }
    void Send(const std::string& word, int id, const std::string& data) {
        peered.client.send("lumo", Request(word, id, data));
    }

    lumo::test::XvfbDisplay display{1280, 720};
    lumo::test::PeeredService peered;
};

TEST_F(WebPageCommands, HotKeysAreHeldForTheTeacherUntilTheLogOut) {
    ASSERT_EQ(peered.startService(), "");
    Send("recharge", 2, R"({"userId":"t-1","subject":"s","className":"c","phase":"p","userName":"n"})");
    ASSERT_TRUE(peered.program.waitLog("Login user info--login-t-1")) << peered.program.log();

    Send("hotkeyRegi", 3, R"([{"hotInstall":1,"hotType":1,"asciiCode":83,"hotString":"S"}])");
    EXPECT_EQ(Text(peered.client.nextWith("\"hotResult\"", 20000)),
              R"({"data":{"pauseResult":1,"startResult":1},"id":1235,"req":"hotResult"})");
    // Another program cannot take the key while the service holds it.
    platform::HotKeys otherProgram{[](int) {}};
    constexpr unsigned kCtrlAlt = platform::HotKeys::kModControl | platform::HotKeys::kModAlt;
    EXPECT_FALSE(otherProgram.registerKey(1, kCtrlAlt, 'S'));

    EXPECT_EQ(display.run({"xdotool", "key", "ctrl+alt+s"}), 0);
    EXPECT_EQ(Text(peered.client.nextWith("\"clientcmd\"", 20000)),
              R"({"data":{"cmdtype":"c2nw_startrecord","from":"keyboard"},"id":60009,"req":"clientcmd"})");

    // No keys: no answer. The engine check's answer is the mark after it.
    Send("hotkeyRegi", 4, "[]");
    Send("LocalEngineCon", 5, "{}");
    const auto next = peered.client.nextWith("Res", 20000);
    EXPECT_EQ(Text(next), R"({"data":{"result":0},"id":5004,"req":"LocalEngineConRes"})");

    // The log-out gives the key up.
    Send("loginOut", 6, "{}");
    EXPECT_TRUE(peered.uploadTool.nextWith("\"userlogout\"", 20000));
    EXPECT_TRUE(WaitUntil([&] { return otherProgram.registerKey(1, kCtrlAlt, 'S'); }, 20s));
}

TEST_F(WebPageCommands, CursorEffectsReachTheImageTool) {
    peered.program.install(lumo::test::BinDir() / "argv_peer", "Pictrel");
    ASSERT_EQ(peered.startService(), "");
    const std::string data = R"({"clickEffect":"{\"isShow\":1}","mousePoint":"{\"isShow\":1,\"mouseSize\":\"24x\"}"})";
    Send("cursorEffect", 3, data);
    const fs::path record = peered.program.file("Pictrel.argv");
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(record); }, 20s)) << peered.program.log();
    // The request's data, its quotes made apostrophes, is one argument.
    const std::string text = ReadFile(record);
    const std::string prefix = peered.program.file("Pictrel").string() + "\n--src=lumo\n--data=";
    ASSERT_EQ(text.rfind(prefix, 0), 0u) << text;
    std::string settings = text.substr(prefix.size(), text.size() - prefix.size() - 1);
    EXPECT_EQ(settings.find('"'), std::string::npos) << settings;
    for (char& c : settings) {
        if (c == '\'') c = '"';
    }
    const auto object = Poco::JSON::Parser().parse(settings).extract<Poco::JSON::Object::Ptr>();
    EXPECT_EQ(object->getValue<std::string>("clickEffect"), R"({"isShow":1})");
    EXPECT_EQ(object->getValue<std::string>("mousePoint"), R"({"isShow":1,"mouseSize":"24x"})");
}

// The service of these tests sets the clock into a file of the test.
class ClockCheckOfTheService : public WebPageCommands {
protected:
    ClockCheckOfTheService() {
        peered.program.write("Velmaro.json", R"({"UPLOAD_CONFIG":{"ApiBaseUrl":")" + server.url("/api/") + R"("}})");
    }
    // The server answers "now" plus the offset, as it is asked.
    void AnswerWithOffset(long long offsetSeconds) {
        server.route(kTimePath, [offsetSeconds](auto&, auto& response, auto&, int) {
            const long long now = static_cast<long long>(std::time(nullptr));
            response.send() << R"({"code":"0","time":)" << (now + offsetSeconds) * 1000 << "}";
        });
    }

    const fs::path clockFile = lumo::test::TestRoot() / "clock.txt";
    // The variable that once redirected the clock: the program a teacher runs no longer reads it.
    const fs::path environmentClockFile = lumo::test::TestRoot() / "environment-clock.txt";
    lumo::test::ScopedEnv environmentClock{"LUMO_SYSTEM_CLOCK_FILE", environmentClockFile.string()};
    lumo::test::HttpPeer server;
};

TEST_F(ClockCheckOfTheService, TheClockIsSetOnlyFarFromTheServersTime) {
    for (const long long offset : {200LL, 300LL}) {
        SCOPED_TRACE(offset);
        AnswerWithOffset(offset);
        fs::remove(clockFile);
        // A run of its own: the end of a service ends its guard.
        lumo::test::PeeredService run;
        fs::remove_all(run.program.file("log"));
        ASSERT_EQ(run.startService({"--test-clock=" + clockFile.string()}), "");
        const long long before = static_cast<long long>(std::time(nullptr));
        run.client.send("lumo", Request("setTime", 3, "{}"));
        ASSERT_TRUE(run.program.waitLog("接收命令:78处理结束")) << run.program.log();
        const long long after = static_cast<long long>(std::time(nullptr));
        if (offset == 300) {
            EXPECT_FALSE(fs::exists(environmentClockFile));
            const long long set = std::stoll(ReadFile(clockFile));
            EXPECT_GE(set, before + offset);
            EXPECT_LE(set, after + offset);
            EXPECT_TRUE(run.program.waitLog("time adjust result:1"));
        } else {
            EXPECT_FALSE(fs::exists(clockFile));
        }
        EXPECT_EQ(run.service->stop(SIGTERM, 20000), 0);
    }
    EXPECT_EQ(server.requestsTo(kTimePath).size(), 2u);
}

TEST_F(ClockCheckOfTheService, ASilentServerHoldsUpNoOtherRequest) {
    lumo::test::FileOptions silent;
    silent.pauseAfter = 0;
    server.route(kTimePath, server.serveFile("{}", silent));
    ASSERT_EQ(peered.startService({"--test-clock=" + clockFile.string()}), "");
    Send("setTime", 3, "{}");
    ASSERT_TRUE(WaitUntil([&] { return server.requestsTo(kTimePath).size() == 1; }, 20s));
    peered.keepAlive(4);
    // Answered while the check still waits for the server.
    EXPECT_TRUE(peered.client.nextWith(R"("id":4,"rsp":200)", 60000));
    EXPECT_EQ(peered.program.log().find("接收命令:78处理结束"), std::string::npos);
    server.release();
    EXPECT_FALSE(fs::exists(clockFile));
}

}  // namespace
