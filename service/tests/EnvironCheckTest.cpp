// The environment check and the machine facts report of the running
// service, from outside: the web-page client's requests on its UDP port,
// the check window read and clicked like `lwin` does, and the site, the
// speed test and the speech service as peers on loopback.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>

#include "tests/peers/PeeredService.h"
#include "tests/support/TestFolders.h"

namespace fs = std::filesystem;
using lumo::test::TestRoot;

namespace {

using Clock = std::chrono::steady_clock;

class EnvironCheck : public ::testing::Test, protected lumo::test::PeeredService {
protected:
    void TearDown() override {
        if (service) {
            EXPECT_EQ(service->stop(SIGTERM, 60000), 0);
        }
        if (HasFailure()) std::cerr << program.log();
    }

    // A sysfs tree with one adapter on the PCI bus.
    std::string FakeSysfs(const std::string& address) const {
        const fs::path root = TestRoot() / "sys";
        const fs::path adapter = root / "class" / "net" / "enp3s0";
        fs::create_directories(adapter / "device");
        fs::create_directories(root / "bus" / "pci");
        fs::create_directory_symlink(root / "bus" / "pci", adapter / "device" / "subsystem");
        std::ofstream(adapter / "ifindex") << "2\n";
        std::ofstream(adapter / "type") << "1\n";
        std::ofstream(adapter / "address") << address << "\n";
        return root.string();
    }
};

}  // namespace

TEST_F(EnvironCheck, TheMachineFactsReachTheClientAboutTenSecondsAfterTheStart) {
    program.write("Velmaro.json", R"({"VELMARO_CONFIG":{"SysfsRoot":")" + FakeSysfs("aa:bb:cc:0d:0e:0f") + "\"}}");
    const auto started = Clock::now();
    ASSERT_EQ(startService(), "") << program.log();
    const auto report = client.nextWith("\"enviomentCollect\"", 30000);
    ASSERT_TRUE(report) << "no facts report";
    EXPECT_GE(report->at - started, std::chrono::milliseconds(9500));
    const std::regex facts(
        R"re(\{"data":\{"cpAntivirusSoftware":"","cpDefaultBrowser":"IE浏览器","cpFrequency":"CPU type:[^"]*",)re"
        R"re("cpMac":"AA-BB-CC-0D-0E-0F","cpOfficeVersion":"1\.0\.0","cpOs":"(32|64)",)re"
        R"re("cpRam":"total:\d+\.\d{6}G;availMemory:\d+\.\d{6}G"\},"id":60001,"req":"enviomentCollect"\})re");
    EXPECT_TRUE(std::regex_match(report->text, facts)) << report->text;
}
