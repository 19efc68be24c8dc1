// The devices' connection state: what the keep-alive answer reads of it and
// which changes reach the main window as MicConnectArgs.
#include <Poco/Delegate.h>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "service/devices/DeviceManager.h"
#include "service/events/EventHub.h"

namespace {

class DeviceManagerTest : public testing::Test {
protected:
    void SetUp() override {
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
    }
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

}  // namespace
