#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileContents.h"
#include "platform/SystemClock.h"
#include "platform/UniqueFd.h"
#include "platform/tests/ProbePath.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/DebugOutputCapture.h"

namespace {

using platform::SystemClock;

TEST(SystemClock, LocalTimeReachesTheSetter) {
    std::chrono::system_clock::time_point asked{};
    SystemClock::setSetter([&](auto when) {
        asked = when;
        return true;
    });
    std::tm local{};
    local.tm_year = 2024 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 5;
    local.tm_hour = 8;
    local.tm_min = 15;
    local.tm_sec = 2;
    std::tm copy = local;
    copy.tm_isdst = -1;
    EXPECT_TRUE(SystemClock::setLocalTime(local));
    EXPECT_EQ(std::chrono::system_clock::to_time_t(asked), std::mktime(&copy));

    SystemClock::setSetter([](auto) { return false; });
    EXPECT_FALSE(SystemClock::set(std::chrono::system_clock::now()));
    SystemClock::setSetter({});
}

TEST(SystemClock, AProcessWithoutTheRightIsRefusedAndSaysSo) {
    // A debug file the unprivileged probe may write.
    std::string debugFile = (std::filesystem::temp_directory_path() / "lumo-clock-XXXXXX").string();
    const platform::UniqueFd fd(mkstemp(debugFile.data()));
    ASSERT_TRUE(fd);
    fchmod(fd.get(), 0666);
    const lumo::test::DebugOutputCapture capture(debugFile);
    lumo::test::ChildProcess unprivileged("/usr/bin/setpriv",
                                          {"--reuid=nobody", "--regid=nogroup", "--clear-groups", "--inh-caps=-all",
                                           "--bounding-set=-all", platform::test::ProbePath().string(), "set-clock"});
    EXPECT_EQ(unprivileged.readLine(), "refused");
    unprivileged.wait(10000);
    const auto debug = platform::ReadFileContents(debugFile);
    std::filesystem::remove(debugFile);
    ASSERT_TRUE(debug);
    EXPECT_NE(debug->find("system clock not set"), std::string::npos) << *debug;
}

}  // namespace
