// The engine in this process against the message-queue server stand-in:
// start and stop, and attempts that go on after a connect that could not
// even be started.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "common/log/Log_Impl_T.h"
#include "mqclient/engine/ZLEngine.h"
#include "mqclient/tests/RecordingCallback.h"
#include "mqclient/tests/ZelkLogCapture.h"
#include "mqclient/zelk_errors.h"
#include "tests/peers/MqClientConfig.h"
#include "tests/peers/MqServerPeer.h"

namespace ZELK {
namespace {

using namespace std::chrono_literals;

// Waits until the log holds at least `count` lines at a level with a text.
bool waitForLines(const test::ZelkLogCapture& log, int level, const std::string& text, size_t count,
                  std::chrono::seconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (log.find(level, text).size() < count) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

TEST(ZelkEngineTest, AConnectThatCannotStartIsTriedAgain) {
    lumo::test::MqServerPeer peer;
    test::RecordingCallback callback;
    ZLEngine& engine = ZLEngine::instance();
    // An IPv6 address for the IPv4 transport: refused before any packet.
    ASSERT_EQ(engine.init(lumo::test::writeClientConfig(0, "::1"), &callback), ZELK_OK);
    test::ZelkLogCapture log(ZLOG_INFO);

    EXPECT_EQ(engine.connect(), ZELK_CONNECT_FAILED);
    ASSERT_TRUE(waitForLines(log, ZLOG_INFO, "次开始连接消息服务器", 3, 30s)) << "no further attempts";
    EXPECT_GE(log.find(ZLOG_INFO, "mqserver存在，开始连接...").size(), 2u);
    EXPECT_TRUE(callback.calls().empty());

    // The right address reaches the server on the next attempt.
    EXPECT_EQ(engine.login("127.0.0.1", 1, "teacher", "s3cret", "c7"), ZELK_OK);
    EXPECT_TRUE(callback.waitFor("onConnect c7"));
    EXPECT_TRUE(callback.waitFor("onServerInfo 127.0.0.1 " + std::to_string(peer.port())));

    const auto started = std::chrono::steady_clock::now();
    engine.fini();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
    EXPECT_EQ(log.find(ZLOG_INFO, "结束消息循环线程").size(), 1u);
    EXPECT_EQ(log.find(ZLOG_INFO, "结束连接重连线程").size(), 1u);
}

// The process's threads, less the log's own holder, which the first log
// line that waits starts for the life of the process.
int threadCount() {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string name;
        std::getline(std::ifstream(entry.path() / "comm"), name);
        if (name != LogFileWriter::kHolderName) ++count;
    }
    return count;
}

TEST(ZelkEngineTest, MissingConfigurationStartsNothing) {
    test::RecordingCallback callback;
    ZLEngine& engine = ZLEngine::instance();
    const int threads = threadCount();
    EXPECT_EQ(engine.init((lumo::test::TestRoot() / "none.xml").string(), &callback), ZELK_CONFIG_MISSING);
    EXPECT_EQ(threadCount(), threads);
    // A later start with the configuration there goes ahead.
    ASSERT_EQ(engine.init(lumo::test::writeClientConfig(), &callback), ZELK_OK);
    EXPECT_EQ(threadCount(), threads + 4);
    engine.fini();
    EXPECT_EQ(threadCount(), threads);
}

// A host that stops the client from a connection notice: the loop cannot
// join itself, so it ends when the notice returns and the next start joins it.
class FiniOnConnect : public test::RecordingCallback {
public:
    void onConnect(std::string& clientId) override {
        RecordingCallback::onConnect(clientId);
        if (!_stopped.exchange(true)) ZLEngine::instance().fini();
    }

private:
    std::atomic<bool> _stopped{false};
};

TEST(ZelkEngineTest, AStopFromAConnectionNoticeLetsTheNextStartGoAhead) {
    lumo::test::MqServerPeer peer;
    FiniOnConnect callback;
    ZLEngine& engine = ZLEngine::instance();
    const int threads = threadCount();
    ASSERT_EQ(engine.init(lumo::test::writeClientConfig(), &callback), ZELK_OK);
    EXPECT_EQ(engine.login("127.0.0.1", 1, "teacher", "s3cret", "c7"), ZELK_OK);
    ASSERT_TRUE(callback.waitFor("onConnect c7"));

    test::RecordingCallback second;
    ASSERT_EQ(engine.init(lumo::test::writeClientConfig(), &second), ZELK_OK);
    EXPECT_EQ(threadCount(), threads + 4);
    engine.fini();
    EXPECT_EQ(threadCount(), threads);
}

}  // namespace
}  // namespace ZELK
