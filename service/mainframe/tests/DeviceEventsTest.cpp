// The devices part against the receiver peer on a Unix socket and a
// web-page client on loopback: what the microphone's reports, the
// receiver's comings and goings and the smart pen's directives tell the
// client, and what they ask of the recording.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "service/core/processes/PeerPorts.h"
#include "service/devices/DeviceManager.h"
#include "service/devices/UsbHidDevice.h"
#include "service/mainframe/DeviceEvents.h"
#include "service/mainframe/EnvironCheck.h"
#include "service/mainframe/RecorderHost.h"
#include "service/mainframe/SessionState.h"
#include "service/mainframe/UsageCollector.h"
#include "service/messaging/UdpActionNames.h"
#include "tests/peers/SocketPeerProcess.h"
#include "tests/support/LoopbackSocket.h"

namespace {

using namespace std::chrono_literals;

const char* kReceiver = R"(\\?\HID#VID_040B&PID_2803#7&1a2b&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030})";

class DeviceEventsTest : public testing::Test {
protected:
    DeviceEventsTest() {
        WebClientPort = client.port();
        session.checkHardware = true;
        session.translateType = 0;
        ResetDevices();
    }
    ~DeviceEventsTest() override {
        devices.Stop();
        ResetDevices();
        WebClientPort = 55885;
    }
    static void ResetDevices() {
        auto& record = DeviceManager::GetInstance();
        record.SetMicConnected(false);
        record.SetBoxConnected(false);
        record.SetPenConnected(false);
        record.SetPenBoxConnected(false);
        record.SetMicHardId(0);
        record.SetPenHardId(0);
        for (const int type : {1, 3}) {
            record.RemoveReceiversOfType(type);
            record.RemoveHandheldsOfType(type);
        }
    }
    DeviceEvents::Hooks Hooks() {
        return {[this](int state, const std::string& from) { switches.push_back(std::to_string(state) + from); },
                [] {},
                [] { return false; },
                [] { return 0; },
                [this](unsigned ms) { removalTimer = static_cast<int>(ms); },
                [this] { removalTimer = 0; },
                [] {},
                [this] { ++penStarts; },
                [](unsigned, const std::string&) {}};
    }
    // The datagrams that hold `part`, of those that came within a short while.
    std::vector<std::string> Received(const std::string& part = "") {
        std::vector<std::string> all;
        while (auto datagram = client.next(400ms)) {
            if (datagram->find(part) != std::string::npos) all.push_back(*datagram);
        }
        return all;
    }
    static std::string Notice(const std::string& req, int id, const std::string& escapedText) {
        return R"({"data":")" + escapedText + R"(","id":)" + std::to_string(id) + R"(,"req":")" + req + R"("})";
    }

