// The firewall's list of authorized programs.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/app/tests/ProgramFolder.h"
#include "platform/FirewallList.h"
#include "service/core/startup/Firewall.h"

namespace {

TEST(FirewallThreadBody, EntersBothProgramsOnce) {
    lumo::test::ProgramFolder program;
    testing::internal::CaptureStdout();
    FirewallThreadBody();
    FirewallThreadBody();
    const std::string printed = testing::internal::GetCapturedStdout();

    const auto apps = platform::FirewallList().applications();
    ASSERT_EQ(apps.size(), 2u);
    EXPECT_EQ(apps[0].imagePath, program.file("Sendrel").string());
    EXPECT_EQ(apps[0].name, "Sendrel.exe");
    EXPECT_EQ(apps[1].imagePath, program.file("Velmaro").string());
    EXPECT_EQ(apps[1].name, "Velmaro.exe");
    EXPECT_NE(printed.find("Authorized application " + program.file("Velmaro").string() +
                           " is now enabled in the firewall./n"),
              std::string::npos)
        << printed;
    EXPECT_NE(
        printed.find("Authorized application " + program.file("Velmaro").string() + " is enabled in the firewall./n"),
        std::string::npos)
        << printed;
}

TEST(FirewallAuthorizeApp, AnEmptyNameFailsWithItsText) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(FirewallAuthorizeApp("/opt/x", ""), 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("SysAllocString failed: 0x8007000e/n"), std::string::npos);
    EXPECT_TRUE(platform::FirewallList().applications().empty());
}

}  // namespace
