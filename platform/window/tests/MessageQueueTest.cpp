#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "platform/window/MessageQueue.h"

namespace {

using namespace std::chrono_literals;
using platform::Message;
using platform::MessageQueue;
using Clock = std::chrono::steady_clock;

struct Counted {
    static inline std::atomic<int> alive{0};
    int value;
    explicit Counted(int v) : value(v) { ++alive; }
    ~Counted() { --alive; }
};

// A thread with a queue that hands every thread message it takes to `seen`
// until WM_QUIT.
class QueueThread {
public:
    explicit QueueThread(std::function<void(const Message&)> seen) {
        std::promise<platform::ThreadId> ready;
        auto id = ready.get_future();
        _thread = std::thread([&ready, seen = std::move(seen), this] {
            auto& queue = MessageQueue::current();
            ready.set_value(queue.threadId());
            Message message;
            while (queue.getMessage(message)) {
                seen(message);
                message = Message{};
            }
            _exitCode = static_cast<int>(message.wParam);
        });
        _id = id.get();
    }
    // A test that stopped early still ends the loop; one that quit it already
    // sees the second WM_QUIT dropped with the queue.
    ~QueueThread() {
        if (_thread.joinable()) {
            MessageQueue::postToThread(_id, platform::WM_QUIT, 0, 0);
            _thread.join();
        }
    }
    void join() {
        if (_thread.joinable()) {
            _thread.join();
        }
    }
    platform::ThreadId id() const { return _id; }
    int exitCode() const { return _exitCode; }

private:
    std::thread _thread;
    platform::ThreadId _id = 0;
    int _exitCode = -1;
};

TEST(MessageQueue, PostedMessagesArriveInOrderFromEachPoster) {
    constexpr int kPerPoster = 2000;
    std::vector<std::pair<platform::WParam, platform::LParam>> seen;
    QueueThread loop([&](const Message& m) {
        if (m.id == platform::WM_USER) seen.emplace_back(m.wParam, m.lParam);
    });
    std::vector<std::thread> posters;
    for (int poster = 0; poster < 3; ++poster) {
        posters.emplace_back([&, poster] {
            for (int i = 0; i < kPerPoster; ++i) {
                ASSERT_TRUE(MessageQueue::postToThread(loop.id(), platform::WM_USER, poster, i));
            }
        });
    }
    for (auto& t : posters) t.join();
    ASSERT_TRUE(MessageQueue::postToThread(loop.id(), platform::WM_QUIT, 7, 0));
    loop.join();

    EXPECT_EQ(loop.exitCode(), 7);
    ASSERT_EQ(seen.size(), 3u * kPerPoster);
    std::vector<platform::LParam> next(3, 0);
    for (const auto& [poster, seq] : seen) {
        EXPECT_EQ(seq, next[poster]) << "poster " << poster;
        next[poster] = seq + 1;
    }
}

TEST(MessageQueue, PostToThreadNeedsAQueue) {
    std::promise<platform::ThreadId> id;
    std::promise<void> goOn;
    auto goOnFuture = goOn.get_future();
    std::promise<void> made;
    std::thread bare([&] {
        id.set_value(MessageQueue::currentThreadId());
        goOnFuture.wait();
        MessageQueue::current();
        made.set_value();
        Message m;
        while (MessageQueue::current().getMessage(m)) {
        }
    });
    const auto tid = id.get_future().get();
    EXPECT_FALSE(MessageQueue::postToThread(tid, platform::WM_USER, 0, 0));
    goOn.set_value();
    made.get_future().wait();
    EXPECT_TRUE(MessageQueue::postToThread(tid, platform::WM_QUIT, 0, 0));
    bare.join();
    EXPECT_FALSE(MessageQueue::postToThread(tid, platform::WM_USER, 0, 0)) << "the queue ends with its thread";
}

TEST(MessageQueue, PayloadIsOwnedByTheReceiverOrHandedBack) {
    int sum = 0;
    {
        QueueThread loop([&](const Message& m) {
            if (m.id == 5026) sum += platform::PayloadOf<Counted>(m.wParam)->value;
        });
        for (int i = 1; i <= 10; ++i) {
            auto record = std::make_unique<Counted>(i);
            ASSERT_TRUE(MessageQueue::postPayloadToThread(loop.id(), 5026, record));
            EXPECT_EQ(record, nullptr);
        }
        MessageQueue::postToThread(loop.id(), platform::WM_QUIT, 0, 0);
    }
    EXPECT_EQ(sum, 55);
    EXPECT_EQ(Counted::alive, 0) << "each payload freed once handled";

    auto record = std::make_unique<Counted>(1);
    EXPECT_FALSE(MessageQueue::postPayloadToThread(999999, 5026, record));
    ASSERT_NE(record, nullptr) << "a failed post leaves the payload with the poster";
    record.reset();
    EXPECT_EQ(Counted::alive, 0);
}

TEST(MessageQueue, PayloadsStillQueuedWhenTheThreadEndsAreFreed) {
    {
        QueueThread loop([](const Message&) {});
        MessageQueue::postToThread(loop.id(), platform::WM_QUIT, 0, 0);
        loop.join();
        auto record = std::make_unique<Counted>(3);
        EXPECT_FALSE(MessageQueue::postPayloadToThread(loop.id(), 5026, record));
    }
    EXPECT_EQ(Counted::alive, 0);
}

TEST(MessageQueue, QuitComesAfterTheMessagesPostedBeforeIt) {
    auto& queue = MessageQueue::current();
    queue.post(Message{0, platform::WM_USER + 1, 0, 0, nullptr});
    queue.postQuit(3);
    queue.post(Message{0, platform::WM_USER + 2, 0, 0, nullptr});
    Message m;
    ASSERT_TRUE(queue.getMessage(m));
    EXPECT_EQ(m.id, platform::WM_USER + 1);
    ASSERT_TRUE(queue.getMessage(m));
    EXPECT_EQ(m.id, platform::WM_USER + 2);
    EXPECT_FALSE(queue.getMessage(m));
    EXPECT_EQ(m.id, platform::WM_QUIT);
    EXPECT_EQ(m.wParam, 3u);
    EXPECT_FALSE(queue.peekMessage(m));
}

TEST(MessageQueue, TimerSetAgainRunsOnTheNewPeriodOnly) {
    auto& queue = MessageQueue::current();
    queue.setTimer(0, 7, 30);
    const auto reset = Clock::now();
    queue.setTimer(0, 7, 400);
    queue.setTimer(0, 8, 50);

    Message m;
    ASSERT_TRUE(queue.getMessage(m));
    EXPECT_EQ(m.id, platform::WM_TIMER);
    EXPECT_EQ(m.wParam, 8u) << "the 50 ms timer comes first";
    EXPECT_TRUE(queue.killTimer(0, 8));

    ASSERT_TRUE(queue.getMessage(m));
    EXPECT_EQ(m.wParam, 7u);
    EXPECT_GE(Clock::now() - reset, 400ms) << "the replaced 30 ms period never fires";

    ASSERT_TRUE(queue.getMessage(m));
    EXPECT_EQ(m.wParam, 7u) << "it keeps running on its period";
    EXPECT_TRUE(queue.killTimer(0, 7));
    EXPECT_FALSE(queue.killTimer(0, 7));
    EXPECT_FALSE(queue.peekMessage(m));
}

TEST(MessageQueue, TimersMaySetFromAnyThread) {
    std::atomic<int> fired{0};
    QueueThread loop([&](const Message& m) {
        if (m.id == platform::WM_TIMER && m.wParam == 3025) {
            ++fired;
            MessageQueue::current().killTimer(0, 3025);
            MessageQueue::current().postQuit(0);
        }
    });
    // The loop waits without a timer; setting one must wake it.
    std::this_thread::sleep_for(20ms);
    MessageQueue::ofThread(loop.id())->setTimer(0, 3025, 10);
    loop.join();
    EXPECT_EQ(fired, 1);
}

// A paint waits for the posted messages and goes before a due timer; asked
// for twice before it is served, it comes once.
TEST(MessageQueue, APaintComesAfterPostedMessagesAndBeforeTimersOncePerWindow) {
    MessageQueue queue(MessageQueue::currentThreadId());
    queue.setTimer(7, 1, 1);
    std::this_thread::sleep_for(5ms);  // the timer is due
    queue.post(Message{7, platform::WM_USER, 1, 0, nullptr});
    queue.requestPaint(7);
    queue.requestPaint(8);
    queue.requestPaint(7);
    queue.post(Message{7, platform::WM_USER, 2, 0, nullptr});
    std::vector<std::pair<platform::WindowHandle, platform::MessageId>> order;
    Message message;
    while (order.size() < 5 && queue.getMessage(message)) order.emplace_back(message.window, message.id);
    EXPECT_EQ(order, (std::vector<std::pair<platform::WindowHandle, platform::MessageId>>{{7, platform::WM_USER},
                                                                                          {7, platform::WM_USER},
                                                                                          {7, platform::WM_PAINT},
                                                                                          {8, platform::WM_PAINT},
                                                                                          {7, platform::WM_TIMER}}));
    EXPECT_FALSE(queue.peekMessage(message) && message.id == platform::WM_PAINT) << "no paint left";
}

}  // namespace
