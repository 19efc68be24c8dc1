// The frames of the cloud websocket as the receive thread hands them on:
// which become captions on the forwarding thread and which never do.
#include <Poco/Delegate.h>
#include <Poco/Net/WebSocket.h>
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "service/events/EventHub.h"
#include "service/speech/CaptionForwarding.h"
#include "service/speech/CloudSpeechEngine.h"
#include "service/speech/WebsocketRecognizer.h"
#include "tests/support/WaitUntil.h"

namespace {

using namespace std::chrono_literals;
using Poco::Net::WebSocket;

struct Captions {
    std::mutex lock;
    std::vector<std::string> texts;
    void OnResult(const void*, RecognizerResultEventArgs& args) {
        std::lock_guard guard(lock);
        texts.push_back(args.GetResult());
    }
    std::vector<std::string> Seen() {
        std::lock_guard guard(lock);
        return texts;
    }
};

constexpr int kFin = WebSocket::FRAME_FLAG_FIN;

TEST(CloudSpeechEngine, OnlyTextMessagesBecomeCaptions) {
    WebsocketRecognizer::GetInstance();  // the forwarding thread
    struct Frame {
        int flags;
        std::string bytes;
    };
    struct Case {
        const char* name;
        std::vector<Frame> frames;
        std::vector<std::string> captions;
    } const cases[] = {
        {"whole text", {{kFin | WebSocket::FRAME_OP_TEXT, "r1"}}, {"r1"}},
        {"text up to a zero byte", {{kFin | WebSocket::FRAME_OP_TEXT, std::string("ab\0cd", 5)}}, {"ab"}},
        {"two fragments",
         {{WebSocket::FRAME_OP_TEXT, "first "}, {kFin | WebSocket::FRAME_OP_CONT, "last"}},
         {"first last"}},
        {"three fragments",
         {{WebSocket::FRAME_OP_TEXT, "a"}, {WebSocket::FRAME_OP_CONT, "b"}, {kFin | WebSocket::FRAME_OP_CONT, "c"}},
         {"abc"}},
        {"a continuation without its first fragment", {{kFin | WebSocket::FRAME_OP_CONT, "orphan"}}, {}},
        {"binary", {{kFin | WebSocket::FRAME_OP_BINARY, "pcm"}}, {}},
        {"ping", {{kFin | WebSocket::FRAME_OP_PING, "p"}}, {}},
        {"pong", {{kFin | WebSocket::FRAME_OP_PONG, "p"}}, {}},
        {"close", {{kFin | WebSocket::FRAME_OP_CLOSE, "\x03\xe8"}}, {}},
        {"a new first fragment drops the unfinished one",
         {{WebSocket::FRAME_OP_TEXT, "lost"},
          {WebSocket::FRAME_OP_TEXT, "kept"},
          {kFin | WebSocket::FRAME_OP_CONT, "!"}},
         {"kept!"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Captions captions;
        EventHub::Instance()->RecognizerResultEvent() += Poco::delegate(&captions, &Captions::OnResult);
        CloudSpeechEngine engine(nullptr);
        for (const Frame& frame : c.frames) {
            engine.OnWebsocketFrame(frame.bytes.data(), frame.flags, static_cast<int>(frame.bytes.size()));
        }
        // A marker after the frames: everything before it has been handled.
        engine.OnWebsocketFrame("end", kFin | WebSocket::FRAME_OP_TEXT, 3);
        EXPECT_TRUE(
            lumo::test::WaitUntil([&] { return !captions.Seen().empty() && captions.Seen().back() == "end"; }, 10s));
        std::vector<std::string> seen = captions.Seen();
        seen.pop_back();
        EXPECT_EQ(seen, c.captions);
        EventHub::Instance()->RecognizerResultEvent() -= Poco::delegate(&captions, &Captions::OnResult);
    }
}

}  // namespace
