// GoogleTest main: every test case gets fresh XDG folders so that the
// registry store, runtime sockets and data files of one case never leak
// into another, and parallel test processes never meet.
#include <gtest/gtest.h>

#include <cstdlib>
#include <system_error>

#include "tests/support/TestFolders.h"

namespace lumo::test {
namespace {

std::filesystem::path g_root;

class FolderListener : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "lumo-test-XXXXXX").string();
        if (mkdtemp(tmpl.data()) == nullptr) {
            throw std::system_error(errno, std::generic_category(), "mkdtemp");
        }
        g_root = tmpl;
        for (const char* sub : {"config", "data", "runtime"}) {
            std::filesystem::create_directory(g_root / sub);
            std::filesystem::permissions(g_root / sub, std::filesystem::perms::owner_all);
        }
        setenv("XDG_CONFIG_HOME", (g_root / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (g_root / "data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (g_root / "runtime").c_str(), 1);
    }

    void OnTestEnd(const ::testing::TestInfo&) override {
        std::error_code ignored;
        std::filesystem::remove_all(g_root, ignored);
        g_root.clear();
    }
};

}  // namespace

const std::filesystem::path& TestRoot() { return g_root; }

}  // namespace lumo::test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new lumo::test::FolderListener);
    return RUN_ALL_TESTS();
}
