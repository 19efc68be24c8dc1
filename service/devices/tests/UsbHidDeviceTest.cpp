// The microphone receiver's HID link against the receiver peer on a Unix
// socket, and its reports taken apart.
#include <Poco/Delegate.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <vector>

#include "service/core/processes/PeerPorts.h"
#include "service/devices/DeviceManager.h"
#include "service/devices/UsbHidDevice.h"
#include "service/devices/UsbHidReport.h"
#include "service/events/EventHub.h"
#include "tests/peers/SocketPeerProcess.h"
#include "tests/support/LoopbackSocket.h"

namespace {

std::vector<std::uint8_t> Bytes(std::initializer_list<int> values) { return {values.begin(), values.end()}; }

struct ReportCase {
    std::vector<std::uint8_t> bytes;
    int micHardId, power, volume, connect, command;
    bool volumeAction, volumeUp, login, shutdown;
    int boxType;
    const char* json;
};

class ReportFields : public testing::TestWithParam<ReportCase> {};

TEST_P(ReportFields, Parse) {
    const ReportCase& c = GetParam();
    const UsbHidReport report(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(report.GetMicHardId(), c.micHardId);
    EXPECT_EQ(report.GetPowerState(), c.power);
    EXPECT_EQ(report.GetVolumeState(), c.volume);
    EXPECT_EQ(report.GetConnectState(), c.connect);
    EXPECT_EQ(report.GetMicCommand(), c.command);
    EXPECT_EQ(report.IsVolumeAction(), c.volumeAction);
    EXPECT_EQ(report.IsVolumeUp(), c.volumeUp);
    EXPECT_EQ(report.IsLogin(), c.login);
    EXPECT_EQ(report.IsShutdown(), c.shutdown);
    EXPECT_EQ(report.GetBoxType(), c.boxType);
    EXPECT_EQ(report.ToJson(), c.json);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReportFields,
    testing::Values(
        ReportCase{
            Bytes({0x10, 1, 2, 3, 4, 0x3A, 0xA0}), 67305985, 3, 10, 1, 1, false, false, false, false, 0,
            R"({"connectState":1,"featureId":16,"isShowVolumnState":false,"micHardId":67305985,"powerState":3,"volumeState":10})"},
        // The command counts only while connected.
        ReportCase{
            Bytes({0x10, 0xFF, 0xFF, 0xFF, 0xFF, 0xF1, 0x60}), -1, 15, 1, 0, 0, false, false, false, false, 0,
            R"({"connectState":0,"featureId":16,"isShowVolumnState":false,"micHardId":-1,"powerState":15,"volumeState":1})"},
        ReportCase{
            Bytes({0x10, 0, 0, 0, 0, 0, 0xD7}), 0, 0, 0, 1, 2, true, true, true, true, 0,
            R"({"connectState":1,"featureId":16,"isShowVolumnState":false,"micHardId":0,"powerState":0,"volumeState":0})"},
        ReportCase{Bytes({0x11, 1, 0, 0, 0, 0, 0x30}), 0, 0, 0, 0, 0, false, false, false, false, 3,
                   R"({"featureId":17})"},
        // A short report reads its missing bytes as zeros.
        ReportCase{
            Bytes({0x10, 5}), 5, 0, 0, 0, 0, false, false, false, false, 0,
            R"({"connectState":0,"featureId":16,"isShowVolumnState":false,"micHardId":5,"powerState":0,"volumeState":0})"}));

TEST(UsbHidReport, TheNoticeReachesTheClientAsOneText) {
    lumo::test::LoopbackSocket client;
    WebClientPort = client.port();
    const auto bytes = Bytes({0x10, 1, 2, 3, 4, 0x3A, 0xA0});
    UsbHidReport report(bytes.data(), bytes.size());
    report.SendMicPower(true);
    EXPECT_EQ(
        client.next(),
        R"({"data":"{\"connectState\":1,\"featureId\":16,\"isShowVolumnState\":true,\"micHardId\":67305985,\"powerState\":3,\"volumeState\":10}","id":60006,"req":"micpower"})");
}

// The link on the receiver peer, with the reports its reader raises.
class UsbHidDeviceTest : public testing::Test {
protected:
    void SetUp() override { EventHub::Instance()->UsbHidEvent() += Poco::delegate(this, &UsbHidDeviceTest::OnReport); }
    void TearDown() override {
        device.reset();
        EventHub::Instance()->UsbHidEvent() -= Poco::delegate(this, &UsbHidDeviceTest::OnReport);
    }
    void OnReport(const void*, UsbHidArgs& args) {
        std::function<void()> action;
        {
            std::lock_guard<std::mutex> guard(lock);
            lengths.push_back(args.GetLength());
            action = onReport;
        }
        if (action) action();
        changed.notify_all();
    }
    // The lengths of the first `count` reports raised.
    std::vector<int> WaitForReports(std::size_t count) {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait_for(guard, std::chrono::seconds(5), [&] { return lengths.size() >= count; });
        return lengths;
    }
    UsbHidDevice& Device() {
        if (!device) device = std::make_unique<UsbHidDevice>(CreateSocketHidBackend(receiver.socket()));
        return *device;
    }

    lumo::test::HidReceiverPeer receiver;
    std::unique_ptr<UsbHidDevice> device;
    std::mutex lock;
    std::condition_variable changed;
    std::vector<int> lengths;
    std::function<void()> onReport;
};

TEST_F(UsbHidDeviceTest, ReportsAreRaisedButFourByteReads) {
    ASSERT_EQ(Device().Open(), 0);
    ASSERT_TRUE(receiver.nextWith("open 2803", 30000));
    EXPECT_EQ(Device().Open(), 0);     // already open: no second reader
    receiver.tell("report 10010203");  // four bytes: passed over
    receiver.tell("report 10010203043aa0");
    EXPECT_EQ(WaitForReports(1), std::vector<int>{7});
    receiver.tell("report 11010000000030");
    EXPECT_EQ(WaitForReports(2), (std::vector<int>{7, 7}));
    EXPECT_EQ(Device().Close(), 0);
    EXPECT_FALSE(Device().IsOpen());
    EXPECT_TRUE(receiver.nextWith("close 2803", 30000));
}

TEST_F(UsbHidDeviceTest, ReceiversAreCountedByName) {
    receiver.tell("interfaces Dorvix,-,-,Dorvix,-");
    EXPECT_EQ(Device().CountDevices(), 0);  // not open
    ASSERT_EQ(Device().Open(), 0);
    EXPECT_EQ(Device().CountDevices(), 3);
    receiver.tell("interfaces -,Dorvix,-,-,-");
    EXPECT_EQ(Device().CountDevices(), 3);
}

TEST_F(UsbHidDeviceTest, OutputReportsOnlyToNewerFirmware) {
    receiver.tell("firmware 29");
    ASSERT_EQ(Device().Open(), 0);
    EXPECT_EQ(Device().Write(1, 0), 0);
    EXPECT_EQ(receiver.nextWith("write 2803 ", 30000), "write 2803 002000020000000000");
    EXPECT_EQ(Device().Write(2, 7), 0);
    EXPECT_EQ(receiver.nextWith("write 2803 ", 30000), "write 2803 002000010007000000");
    EXPECT_EQ(Device().Write(9, 3), 0);  // an unknown state keeps the last report
    EXPECT_EQ(receiver.nextWith("write 2803 ", 30000), "write 2803 002000010007000000");
    Device().Close();
    EXPECT_EQ(Device().Write(0, 0), -1);

    receiver.tell("firmware 28");
    ASSERT_EQ(Device().Open(), 0);
    EXPECT_EQ(Device().Write(0, 5), -1);
    EXPECT_FALSE(receiver.nextWith("write 2803 ", 500));
}

TEST_F(UsbHidDeviceTest, ReleaseNumberAndNoReceiver) {
    receiver.tell("release 42");
    EXPECT_EQ(Device().GetReleaseNumber(), 42);
    EXPECT_EQ(receiver.nextWith("write 2804 ", 30000), "write 2804 0002");
    receiver.tell("release none");
    EXPECT_EQ(Device().GetReleaseNumber(), -1);

    receiver.tell("absent");
    EXPECT_EQ(Device().Open(), -1);
    EXPECT_FALSE(Device().IsOpen());
    EXPECT_EQ(Device().Write(2, 1), -1);
    EXPECT_EQ(Device().CountDevices(), 0);
}

TEST_F(UsbHidDeviceTest, AHandlerMayCloseAndReopenTheLink) {
    ASSERT_EQ(Device().Open(), 0);
    onReport = [this] { Device().Close(); };
    receiver.tell("report 10010203043aa0");
    WaitForReports(1);
    ASSERT_TRUE(receiver.nextWith("close 2803", 30000));
    onReport = nullptr;
    ASSERT_EQ(Device().Open(), 0);
    receiver.tell("report 11010000000030");
    EXPECT_EQ(WaitForReports(2).size(), 2u);
}

TEST(UsbHidDevice, DeviceNamesOfTheReceiver) {
    const std::string name = R"(\\?\HID#VID_040B&PID_2803#7&1a2b3c&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030})";
    EXPECT_TRUE(UsbHidDevice::IsMatchingDevice(5, name, "VID_040B", "PID_2803"));
    EXPECT_FALSE(UsbHidDevice::IsMatchingDevice(5, name, "VID_040B", "PID_2804"));
    EXPECT_FALSE(UsbHidDevice::IsMatchingDevice(2, name, "VID_040B", "PID_2803"));
    EXPECT_FALSE(UsbHidDevice::IsMatchingDevice(5, "", "VID_040B", "PID_2803"));
}

}  // namespace
