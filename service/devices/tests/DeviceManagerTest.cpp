// The devices' connection state: what the keep-alive answer reads of it and
// which changes reach the main window as MicConnectArgs; the device list
// and the notices that reach a web-page client on loopback.
#include <Poco/Delegate.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/runtime/UdpTextMessage.h"
#include "service/core/processes/PeerPorts.h"
#include "service/devices/DeviceManager.h"
#include "service/events/EventHub.h"
#include "tests/support/LoopbackSocket.h"

namespace {

class DeviceManagerTest : public testing::Test {
protected:
    void SetUp() override {
        WebClientPort = client.port();
        Reset();
        EventHub::Instance()->MicConnectEvent() += Poco::delegate(this, &DeviceManagerTest::On);
    }
    void TearDown() override {
        EventHub::Instance()->MicConnectEvent() -= Poco::delegate(this, &DeviceManagerTest::On);
        Reset();
    }
    static void Reset() {
        auto& devices = DeviceManager::GetInstance();
        devices.SetPenBoxConnected(false);
        devices.SetMicConnected(false);
        devices.SetBoxConnected(false);
        devices.SetPenConnected(false);
        devices.SetMicHardId(0);
        devices.SetPenHardId(0);
        devices.RemoveReceiversOfType(1);
        devices.RemoveReceiversOfType(3);
        devices.RemoveHandheldsOfType(1);
        devices.RemoveHandheldsOfType(3);
    }
    // Every datagram that came within a short while.
    std::vector<std::string> Received() {
        std::vector<std::string> all;
        while (auto datagram = client.next(std::chrono::milliseconds(300))) all.push_back(*datagram);
        return all;
    }
    static std::string Box(int receivers) {
        return R"({"data":{"action":"boxDeviceInfo","receiveBoxNum":)" + std::to_string(receivers) +
               R"(},"id":60001,"req":"boxDeviceInfo"})";
    }

    lumo::test::LoopbackSocket client;
    void On(const void*, MicConnectArgs& args) { raised.emplace_back(args.GetKind(), args.IsConnected()); }

    std::vector<std::pair<int, bool>> raised;
};

TEST_F(DeviceManagerTest, KindNameConnectionAndHardwareId) {
    auto& devices = DeviceManager::GetInstance();
    EXPECT_FALSE(devices.IsMicConnected());
    EXPECT_STREQ(devices.GetDeviceKindName(), "mic");
    EXPECT_EQ(devices.GetMicHardId(), 0u);

    devices.SetPenConnected(true);
    devices.SetPenHardId(77);
    EXPECT_TRUE(devices.IsMicConnected());
    EXPECT_STREQ(devices.GetDeviceKindName(), "smartPen");
    EXPECT_EQ(devices.GetMicHardId(), 77u);

    devices.SetMicConnected(true);
    devices.SetMicHardId(0xFFFFFFF0u);
    EXPECT_STREQ(devices.GetDeviceKindName(), "mic");
    EXPECT_EQ(devices.GetMicHardId(), 0xFFFFFFF0u);
}

TEST_F(DeviceManagerTest, EitherReceiverCountsAsTheBox) {
    auto& devices = DeviceManager::GetInstance();
    EXPECT_FALSE(devices.IsBoxConnected());
    devices.SetPenBoxConnected(true);
    EXPECT_TRUE(devices.IsBoxConnected());
    devices.SetPenBoxConnected(false);
    devices.SetBoxConnected(true);
    EXPECT_TRUE(devices.IsBoxConnected());
}

TEST_F(DeviceManagerTest, ChangesRaiseTheEventUnlessTheOtherDeviceIsFullyThere) {
    auto& devices = DeviceManager::GetInstance();
    devices.SetMicConnected(true);
    devices.SetBoxConnected(true);
    devices.SetPenConnected(true);  // the microphone and its box are there: not raised
    devices.SetPenBoxConnected(true);
    devices.SetBoxConnected(false);  // the pen and its receiver are there: not raised
    EXPECT_EQ(raised, (std::vector<std::pair<int, bool>>{{0, true}, {1, true}}));
}

TEST_F(DeviceManagerTest, ReceiverCountsReachTheClient) {
    auto& devices = DeviceManager::GetInstance();
    devices.NotifyBoxDeviceInfo();  // an empty list
    EXPECT_EQ(Received(), std::vector<std::string>{Box(0)});

    devices.AddDevice({0, 1, 1, "5"});  // a handheld microphone alone: nothing
    EXPECT_TRUE(Received().empty());
    devices.AddDevice({0, 1, 1, "5"});  // the same handheld again: ignored, nothing sent
    EXPECT_TRUE(Received().empty());
    EXPECT_EQ(devices.GetDevices().size(), 1u);

    devices.AddDevice({1, 3, 1, "1"});
    devices.AddDevice({1, 1, 1, "1"});
    devices.AddDevice({1, 1, 1, "1"});  // a second identical receiver counts
    EXPECT_EQ(Received(), (std::vector<std::string>{Box(1), Box(1), Box(1), Box(2), Box(1)}));

    devices.RemoveDevice({1, 7, 0, ""});  // nothing of that type: still reported
    EXPECT_EQ(Received(), (std::vector<std::string>{Box(2), Box(1)}));
    devices.RemoveReceiversOfType(1);
    devices.RemoveReceiversOfType(3);
    EXPECT_TRUE(Received().empty());
    devices.AddDeviceIfNone({1, 1, 1, "1"});  // the handheld is still there
    EXPECT_EQ(devices.GetDevices().size(), 1u);
    EXPECT_TRUE(Received().empty());
}

TEST_F(DeviceManagerTest, NoticesOfEachFamily) {
    auto& devices = DeviceManager::GetInstance();
    const std::string report = R"({"featureId":16,"micHardId":67305985})";
    devices.SendMicMessage(1, "micmessage", report);
    EXPECT_EQ(Received(), std::vector<std::string>{UdpTextMessage("micmessage", 60006, report).ToString()});
    EXPECT_EQ(raised, (std::vector<std::pair<int, bool>>{{0, false}}));
    EXPECT_EQ(UdpTextMessage("micmessage", 60006, report).ToString(),
              R"({"data":"{\"featureId\":16,\"micHardId\":67305985}","id":60006,"req":"micmessage"})");

    raised.clear();
    devices.SendMicMessage(1, "miclogin", "");  // only the connection state
    EXPECT_EQ(Received(),
              std::vector<std::string>{R"({"data":{"micC":false,"smartMicC":false},"id":60001,"req":"micChange"})"});

    devices.SetPenConnected(true);
    raised.clear();
    devices.SendMicMessage(1, "micmessage", "a");  // the pen is the device in use: dropped
    devices.SendMicMessage(1, "micpower", "b");    // never dropped
    devices.SendMicMessage(3, "micmessage", "c");  // a pen notice raises nothing
    devices.SendMicMessage(1, "miclogin", "d");    // "micChange", then dropped
    EXPECT_EQ(Received(),
              (std::vector<std::string>{UdpTextMessage("micpower", 60006, "b").ToString(),
                                        UdpTextMessage("micmessage", 60006, "c").ToString(),
                                        R"({"data":{"micC":false,"smartMicC":true},"id":60001,"req":"micChange"})"}));
    EXPECT_TRUE(raised.empty());
    EXPECT_EQ(devices.GetLastMessageData(), "d");

    devices.SetMicConnected(true);
    devices.SetBoxConnected(true);
    devices.SendMicMessage(3, "micshutdown", "e");  // the microphone and its box are in use
    EXPECT_TRUE(Received().empty());
}

}  // namespace
