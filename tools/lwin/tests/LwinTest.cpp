#include <gtest/gtest.h>

#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolders.h"

namespace {

using lumo::test::BinDir;
using lumo::test::ChildProcess;

struct Lwin {
    std::string output;
    int exitCode;
};

Lwin RunLwin(const std::vector<std::string>& args) {
    ChildProcess lwin(BinDir() / "lwin", args);
    Lwin run;
    for (std::string line; lwin.readLine(line, 20000);) run.output += line + "\n";
    run.exitCode = lwin.wait(20000).value_or(-1);
    return run;
}

class LwinTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(_host.readLine().rfind("ready ", 0), 0u); }
    ChildProcess _host{BinDir() / "window_peer", {"--class", "RecordHost", "--title", "Scrivo"}};
};

TEST_F(LwinTest, CopyDataPrintsTheHandlersResult) {
    const auto run = RunLwin({"copydata", "Scrivo", "{\"command\":4}"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, "13\n");
    EXPECT_EQ(_host.readLine(), "copydata 0 {\"command\":4}");
}

TEST_F(LwinTest, ListShowsTheWindowAndSendFindsItByClass) {
    const auto list = RunLwin({"list"});
    EXPECT_NE(list.output.find("\t" + std::to_string(_host.pid()) + "\tRecordHost\tScrivo\n"), std::string::npos)
        << list.output;
    const auto sent = RunLwin({"send", "--timeout", "5000", "RecordHost", "0x405", "0", "3"});
    EXPECT_EQ(sent.exitCode, 0);
    EXPECT_EQ(sent.output, "0\n");
}

TEST_F(LwinTest, ExitCodesTellWhatWentWrong) {
    EXPECT_EQ(RunLwin({"copydata", "--timeout", "200", "Scrivo", "sleep:1500"}).exitCode, 3);
    EXPECT_EQ(RunLwin({"copydata", "NoSuchWindow", "x"}).exitCode, 2);
    EXPECT_EQ(RunLwin({"send", "Scrivo", "notanumber"}).exitCode, 1);
    EXPECT_EQ(RunLwin({"post", "Scrivo", "16"}).exitCode, 0);
    EXPECT_EQ(_host.wait(20000).value_or(-1), 0) << "the posted WM_CLOSE ended the host";
}

}  // namespace
