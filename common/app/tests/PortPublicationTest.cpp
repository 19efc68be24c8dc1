// The programs' ports in the registry: the service's own written, the
// guard's read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/app/PortPublication.h"
#include "platform/Registry.h"
#include "tests/support/LogCapture.h"

using lumo::app::ReadGuardPort;
using lumo::app::WriteLumoPort;

namespace {

TEST(WriteLumoPort, WritesTheDwordAndSaysSo) {
    lumo::test::LogCapture log;
    EXPECT_TRUE(WriteLumoPort(56796));
    EXPECT_EQ(platform::Registry().dword("SOFTWARE\\LUMO", "lumoport"), 56796u);
    EXPECT_TRUE(log.contains("注册表写入成功！")) << log.text();
}

TEST(WriteLumoPort, AStoreThatCannotBeWrittenIsAQuietFalse) {
    const auto store = platform::Registry().storeFile();
    std::filesystem::create_directories(store.parent_path().parent_path());
    std::filesystem::remove_all(store.parent_path());
    // A file where the store's folder belongs.
    std::ofstream(store.parent_path()) << "x";
    lumo::test::LogCapture log;
    EXPECT_FALSE(WriteLumoPort(56796));
    EXPECT_FALSE(log.contains("注册表写入成功！"));
}

TEST(ReadGuardPort, TheValueOrZero) {
    EXPECT_EQ(ReadGuardPort(), 0);
    platform::Registry().setDword("Software\\lumo", "GUARDPORT", 56810);
    EXPECT_EQ(ReadGuardPort(), 56810);
}

}  // namespace
