// The outside recording peer on a loopback socket, and the hand-over of a
// finished lesson through the upload tool's pipe served by the test.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "common/app/LessonFolder.h"
#include "platform/PipeServer.h"
#include "service/core/paths/DataPaths.h"
#include "service/mainframe/LessonHandOver.h"
#include "service/mainframe/RecordingPeer.h"
#include "service/mainframe/SessionState.h"
#include "service/messaging/UdpActionNames.h"
#include "tests/support/LogCapture.h"
#include "tests/support/LoopbackSocket.h"
#include "tests/support/TestFolders.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

UDPEventArgs Request(const std::string& word, const std::string& data) {
    return UDPEventArgs(word, 1, data, Poco::Net::SocketAddress("127.0.0.1", 9), ServiceActions());
}

std::string Port(const lumo::test::LoopbackSocket& socket) { return std::to_string(socket.port()); }

TEST(RecordingPeer, ALoggedInPeerHearsTheRecordingAndNoneHearsBeforeIt) {
    SessionState session{StartupParams()};
    RecordingPeer peer(session);
    lumo::test::LoopbackSocket socket;

    // No peer yet: nothing is sent anywhere, and a log-in without a port is not answered.
    peer.SendRecordToSecondRecorder("W", RecordingPeer::kStart, "/l/1");
    EXPECT_TRUE(peer.OnRBLogin(Request("RBLogin", "{}")));
    EXPECT_EQ(socket.next(300ms), std::nullopt);

    EXPECT_TRUE(peer.OnRBLogin(Request("RBLogin", R"({"udpPort":)" + Port(socket) + "}")));
    EXPECT_EQ(socket.next(), R"({"data":{"other":"","rbStatus":false},"id":1234,"req":"RBLoginRes"})");
    session.recordStarting = true;
    EXPECT_TRUE(peer.OnRBLogin(Request("RBLogin", "{}")));  // the port given before
    EXPECT_EQ(socket.next(), R"({"data":{"other":"","rbStatus":true},"id":1234,"req":"RBLoginRes"})");

    struct Case {
        RecordingPeer::Command command;
        const char* weikeId;
        const char* text;
    } const cases[] = {
        {RecordingPeer::kStart, "W", "1"},
        {RecordingPeer::kPause, "", "2"},
        {RecordingPeer::kResume, "", "3"},
        {RecordingPeer::kStop, "", "0"},
    };
    for (const Case& c : cases) {
        peer.SendRecordToSecondRecorder(c.weikeId, c.command, "/l/20240501143000");
        EXPECT_EQ(socket.next(), std::string(R"({"data":{"command":")") + c.text + R"(","weikeId":")" + c.weikeId +
                                     R"(","weikePath":"\/l\/20240501143000\/RBvideo.mp4"},"id":1234,"req":"Record"})");
    }
    EXPECT_ANY_THROW(peer.OnRBLogin(Request("RBLogin", R"({"udpPort":"x"})")));
}

TEST(RecordingPeer, OnlyItsStopAnswerReleasesTheHandOver) {
    SessionState session{StartupParams()};
    RecordingPeer peer(session);
    lumo::test::LoopbackSocket socket;
    peer.OnRBLogin(Request("RBLogin", R"({"udpPort":)" + Port(socket) + "}"));
    socket.next();
    struct Case {
        const char* word;
        const char* data;
        bool released;
    } const cases[] = {
        {"RecordRes", R"({"rbStatus":"1","command":1})", false},
        {"RecordRes", R"({"rbStatus":"0"})", false},
        {"RecordRes", R"({"rbStatus":"1"})", true},
        {"RecordRes", R"({"rbStatus":1,"command":0})", true},
        {"RecordRes", R"({"rbStatus":"yes"})", false},
        {"RBRecordEnd", "{}", true},
        {"RBRecordEnd", R"({"weikeId":"W7"})", true},
    };
    for (const Case& c : cases) {
        // Each stop forgets the answers before it.
        peer.SendRecordToSecondRecorder("", RecordingPeer::kStop, "/l/1");
        socket.next();
        EXPECT_FALSE(peer.WaitForAnswer(0)) << c.data;
        EXPECT_TRUE(std::string(c.word) == "RecordRes" ? peer.OnRecordRes(Request(c.word, c.data))
                                                       : peer.OnRBRecordEnd(Request(c.word, c.data)));
        EXPECT_EQ(peer.WaitForAnswer(0), c.released) << c.word << " " << c.data;
    }
    EXPECT_EQ(peer.GetCourseId(), "W7");
}

class HandOverTest : public ::testing::Test {
protected:
    HandOverTest() {
        SetDataRootPath((lumo::test::TestRoot() / "lessons").string());
        folder = GetCourseDir();
    }

    SessionState session{StartupParams()};
    RecordingPeer peer{session};
    std::string folder;
};

TEST_F(HandOverTest, TheFolderGoesIntoThePipeOnceAsItsBytes) {
    platform::PipeServer pipe(lumo::app::kUploadPipeName);
    EXPECT_TRUE(NotifyUploadPath(peer));
    EXPECT_EQ(pipe.receive(5000), folder);
    EXPECT_EQ(pipe.receive(300), std::nullopt);
}

TEST_F(HandOverTest, TheUploadToolIsWaitedForWhileItStarts) {
    auto late = std::async(std::launch::async, [] {
        std::this_thread::sleep_for(700ms);
        platform::PipeServer pipe(lumo::app::kUploadPipeName);
        return pipe.receive(10000);
    });
    EXPECT_TRUE(NotifyUploadPath(peer, 5000));
    EXPECT_EQ(late.get(), folder);
}

TEST_F(HandOverTest, ALessonNoUploadToolTakesIsAnError) {
    lumo::test::LogCapture log;
    EXPECT_FALSE(NotifyUploadPath(peer, 600));
    EXPECT_TRUE(log.contains("the upload tool did not take the lesson " + folder)) << log.text();
}

TEST_F(HandOverTest, ThePeersVideoWaitsALittleForItsAnswer) {
    lumo::test::LoopbackSocket socket;
    peer.OnRBLogin(Request("RBLogin", R"({"udpPort":)" + Port(socket) + "}"));
    peer.SendRecordToSecondRecorder("", RecordingPeer::kStop, folder);
    std::ofstream(std::filesystem::path(folder) / "RBvideo.mp4") << "video";
    platform::PipeServer pipe(lumo::app::kUploadPipeName);

    const auto asked = Clock::now();
    EXPECT_TRUE(NotifyUploadPath(peer));
    EXPECT_GE(Seconds(Clock::now() - asked), 0.45) << "no answer: the whole 500 ms";
    EXPECT_EQ(pipe.receive(5000), folder);

    peer.OnRBRecordEnd(Request("RBRecordEnd", "{}"));
    EXPECT_TRUE(NotifyUploadPath(peer));
    EXPECT_EQ(pipe.receive(5000), folder);
}

}  // namespace
