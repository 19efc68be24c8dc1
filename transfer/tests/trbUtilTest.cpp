#include <Poco/Exception.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "tests/support/TestFolders.h"
#include "transfer/trbPathReservations.h"
#include "transfer/trbTransferLimits.h"
#include "transfer/trbUtil.h"

namespace trabex {
namespace {

TEST(trbUtil, UniqueLocalPathNumbersBeforeTheExtension) {
    std::set<std::string> taken = {"/d/a.zip", "/d/a(2).zip", "/d/data", "/d.v1/x", "C:\\w\\f.tar.gz", "noslash"};
    auto isTaken = [&taken](const std::string& path) { return taken.count(path) != 0; };
    struct Case {
        const char* path;
        const char* chosen;
    } cases[] = {
        {"/d/free.zip", "/d/free.zip"},
        {"/d/a.zip", "/d/a(3).zip"},
        {"/d/data", "/d/data(2)"},
        {"/d.v1/x", "/d.v1/x(2)"},
        {"C:\\w\\f.tar.gz", "C:\\w\\f.tar(2).gz"},
        {"noslash", "noslash(2)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(trbUtil::uniqueLocalPath(c.path, isTaken), c.chosen);
    }
}

TEST(trbUtil, ReservedNamesAreHeldUntilReleased) {
    std::string path = (lumo::test::TestRoot() / "r.bin").string();
    trbPathReservations& reservations = trbPathReservations::instance();
    auto first = std::make_unique<trbPathReservations::Lease>(reservations, reservations.reserve(path));
    trbPathReservations::Lease second(reservations, reservations.reserve(path));
    EXPECT_EQ(first->path(), path);
    EXPECT_EQ(second.path(), (lumo::test::TestRoot() / "r(2).bin").string());
    first.reset();
    trbPathReservations::Lease third(reservations, reservations.reserve(path));
    EXPECT_EQ(third.path(), path);
}

TEST(trbUtil, DeleteFileNeverRemovesAFolder) {
    std::filesystem::path root = lumo::test::TestRoot();
    std::filesystem::create_directories(root / "folder" / "inside");
    std::ofstream(root / "file") << "x";
    EXPECT_EQ(trbUtil::deleteFile((root / "folder").string()), -1);
    EXPECT_TRUE(std::filesystem::exists(root / "folder" / "inside"));
    EXPECT_EQ(trbUtil::deleteFile((root / "file").string()), 0);
    EXPECT_FALSE(std::filesystem::exists(root / "file"));
    EXPECT_EQ(trbUtil::deleteFile((root / "absent").string()), 0);
    EXPECT_EQ(trbUtil::deleteFile(""), 0);
}

TEST(trbUtil, ParametersKeepStringMembersInNameOrder) {
    std::map<std::string, std::string> fields;
    EXPECT_TRUE(trbUtil::parseParameters(fields, R"({"z":"last","a":"1","b":2,"c":"x y","a":"again"})"));
    EXPECT_EQ(fields, (std::map<std::string, std::string>{{"a", "again"}, {"c", "x y"}, {"z", "last"}}));
    for (const char* text : {"[1,2]", "\"text\"", "{\"a\":", "", "{} trailing"}) {
        EXPECT_FALSE(trbUtil::parseParameters(fields, text)) << text;
        EXPECT_TRUE(fields.empty());
    }
}

// Nesting far deeper than a recursive reader's stack allows is read like any JSON.
TEST(trbUtil, ParametersNestedAMillionDeep) {
    const std::string deep = std::string(1000000, '[') + std::string(1000000, ']');
    std::map<std::string, std::string> fields;
    EXPECT_TRUE(trbUtil::parseParameters(fields, R"({"a":)" + deep + R"(,"b":"x"})"));
    EXPECT_EQ(fields, (std::map<std::string, std::string>{{"b", "x"}}));
    EXPECT_FALSE(trbUtil::parseParameters(fields, deep.substr(0, 1000000)));

    const trbTransferLimits limits = trbTransferLimits::fromParameters(R"({"a":)" + deep + R"(,"lowSpeedTime":7})");
    EXPECT_EQ(limits.lowSpeedTime, 7);
    EXPECT_EQ(limits.lowSpeedLimit, trbTransferLimits{}.lowSpeedLimit);
    EXPECT_THROW(trbTransferLimits::fromParameters(R"({"maxBodySize":)" + deep + "}"), Poco::Exception);
}

TEST(trbUtil, BoundaryIsDashesAndAFreshUuid) {
    std::string boundary = trbUtil::createBoundary();
    EXPECT_EQ(boundary.size(), 52u);
    EXPECT_EQ(boundary.substr(0, 16), std::string(16, '-'));
    EXPECT_EQ(boundary.find_first_not_of("-0123456789abcdef"), std::string::npos);
    EXPECT_NE(boundary, trbUtil::createBoundary());
}

}  // namespace
}  // namespace trabex
