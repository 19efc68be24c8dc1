#include <Poco/JSON/Parser.h>
#include <gtest/gtest.h>

#include <memory>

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

// A window of the XML-described window library in a process of its own
// (ui_window_peer with the library's example layout), hidden at first.
class LwinUiTest : public ::testing::Test {
protected:
    static std::unique_ptr<ChildProcess> StartPeer(const std::string& title) {
        auto peer = std::make_unique<ChildProcess>(
            BinDir() / "ui_window_peer",
            std::vector<std::string>{"--skin", (lumo::test::SourceDir() / "platform/ui/tests").string(), "--layout",
                                     "SampleUI.xml", "--class", "SampleWnd", "--title", title});
        EXPECT_EQ(peer->readLine().rfind("ready ", 0), 0u);
        return peer;
    }
    static Poco::JSON::Object::Ptr Json(const Lwin& run) {
        EXPECT_EQ(run.exitCode, 0) << run.output;
        return Poco::JSON::Parser().parse(run.output).extract<Poco::JSON::Object::Ptr>();
    }
};

TEST_F(LwinUiTest, DumpPrintsTheControlsAndClickRunsTheHandlerOnce) {
    auto peer = StartPeer("样例窗口");
    const auto state = Json(RunLwin({"dump", "样例窗口"}));
    EXPECT_EQ(state->getObject("window")->getValue<std::string>("class"), "SampleWnd");
    const auto body = state->getObject("root");
    EXPECT_EQ(body->getValue<std::string>("name"), "body");
    const auto start = body->getArray("children")->getObject(2)->getArray("children")->getObject(1);
    EXPECT_EQ(start->getValue<std::string>("name"), "start");
    EXPECT_EQ(start->getValue<std::string>("text"), "开始");
    EXPECT_TRUE(start->getValue<bool>("enabled"));
    EXPECT_EQ(start->getValue<int>("width"), 50);

    EXPECT_EQ(RunLwin({"click", "SampleWnd", "start"}).exitCode, 0);
    EXPECT_EQ(peer->readLine(), "click start");
    EXPECT_EQ(RunLwin({"click", "--timeout", "5000", "SampleWnd", "btn_close"}).exitCode, 0);
    EXPECT_EQ(peer->readLine(), "click btn_close") << "the first click ran its handler once";
}

TEST_F(LwinUiTest, RectSaysWhetherTheWindowIsShownWhereItStacksAndWhetherItHasTheFocus) {
    auto lower = StartPeer("lower");
    auto upper = StartPeer("upper");
    auto rect = Json(RunLwin({"rect", "lower"}));
    EXPECT_FALSE(rect->getValue<bool>("visible"));
    EXPECT_EQ(rect->getValue<int>("width"), 200);
    EXPECT_EQ(rect->getValue<int>("height"), 160);
    EXPECT_EQ(rect->getValue<int>("z"), 1) << "the later window lies above";
    EXPECT_FALSE(rect->getValue<bool>("active"));

    ASSERT_EQ(RunLwin({"send", "lower", "0x401", "1"}).exitCode, 0);  // show
    ASSERT_EQ(RunLwin({"send", "lower", "0x402", "1"}).exitCode, 0);  // topmost
    rect = Json(RunLwin({"rect", "lower"}));
    EXPECT_TRUE(rect->getValue<bool>("visible"));
    EXPECT_TRUE(rect->getValue<bool>("topmost"));
    EXPECT_EQ(rect->getValue<int>("z"), 0);
    EXPECT_FALSE(rect->getValue<bool>("active")) << "shown and raised, not activated";
    EXPECT_EQ(Json(RunLwin({"rect", "upper"}))->getValue<int>("z"), 1);

    ASSERT_EQ(RunLwin({"send", "upper", "0x401", "1"}).exitCode, 0);  // show
    ASSERT_EQ(RunLwin({"send", "upper", "0x403"}).exitCode, 0);       // activate
    EXPECT_TRUE(Json(RunLwin({"rect", "upper"}))->getValue<bool>("active"));
    EXPECT_FALSE(Json(RunLwin({"rect", "lower"}))->getValue<bool>("active"));
}

TEST_F(LwinUiTest, DumpClickAndRectKeepTheExitCodes) {
    auto peer = StartPeer("样例窗口");
    struct Case {
        std::vector<std::string> args;
        int exitCode;
    } cases[] = {
        {{"dump", "NoSuchWindow"}, 2},
        {{"rect", "NoSuchWindow"}, 2},
        {{"click", "NoSuchWindow", "start"}, 2},
        {{"click", "样例窗口", "nosuchcontrol"}, 4},
        {{"click", "样例窗口", "hint"}, 0},  // a label is there to click, and takes no click
        {{"click", "样例窗口"}, 1},
        {{"dump", "样例窗口", "extra"}, 1},
        {{"rect", "--timeout", "x", "样例窗口"}, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RunLwin(c.args).exitCode, c.exitCode) << c.args[0] << " " << c.args[1];
    }
    ASSERT_EQ(RunLwin({"send", "样例窗口", "0x401", "1"}).exitCode, 0);
    ASSERT_EQ(RunLwin({"post", "样例窗口", "16"}).exitCode, 0);
    EXPECT_EQ(peer->readLine(), "closed") << "no click reached a handler";
}

}  // namespace