    lumo::test::LoopbackSocket client;
    lumo::test::HidReceiverPeer receiver;
    SessionState session{StartupParams{}};
    RecorderHost host{session};
    UsbHidDevice hid{CreateSocketHidBackend(receiver.socket())};
    std::vector<std::string> switches;
    int removalTimer = -1;
    int penStarts = 0;
    // No check window: what the devices tell it goes nowhere.
    UsageCollector usage;
    EnvironCheck environCheck{usage, session};
    DeviceEvents devices{session, host, hid, environCheck, Hooks()};
};

TEST_F(DeviceEventsTest, AMicrophoneStateReportReachesTheClient) {
    devices.Start();
    ASSERT_TRUE(receiver.nextWith("open 2803", 5000));
    receiver.tell("report 10010203043aa0");
    const auto notices = Received("60006");
    ASSERT_GE(notices.size(), 4u);
    const std::string report =
        R"({\"connectState\":1,\"featureId\":16,\"isShowVolumnState\":false,\"micHardId\":67305985,\"powerState\":3,\"volumeState\":10})";
    const std::string state =
        R"({\"connectState\":1,\"featureId\":16,\"isShowVolumnState\":true,\"micHardId\":67305985,\"powerState\":14,\"volumeState\":14})";
    EXPECT_EQ(notices[0], Notice("micmessage", 60006, report));
    EXPECT_EQ(notices[1], Notice("micmessage", 60006, state));
    EXPECT_EQ(notices[2], Notice("micpower", 60006, state));
    EXPECT_NE(notices[3].find(R"("req":"micpower")"), std::string::npos);
    // Command 1 (a short press) with nothing recording asks for a start.
    EXPECT_EQ(switches, std::vector<std::string>{"0"});
    EXPECT_EQ(DeviceManager::GetInstance().GetMicHardId(), 67305985u);
}

TEST_F(DeviceEventsTest, TheReceiversBoxTypeIsToldOncePerChange) {
    devices.Start();
    ASSERT_TRUE(receiver.nextWith("open 2803", 5000));
    receiver.tell("report 11010000000030");
    receiver.tell("report 11010000000030");
    const auto notices = Received();
    const auto count = [&](const std::string& part) {
        return std::count_if(notices.begin(), notices.end(),
                             [&](const std::string& n) { return n.find(part) != std::string::npos; });
    };
    EXPECT_EQ(count(Notice("releaseNumber", 60009, R"({\"releaseNumber\":30,\"hardType\":3,\"hardClass\":1})")), 1);
    EXPECT_EQ(count(Notice("boxType", 600, R"({\"boxType\":3})")), 1);
    EXPECT_TRUE(DeviceManager::GetInstance().IsBoxConnected());
}

TEST_F(DeviceEventsTest, VolumeKeysStayOnTheScale) {
    devices.Start();
    ASSERT_TRUE(receiver.nextWith("open 2803", 5000));
    receiver.tell("report 10010000001f80");  // volume 15, connected
    Received();
    receiver.tell("report 10010000001f94");  // the volume-up key
    EXPECT_EQ(receiver.nextWith("write 2803 ", 30000), "write 2803 00200000000f000000");
}

TEST_F(DeviceEventsTest, TheReceiversRemovalAndTheRemovalTimer) {
    devices.Start();
    ASSERT_TRUE(receiver.nextWith("open 2803", 5000));
    Received();
    devices.OnDeviceChange(0x8004, kReceiver);
    const std::string gone =
        Notice("releaseNumber", 60009, R"({\"releaseNumber\":-1,\"hardType\":-1,\"hardClass\":1})");
    EXPECT_EQ(Received(gone).size(), 2u);  // once, and again since the link was open
    EXPECT_FALSE(hid.IsOpen());
    EXPECT_TRUE(receiver.nextWith("close 2803", 30000));

    // A receiver gone while recording is waited for five seconds, then the
    // client is asked to stop.
    session.recordRunning = true;
    DeviceManager::GetInstance().SetBoxConnected(false);
    EXPECT_EQ(removalTimer, 5000);
    DeviceManager::GetInstance().SetBoxConnected(true);
    EXPECT_EQ(removalTimer, 0);
    devices.OnTimerUsbRemove();
    const auto notices = Received();
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0], R"({"data":{"action":"stoprecorder","stoprecorder":0},"id":60001,"req":"stoprecorder"})");
    EXPECT_EQ(notices[1], R"({"data":{"action":"keeplive","connectState":false,"micHardId":0},"id":123,"rsp":200})");

    devices.OnDeviceChange(0x8000, kReceiver);
    EXPECT_TRUE(hid.IsOpen());
}

TEST_F(DeviceEventsTest, TheMicrophoneComingBackIsRemindedOnce) {
    devices.Start();
    ASSERT_TRUE(receiver.nextWith("open 2803", 5000));
    for (int i = 0; i < 3; ++i) receiver.tell("report 10010203043aa0");
    EXPECT_EQ(Received("micConnect").size(), 1u);
}

TEST_F(DeviceEventsTest, ThePensStatusAndItsBounds) {
    devices.OnSmartPenMessage(
        R"({"from":"smartPen","directives":"penStatus","args":{"penId":"77","status":"1","number":"2"}})");
    const std::string state =
        R"({\"connectState\":1,\"featureId\":16,\"from\":\"smartPen\",\"isShowVolumnState\":true,\"micHardId\":77,\"powerState\":14,\"volumeState\":14})";
    EXPECT_EQ(Received("60006"),
              (std::vector<std::string>{Notice("miclogin", 60006, state), Notice("micmessage", 60006, state),
                                        Notice("micpower", 60006, state)}));
    auto entries = DeviceManager::GetInstance().GetDevices();
    EXPECT_EQ(entries.size(), 3u);

    devices.OnSmartPenMessage(
        R"({"from":"smartPen","directives":"penStatus","args":{"penId":"77","status":"1","number":"999999"}})");
    entries = DeviceManager::GetInstance().GetDevices();
    EXPECT_EQ(entries.size(), 1u + DeviceEvents::kMaxPenReceivers);

    Received();
    devices.OnSmartPenMessage(R"({"from":"smartPen","directives":"startRecord"})");  // nobody logged in
    EXPECT_EQ(penStarts, 1);
    devices.OnSmartPenMessage(R"({"from":"smartPen","directives":"finishedRecord"})");
    devices.OnSmartPenMessage(R"({"from":"board","directives":"finishedRecord"})");
    EXPECT_EQ(Received("clientcmd"),
              std::vector<std::string>{
                  R"({"data":{"cmdtype":"c2nw_recordstop","from":"smartPen"},"id":60009,"req":"clientcmd"})"});
    EXPECT_THROW(devices.OnSmartPenMessage("{not json"), Poco::Exception);
}

TEST_F(DeviceEventsTest, MicPowerAnswersTheAsker) {
    lumo::test::LoopbackSocket asker;
    devices.OnMicPower(UDPEventArgs("micpower", 5, "{}", asker.address(), ServiceActions()));
    EXPECT_EQ(asker.next(), Notice("micpower", 60007,
                                   R"({\"connectState\":false,\"micHardId\":0,\"powerState\":16,\"volumeState\":16})"));
}

}  // namespace
