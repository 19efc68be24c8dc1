#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "service/core/processes/PeerPorts.h"
#include "service/windows/EnvironmentInfo.h"
#include "tests/support/LoopbackSocket.h"
#include "tests/support/TestFolders.h"

namespace fs = std::filesystem;

namespace {

// A sysfs tree of the test's own with the adapters it is given.
class FakeSysfs {
public:
    FakeSysfs() : _root(lumo::test::TestRoot() / "sys") {
        fs::create_directories(_root / "class" / "net");
        for (const char* bus : {"pci", "usb", "virtual"}) fs::create_directories(_root / "bus" / bus);
    }

    // `bus` empty: no device (a virtual adapter).
    void add(const std::string& name, int ifindex, int type, const std::string& bus, const std::string& address) const {
        const fs::path adapter = _root / "class" / "net" / name;
        fs::create_directories(adapter);
        std::ofstream(adapter / "ifindex") << ifindex << "\n";
        std::ofstream(adapter / "type") << type << "\n";
        std::ofstream(adapter / "addr_len") << "6\n";
        std::ofstream(adapter / "address") << address << "\n";
        if (!bus.empty()) {
            fs::create_directories(adapter / "device");
            fs::create_directory_symlink(_root / "bus" / bus, adapter / "device" / "subsystem");
        }
    }
    const fs::path& root() const { return _root; }

private:
    fs::path _root;
};

}  // namespace

TEST(EnvironmentInfoTest, TheMacIsTheFirstPhysicalEthernetAdapters) {
    struct Adapter {
        std::string name;
        int ifindex;
        int type;
        std::string bus;
        std::string address;
    };
    struct Case {
        const char* name;
        std::vector<Adapter> adapters;
        std::string mac;
    };
    const Case cases[] = {
        {"a PCI card behind the loopback and a bridge",
         {{"lo", 1, 772, "", "00:00:00:00:00:00"},
          {"br0", 2, 1, "", "02:42:ac:11:00:01"},
          {"enp3s0", 3, 1, "pci", "aa:bb:cc:dd:ee:01"}},
         "AA-BB-CC-DD-EE-01"},
        {"only a virtual adapter", {{"veth0", 2, 1, "virtual", "aa:bb:cc:dd:ee:02"}}, ""},
        {"interface index order, not name order",
         {{"aaa", 7, 1, "pci", "aa:bb:cc:dd:ee:07"}, {"zzz", 4, 1, "usb", "aa:bb:cc:dd:ee:04"}},
         "AA-BB-CC-DD-EE-04"},
        {"no adapters at all", {}, ""},
    };
    for (const Case& c : cases) {
        fs::remove_all(lumo::test::TestRoot() / "sys");
        FakeSysfs sysfs;
        for (const Adapter& a : c.adapters) sysfs.add(a.name, a.ifindex, a.type, a.bus, a.address);
        const EnvironmentInfo info(sysfs.root());
        std::string mac;
        EXPECT_EQ(info.GetMacAddress(mac), !c.mac.empty()) << c.name;
        EXPECT_EQ(mac, c.mac) << c.name;
        EXPECT_EQ(info.Gather().getValue<std::string>("cpMac"), c.mac) << c.name;
    }
}

TEST(EnvironmentInfoTest, TheReportHasSevenTextsAndLeavesAfterItsWait) {
    FakeSysfs sysfs;
    sysfs.add("eth0", 2, 1, "pci", "aa:bb:cc:dd:ee:ff");
    lumo::test::LoopbackSocket client;
    const int oldPort = WebClientPort.exchange(client.port());
    int waited = 0;
    EnvironmentInfo(sysfs.root()).CollectEnvironmentInfo([&](int ms) {
        waited = ms;
        return true;
    });
    WebClientPort = oldPort;
    EXPECT_EQ(waited, 10000);
    const auto datagram = client.next();
    ASSERT_TRUE(datagram);
    const std::regex report(
        R"(\{"data":\{"cpAntivirusSoftware":"","cpDefaultBrowser":"IE浏览器","cpFrequency":"CPU type:[^"]*",)"
        R"("cpMac":"AA-BB-CC-DD-EE-FF","cpOfficeVersion":"1\.0\.0","cpOs":"64",)"
        R"("cpRam":"total:\d+\.\d{6}G;availMemory:\d+\.\d{6}G"\},"id":60001,"req":"enviomentCollect"\})");
    EXPECT_TRUE(std::regex_match(*datagram, report)) << *datagram;
}

TEST(EnvironmentInfoTest, AStoppedWaitSendsNothing) {
    lumo::test::LoopbackSocket client;
    const int oldPort = WebClientPort.exchange(client.port());
    EnvironmentInfo(lumo::test::TestRoot()).CollectEnvironmentInfo([](int) { return false; });
    WebClientPort = oldPort;
    EXPECT_FALSE(client.next(std::chrono::milliseconds(300)));
}
