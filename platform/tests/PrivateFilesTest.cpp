#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <system_error>

#include "platform/FileContents.h"
#include "platform/FirewallList.h"
#include "platform/PrivateFiles.h"
#include "platform/Registry.h"
#include "tests/support/FileMode.h"
#include "tests/support/TestFolders.h"

namespace {

using lumo::test::FileMode;
using lumo::test::TestRoot;
using platform::CreatePrivateFile;
using platform::CreatePrivateFolders;

TEST(PrivateFiles, FoldersAreMadeForTheUserAlone) {
    const auto top = TestRoot() / "data";
    ::chmod(top.c_str(), 0755);
    CreatePrivateFolders(top / "lumo" / "course" / "vad");
    EXPECT_EQ(FileMode(top / "lumo"), 0700);
    EXPECT_EQ(FileMode(top / "lumo" / "course"), 0700);
    EXPECT_EQ(FileMode(top / "lumo" / "course" / "vad"), 0700);
    EXPECT_EQ(FileMode(top), 0755) << "a folder that was there is left as it is";
    CreatePrivateFolders(top / "lumo" / "course" / "vad");  // nothing to make

    std::ofstream(top / "file") << "x";
    EXPECT_THROW(CreatePrivateFolders(top / "file" / "below"), std::system_error);
    EXPECT_THROW(CreatePrivateFolders(top / "file"), std::system_error);
}

TEST(PrivateFiles, AFileIsMadeEmptyForTheUserAloneAndAnExistingOneKept) {
    const auto file = TestRoot() / "upload.db";
    ASSERT_TRUE(CreatePrivateFile(file));
    EXPECT_EQ(FileMode(file), 0600);
    EXPECT_EQ(platform::ReadFileContents(file), "");

    const auto kept = TestRoot() / "kept.txt";
    std::ofstream(kept) << "content";
    ::chmod(kept.c_str(), 0644);
    EXPECT_TRUE(CreatePrivateFile(kept));
    EXPECT_EQ(platform::ReadFileContents(kept), "content");
    EXPECT_EQ(FileMode(kept), 0644);

    EXPECT_FALSE(CreatePrivateFile(TestRoot() / "missing" / "file"));
}

TEST(PrivateFiles, AnAtomicWriteMakesItsFoldersAndItsFileTheUsers) {
    platform::WriteFileAtomically(TestRoot() / "config" / "lumo" / "x" / "y.json", "{}");
    EXPECT_EQ(FileMode(TestRoot() / "config" / "lumo"), 0700);
    EXPECT_EQ(FileMode(TestRoot() / "config" / "lumo" / "x"), 0700);
    EXPECT_EQ(FileMode(TestRoot() / "config" / "lumo" / "x" / "y.json"), 0600);
}

// What the platform keeps for the user under the configuration folder.
TEST(PrivateFiles, TheRegistryStoreAndTheFirewallListAreTheUsers) {
    platform::Registry().setDword("Software\\lumo", "LUMOPORT", 56789);
    platform::FirewallList().add("/opt/lumo/Velmaro", "Velmaro.exe");
    const auto lumo = TestRoot() / "config" / "lumo";
    EXPECT_EQ(FileMode(lumo), 0700);
    EXPECT_EQ(FileMode(lumo / "registry"), 0700);
    EXPECT_EQ(FileMode(platform::Registry().storeFile()), 0600);
    EXPECT_EQ(FileMode(lumo / "firewall"), 0700);
    EXPECT_EQ(FileMode(platform::FirewallList::file()), 0600);
}

}  // namespace
