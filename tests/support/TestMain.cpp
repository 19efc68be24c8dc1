// GoogleTest main: every test case gets fresh XDG folders so that the
// registry store, runtime sockets and data files of one case never leak
// into another, and parallel test processes never meet.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "tests/support/TempRoot.h"
#include "tests/support/TestFolders.h"

namespace lumo::test {
namespace {

std::unique_ptr<TempRoot> g_root;

class FolderListener : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { g_root = std::make_unique<TempRoot>(); }
    void OnTestEnd(const ::testing::TestInfo&) override { g_root.reset(); }
};

}  // namespace

const std::filesystem::path& TestRoot() {
    static const std::filesystem::path none;
    return g_root ? g_root->path() : none;
}

}  // namespace lumo::test

int main(int argc, char** argv) {
    // Outside a test case the per-user folders lead nowhere, never to the user's own.
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
        setenv(name, "/nonexistent/lumo-test", 1);
    }
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new lumo::test::FolderListener);
    return RUN_ALL_TESTS();
}
