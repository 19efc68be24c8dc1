#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "mqclient/engine/ZLInputStreamNotifier.h"
#include "mqclient/engine/ZLSession.h"
#include "mqclient/engine/ZLSessionManager.h"
#include "mqclient/tests/ZelkLogCapture.h"

namespace ZELK {
namespace {

using namespace std::chrono_literals;

std::string frame(const std::string& body) { return zelk_requestMsg(150, "news", body, 0, 0, "0101").toString(); }

// What the detection thread handed on, in order.
class Received {
public:
    void add(const std::string& body) {
        std::lock_guard<std::mutex> guard(_lock);
        _bodies.push_back(body);
        _changed.notify_all();
    }
    std::vector<std::string> waitFor(size_t count) {
        std::unique_lock<std::mutex> guard(_lock);
        _changed.wait_for(guard, 10s, [&] { return _bodies.size() >= count; });
        return _bodies;
    }

private:
    std::mutex _lock;
    std::condition_variable _changed;
    std::vector<std::string> _bodies;
};

void feed(const std::shared_ptr<ZLSession>& session, const std::string& bytes) {
    ASSERT_EQ(session->append(bytes.data(), static_cast<int>(bytes.size())), 0);
    ZLInputStreamNotifier::instance().push(session);
}

// One detection thread per process, so one case runs it through its life.
TEST(ZelkSessionManagerTest, DetectionThreadServesSessionsDropsBadFramesAndStops) {
    test::ZelkLogCapture log;
    Received received;
    ZLSessionManager& manager = ZLSessionManager::instance();
    manager.setDispatcher([&](ZLSession&, zelk_requestMsg& message) { received.add(message.getMsgBody()); });
    ASSERT_EQ(manager.open(0), 0);

    auto first = std::make_shared<ZLSession>(-1, true);
    first->setClientId("c1");
    manager.addSession(first);
    EXPECT_EQ(manager.getCurrentSession(), first);

    // Frames in order, a frame that does not parse dropped between them, and
    // several queue entries for one session.
    const std::string bad = "{zelk!00000047" + std::string(36, 'i') +
                            "0096"
                            "04"
                            "news"
                            "00"
                            "9999" +
                            "bodyb";
    feed(first, frame("one") + bad);
    feed(first, frame("two"));
    feed(first, frame("three").substr(0, 30));
    feed(first, frame("three").substr(30));
    EXPECT_EQ(received.waitFor(3), (std::vector<std::string>{"one", "two", "three"}));

    // A session whose connection ended is drained, then dropped.
    auto second = std::make_shared<ZLSession>(-1, true);
    second->setClientId("c2");
    manager.addSession(second);
    EXPECT_EQ(manager.getCurrentSession(), second);
    ASSERT_EQ(second->append(frame("last words").data(), static_cast<int>(frame("last words").size())), 0);
    second->setAlive(false);
    ZLInputStreamNotifier::instance().push(second);
    EXPECT_EQ(received.waitFor(4).back(), "last words");
    for (int i = 0; i < 1500 && manager.getCurrentSession() != nullptr; ++i) {
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(manager.getCurrentSession(), nullptr);
    EXPECT_EQ(log.find(8, "(-1 : c2)会话从内存中删除").size(), 1u);

    // Entries queued before the stop are served first.
    feed(first, frame("before stop"));
    manager.stop();
    EXPECT_EQ(received.waitFor(5).back(), "before stop");
    for (int i = 0; i < 1500 && !manager.isStopped(); ++i) {
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_TRUE(manager.isStopped());
    EXPECT_EQ(log.find(8, "启动会话管理线程").size(), 1u);
    EXPECT_EQ(log.find(8, "结束会话管理线程").size(), 1u);
    EXPECT_EQ(log.find(2, "(-1 : c1)消息格式不正确").size(), 1u);
}

}  // namespace
}  // namespace ZELK
