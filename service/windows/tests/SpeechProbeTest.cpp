#include <Poco/Net/NetException.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/WebSocket.h>
#include <gtest/gtest.h>

#include <fstream>

#include "service/windows/SpeechProbe.h"
#include "tests/peers/SpeechPeer.h"
#include "tests/support/TestFolders.h"
#include "tests/support/WaitUntil.h"

using lumo::test::SpeechPeer;

namespace {

const SpeechAccount kAccount{"", "w2Jn6s", "Tz7Kp3Mv8R", "secret-of-the-test"};

std::filesystem::path Recording(std::size_t bytes) {
    const auto path = lumo::test::TestRoot() / "test.pcm";
    std::ofstream(path, std::ios::binary) << std::string(bytes, '\x01');
    return path;
}

SpeechAccount At(const std::string& host) {
    SpeechAccount account = kAccount;
    account.host = host;
    return account;
}

struct Streamed {
    int score;
    std::string text;
};

// Connects to the peer and streams a recording of `bytes` at a tenth of the pace.
Streamed Stream(SpeechPeer& peer, std::size_t bytes = 12800) {
    const std::atomic<bool> stop{false};
    SpeechProbe probe(At(peer.host()), Recording(bytes), stop, 10);
    probe.ConnectSpeechSocket();
    const int score = probe.StreamTestAudio();
    return {score, probe.RecognizedText()};
}

constexpr int kFinText = static_cast<int>(Poco::Net::WebSocket::FRAME_FLAG_FIN) | Poco::Net::WebSocket::FRAME_OP_TEXT;

}  // namespace

TEST(SpeechProbeTest, TheRecordingGoesUpIn1280ByteFramesAndEndsWithTheMarker) {
    SpeechPeer peer;
    Stream(peer, 1281);
    ASSERT_TRUE(lumo::test::WaitUntil([&] { return peer.gotEndMarker(); }, std::chrono::seconds(5)));
    EXPECT_EQ(peer.frameSizes(), (std::vector<int>{1280, 1}));
    const auto upgrades = peer.upgrades();
    ASSERT_EQ(upgrades.size(), 1u);
    EXPECT_EQ(
        upgrades[0].uri.rfind("/ast?lang=cn&codec=pcm_s16le&bitrate=16000&authString=v1.0%2Cw2Jn6s%2CTz7Kp3Mv8R%2C", 0),
        0u)
        << upgrades[0].uri;
}

TEST(SpeechProbeTest, TheScoreComparesTheFinalWordsWithTheReference) {
    // The reference's 100 characters are three UTF-8 bytes each.
    const std::vector<std::string> all{SpeechProbe::kReferenceText};
    const std::vector<std::string> half{std::string(SpeechProbe::kReferenceText).substr(0, 150)};
    struct Case {
        const char* name;
        SpeechPeer::Script script;
        int score;
    };
    const Case cases[] = {
        {"exact", {{SpeechPeer::Result(all)}}, 99},
        {"half", {{SpeechPeer::Result(half)}}, 50},
        {"in two fragments", {{SpeechPeer::Result(all)}, true}, 99},
        {"not final", {{SpeechPeer::Result(all, "1")}}, 0},
        {"punctuation skipped", {{SpeechPeer::Result({"，", "，"}), SpeechPeer::Result(half)}}, 50},
        {"not JSON, then words", {{"{broken", SpeechPeer::Result(half)}}, 50},
        {"twice the text", {{SpeechPeer::Result(all), SpeechPeer::Result(all)}}, 100},
    };
    for (const Case& c : cases) {
        SpeechPeer peer(c.script);
        EXPECT_EQ(Stream(peer).score, c.score) << c.name;
    }
}

TEST(SpeechProbeTest, FramesAreReadByTheirLengthAndALoneContinuationIsDropped) {
    const std::atomic<bool> stop{false};
    SpeechProbe probe(kAccount, "", stop);
    const std::string words = SpeechPeer::Result({"商业", "模式"});
    // A full buffer without a zero byte: nothing past it is read.
    std::vector<char> full(SpeechProbe::kReceiveBufferBytes, ' ');
    std::copy(words.begin(), words.end(), full.begin());
    probe.OnSocketFrame(full.data(), kFinText, static_cast<int>(full.size()));
    EXPECT_EQ(probe.RecognizedText(), "商业模式");

    probe.OnSocketFrame(words.data(), Poco::Net::WebSocket::FRAME_FLAG_FIN, static_cast<int>(words.size()));
    EXPECT_EQ(probe.RecognizedText(), "商业模式");

    const std::size_t half = words.size() / 2;
    probe.OnSocketFrame(words.data(), Poco::Net::WebSocket::FRAME_OP_TEXT, static_cast<int>(half));
    probe.OnSocketFrame(words.data() + half, Poco::Net::WebSocket::FRAME_FLAG_FIN,
                        static_cast<int>(words.size() - half));
    EXPECT_EQ(probe.RecognizedText(), "商业模式商业模式");
}

TEST(SpeechProbeTest, TheScoreNeverDividesByZeroAndStaysWithin100) {
    const std::atomic<bool> stop{false};
    SpeechProbe probe(kAccount, "", stop);
    EXPECT_EQ(probe.ScoreRecognition(SpeechProbe::kReferenceText), 0);
    probe.AppendRecognizedWords(SpeechPeer::Result({"商业"}));
    EXPECT_EQ(probe.ScoreRecognition(""), 0);
    EXPECT_EQ(probe.ScoreRecognition("商"), 100);
    EXPECT_EQ(probe.ScoreRecognition("商业模式"), 50);
}

TEST(SpeechProbeTest, ConnectionFailuresKeepTheirKind) {
    const std::atomic<bool> stop{false};
    {
        SpeechProbe probe(At("no-such-host.invalid"), "", stop);
        EXPECT_THROW(probe.ConnectSpeechSocket(), Poco::Net::DNSException);
    }
    {
        SpeechPeer silent({{}, false, true});
        SpeechProbe probe(At(silent.host()), "", stop);
        EXPECT_THROW(probe.ConnectSpeechSocket(), Poco::TimeoutException);
    }
    {
        Poco::Net::ServerSocket closed(Poco::Net::SocketAddress("127.0.0.1", 0));
        const std::string host = "127.0.0.1:" + std::to_string(closed.address().port());
        closed.close();
        SpeechProbe probe(At(host), "", stop);
        EXPECT_THROW(probe.ConnectSpeechSocket(), Poco::Net::ConnectionRefusedException);
        EXPECT_FALSE(probe.HasSocket());
    }
}

TEST(SpeechProbeTest, WithoutARecordingNothingIsSentAndTheScoreIsZero) {
    SpeechPeer peer({{SpeechPeer::Result({SpeechProbe::kReferenceText})}});
    const std::atomic<bool> stop{false};
    SpeechProbe probe(At(peer.host()), lumo::test::TestRoot() / "missing.pcm", stop);
    probe.ConnectSpeechSocket();
    EXPECT_EQ(probe.StreamTestAudio(), 0);
    EXPECT_TRUE(peer.frameSizes().empty());
    EXPECT_FALSE(probe.HasSocket());
}
