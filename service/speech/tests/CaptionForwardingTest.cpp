// The forwarding thread and the result handler, with the web-page client and
// the service's own port played by sockets on 127.0.0.1.
#include <Poco/Delegate.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/window/MessageQueue.h"
#include "service/core/processes/PeerPorts.h"
#include "service/events/EventHub.h"
#include "service/speech/CaptionForwarding.h"
#include "service/speech/CaptionResultHandler.h"
#include "service/speech/CaptionState.h"
#include "service/speech/WebsocketRecognizer.h"
#include "tests/support/LoopbackSocket.h"
#include "tests/support/WaitUntil.h"

namespace {

using namespace std::chrono_literals;
using lumo::test::LoopbackSocket;

class CaptionForwardingTest : public ::testing::Test {
protected:
    void SetUp() override {
        WebsocketRecognizer::GetInstance();  // the forwarding thread runs from here on
        WebClientPort = client.port();
        WebClientPortLearned = true;
        ServicePort = service.port();
    }

    // The datagrams that reach the socket within the time.
    static std::vector<std::string> Drain(LoopbackSocket& socket, std::chrono::milliseconds quiet = 300ms) {
        std::vector<std::string> got;
        while (auto datagram = socket.next(quiet)) got.push_back(*datagram);
        return got;
    }

    LoopbackSocket client;
    LoopbackSocket service;
};

TEST_F(CaptionForwardingTest, AStreamsTokenIsToldAsTheEngineKindAsks) {
    struct Case {
        int kind;
        bool portLearned;
        std::vector<std::string> notices;
    } const cases[] = {
        {2,
         true,
         {R"({"data":{"token":"tokA"},"id":60001,"req":"CenterToken"})",
          R"({"data":{"status":1},"id":60001,"req":"CenterNetStatus"})"}},
        {0,
         true,
         {R"({"data":{"status":1},"id":60001,"req":"LocalNetStatus"})",
          R"({"data":{"token":"tokA"},"id":60001,"req":"CenterToken"})"}},
        {1, true, {}},
        {-1, true, {}},
        // Before the client told its port, the token goes nowhere.
        {2, false, {R"({"data":{"status":1},"id":60001,"req":"CenterNetStatus"})"}},
        {0, false, {R"({"data":{"status":1},"id":60001,"req":"LocalNetStatus"})"}},
    };
    for (const Case& c : cases) {
        WebClientPortLearned = c.portLearned;
        CaptionState::engineKind = c.kind;
        CaptionState::tokenReady = false;
        ASSERT_TRUE(CaptionForwarding::Post(CaptionForwarding::kTokenStarted,
                                            std::make_unique<RecognizerResultEventArgs>("tokA", false, 0)));
        EXPECT_EQ(Drain(client), c.notices) << "engine kind " << c.kind << (c.portLearned ? "" : ", port not learned");
        EXPECT_TRUE(CaptionState::tokenReady) << "engine kind " << c.kind;
        ASSERT_TRUE(
            platform::MessageQueue::postToThread(CaptionForwarding::ThreadId(), CaptionForwarding::kTokenEnded, 0, 0));
        EXPECT_TRUE(lumo::test::WaitUntil([] { return !CaptionState::tokenReady; }, 5s));
    }
    CaptionState::engineKind = -1;
    EXPECT_TRUE(Drain(service, 100ms).empty());
}

TEST_F(CaptionForwardingTest, TheEngineChoiceGoesToBothPortsOnce) {
    CaptionForwarding::TellEngineResult(-1);
    const std::string told = R"({"data":{"type":-1},"id":60001,"req":"EngineType"})";
    EXPECT_EQ(Drain(client), std::vector<std::string>{told});
    EXPECT_EQ(Drain(service), std::vector<std::string>{told});
}

// A recognizer that answers HandleError as it is told and counts the calls.
class ErrorCounter : public Recognizer {
public:
    bool takes = false;
    std::vector<int> errors;

    int Init(int) override { return 0; }
    int Start(RecognizerStartParams) override { return 0; }
    int Stop(bool) override { return 0; }
    void SetEngineType(int) override {}
    bool RestartSession(int, int) override { return takes; }
    bool HandleError(int error) override {
        errors.push_back(error);
        return takes;
    }
    void Pause() override {}
    void Resume() override {}
    void StartOfflineAudio(std::string, int, std::int64_t) override {}
    void EndOfflineAudio(int, std::int64_t, int) override {}
    void SetAudioEnabled(bool) override {}
    int CheckEngine(int) override { return 0; }
};

TEST_F(CaptionForwardingTest, OnlyTextsReachTheClientAsCaptions) {
    struct Case {
        const char* text;
        int code;
        bool recognizerTakes;
        bool handed;     // to HandleError
        bool forwarded;  // as "msc"
    } const cases[] = {
        {"你好", 0, false, false, true},     {"", 800004, false, false, false},
        {"", 10, true, true, false},         {"", 10, false, true, false},  // no empty caption
        {"late text", 5, false, true, true},
    };
    for (const Case& c : cases) {
        ErrorCounter recognizer;
        recognizer.takes = c.recognizerTakes;
        CaptionResultHandler handler(recognizer, [] { return 61234; });
        RecognizerResultEventArgs args(c.text, false, c.code);
        handler.OnRecognizerResult(nullptr, args);
        EXPECT_EQ(!recognizer.errors.empty(), c.handed) << c.code;
        const std::vector<std::string> got = Drain(client, 200ms);
        ASSERT_EQ(got.size(), c.forwarded ? 1u : 0u) << c.code;
        if (c.forwarded) {
            const std::string expected = std::string(R"({"data":{"absulateTime":)");
            EXPECT_EQ(got[0].rfind(expected, 0), 0u) << got[0];
            EXPECT_NE(got[0].find(std::string(R"("result":")") + c.text + R"(","time":61234},"id":60001,"req":"msc"})"),
                      std::string::npos)
                << got[0];
        }
    }
}

TEST_F(CaptionForwardingTest, ResultsAreRaisedOnTheForwardingThreadInOrder) {
    struct Seen {
        std::mutex mutex;
        std::vector<std::string> texts;
        std::vector<platform::ThreadId> threads;
        void OnResult(const void*, RecognizerResultEventArgs& args) {
            std::lock_guard lock(mutex);
            texts.push_back(args.GetResult() + "/" + std::to_string(args.GetErrorCode()));
            threads.push_back(platform::MessageQueue::currentThreadId());
        }
    } seen;
    EventHub::Instance()->RecognizerResultEvent() += Poco::delegate(&seen, &Seen::OnResult);
    ASSERT_TRUE(CaptionForwarding::Post(CaptionForwarding::kResultText,
                                        std::make_unique<RecognizerResultEventArgs>("一", false, 0)));
    ASSERT_TRUE(CaptionForwarding::PostRecognizerCode(10));
    ASSERT_TRUE(CaptionForwarding::Post(CaptionForwarding::kResultText,
                                        std::make_unique<RecognizerResultEventArgs>("二", false, 0)));
    EXPECT_TRUE(lumo::test::WaitUntil(
        [&] {
            std::lock_guard lock(seen.mutex);
            return seen.texts.size() == 3;
        },
        5s));
    EventHub::Instance()->RecognizerResultEvent() -= Poco::delegate(&seen, &Seen::OnResult);
    std::lock_guard lock(seen.mutex);
    EXPECT_EQ(seen.texts, (std::vector<std::string>{"一/0", "/10", "二/0"}));
    for (const platform::ThreadId thread : seen.threads) EXPECT_EQ(thread, CaptionForwarding::ThreadId());
}

}  // namespace
