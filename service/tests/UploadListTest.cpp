// The upload list of the running service, from outside: the upload tool's
// peer (its port named by the guard peer) reports tasks and progress, the
// web-page client's peer logs the teacher in and out, the list is read with
// `lwin dump` and clicked with `lwin click`, and the course web service is
// an HTTP peer of the test.
#include <gtest/gtest.h>
#include <json/json.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <iostream>

#include "service/core/paths/DataPaths.h"
#include "tests/peers/HttpPeer.h"
#include "tests/peers/PeeredService.h"
#include "tests/support/Lwin.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/WindowDump.h"
#include "tests/support/XvfbDisplay.h"

namespace {

using lumo::test::ChildrenOf;
using lumo::test::ControlOf;
using lumo::test::ParseDump;
using lumo::test::Request;
using lumo::test::RunLwin;
using lumo::test::WaitUntil;
using namespace std::chrono_literals;

// Children of a row, by their place.
enum { kCourse = 0, kProgress = 1, kStatus = 11, kTimeLeft = 12, kSpeed = 13, kPause = 14, kResume = 15, kCancel = 16 };

std::string Task(const std::string& path, int state = 1) {
    return R"({"weikePath":")" + path + R"(","weikeid":"id)" + path +
           R"(","weikeName":"a%2Bb","istextU":1,)"
           R"("isaudioU":1,"curvideo":4,"totalChunks":10,"textS":1000,"audioS":1000,"videoS":3221225472,)"
           R"("TaskState":)" +
           std::to_string(state) + R"(,"uploadSize":1610612736,"totalSize":3221227472})";
}

class UploadListTest : public testing::Test {
protected:
    void SetUp() override {
        // No drive has a thousand terabytes free: the log-in warns of the disk.
        service.program.write("Velmaro.json", R"({"UPLOAD_CONFIG":{"ApiBaseUrl":")" + web.url("/api/") +
                                                  R"("},"VELMARO_CONFIG":{"FreeSpace":1000000}})");
        web.route("/api/cancelUploadWeike.action", lumo::test::HttpPeer::sink(200, R"({"code":0})"));
        ASSERT_EQ(service.startService(), "");
        const auto data = lumo::test::TestRoot() / "data";
        std::filesystem::create_directories(data);
        std::filesystem::create_directories(std::filesystem::path(LocalDataFilePath()).parent_path());
        SaveLocalDataPath(data.string());
        service.client.send("lumo", Request("recharge", 2,
                                            R"({"userId":"u1","subject":"s","className":"c","phase":"p",)"
                                            R"("userName":"n"})"));
        ASSERT_TRUE(service.uploadTool.nextWith("userlogin", 10000));
    }
    void TearDown() override {
        if (HasFailure()) std::cerr << service.program.log() << "\n";
        service.service->stop(SIGTERM, 20000);
    }

    void FromUploadTool(const std::string& req, const std::string& data) {
        service.uploadTool.send("lumo", Request(req, 1102, data));
    }
    static Json::Value Dump(const std::string& window = "TransListUIWnd") {
        const auto dumped = RunLwin({"dump", window});
        EXPECT_EQ(dumped.exitCode, 0) << dumped.output;
        return ParseDump(dumped.output);
    }
    static std::vector<Json::Value> Rows() { return ChildrenOf(Dump(), "uploadlist"); }
    // The rows once `done` holds for them (the datagrams are handled in turn).
    static std::vector<Json::Value> WaitRows(const std::function<bool(const std::vector<Json::Value>&)>& done) {
        std::vector<Json::Value> rows;
        WaitUntil([&] { return done(rows = Rows()); }, 10s);
        return rows;
    }
    static const Json::Value& Child(const Json::Value& row, int index) {
        return row["children"][static_cast<Json::ArrayIndex>(index)];
    }
    static std::string Shown(const Json::Value& row, int index) {
        const Json::Value& control = Child(row, index);
        return control["visible"].asBool() ? control["text"].asString() : "(hidden)";
    }
    static int Click(const std::string& window, const std::string& control) {
        return RunLwin({"click", window, control}).exitCode;
    }
    // The next datagram to the upload tool that holds `part`, parsed.
    Json::Value ToUploadTool(const std::string& part) {
        Json::Value message;
        if (const auto datagram = service.uploadTool.nextWith(part, 10000))
            Json::Reader().parse(datagram->text, message);
        return message;
    }

    lumo::test::XvfbDisplay display{1920, 1080};
    lumo::test::HttpPeer web;
    lumo::test::PeeredService service;
};

TEST_F(UploadListTest, TasksBecomeRowsAndReportsMoveThem) {
    FromUploadTool("inituploadlist", R"({"userid":"u1","nUploadSize":0,"nTotalSize":0,"taskinfo":[)" + Task("/l/a") +
                                         "," + Task("/l/b") + "," + Task("/l/a") + "]}");
    const auto initialised = service.uploadTool.nextWith("listinitok", 10000);
    ASSERT_TRUE(initialised);
    EXPECT_EQ(initialised->text, R"({"data":{},"id":1102,"req":"listinitok"})");
    auto rows = WaitRows([](const auto& r) { return r.size() == 2; });
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(Child(rows[0], kCancel)["attributes"]["userdata"], "/l/b");
    EXPECT_EQ(Child(rows[1], kCourse)["text"], "a+b");
    EXPECT_EQ(Child(rows[1], kProgress)["attributes"]["value"], "72");
    // 1.5 GiB of about 3 GiB.
    EXPECT_EQ(Child(rows[1], kProgress)["attributes"]["userdata"], "49");

    struct Step {
        const char* data;
        const char* status;
        const char* timeLeft;
        const char* speed;
    } steps[] = {
        {R"("transStatus":0,"secLeft":0,"totalrate":49)", "准备上传...", "(hidden)", "(hidden)"},
        {R"("transStatus":2,"secLeft":3725,"totalrate":60,"curchunk":2,"curRate":50,"totalChunk":10,"transspeed":1536)",
         "(hidden)", "01:02:05", "1.50MB/S"},
        {R"("transStatus":3,"secLeft":1,"totalrate":70)", "(hidden)", "01:02:05", "1.50MB/S"},
        {R"("transStatus":-1,"secLeft":0,"totalrate":60,"totalChunk":10,"curentchunk":3,"retcode":13,"totaltime":0,"totallength":5)",
         "网络异常", "(hidden)", "(hidden)"},
        {R"("transStatus":1,"secLeft":0,"totalrate":100,"totalChunk":10,"curentchunk":9,"retcode":0,"totaltime":2500,"totallength":2560)",
         "上传完成", "(hidden)", "(hidden)"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.data);
        FromUploadTool("updateprocess",
                       R"({"weikeid":"id/l/a","weikePath":"/l/a","weikeName":"a",)" + std::string(step.data) + "}");
        // A report the list ignores changes nothing: the next one shows that it was handled.
        FromUploadTool("preparelist", R"({"nListStage":0})");
        rows = WaitRows([&](const auto& r) {
            return r.size() == 2 && Shown(r[1], kStatus) == step.status && Shown(r[1], kTimeLeft) == step.timeLeft;
        });
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(Shown(rows[1], kStatus), step.status);
        EXPECT_EQ(Shown(rows[1], kTimeLeft), step.timeLeft);
        EXPECT_EQ(Shown(rows[1], kSpeed), step.speed);
    }
    // 2560 in 2.5 s: 1024 a second; the time in whole seconds.
    EXPECT_EQ(Child(rows[1], 18)["text"], "1024KB/S");
    EXPECT_EQ(Child(rows[1], 17)["text"], "00:00:02");
    EXPECT_TRUE(service.program.log().find("接收到增加列表任务命令") != std::string::npos);

    // The client asks to see the list.
    service.client.send("lumo", Request("showuploadlist", 3, "{}"));
    EXPECT_TRUE(WaitUntil(
        [] {
            return ParseDump(RunLwin({"rect", "TransListUIWnd"}).output)["visible"].asBool();
        },
        10s));
}

TEST_F(UploadListTest, PauseAndCancelGoToTheUploadToolAndTheCourseServer) {
    FromUploadTool("inituploadlist",
                   R"({"userid":"u1","nUploadSize":0,"nTotalSize":0,"taskinfo":[)" + Task("/l/a") + "]}");
    ASSERT_TRUE(service.uploadTool.nextWith("listinitok", 10000));
    ASSERT_EQ(WaitRows([](const auto& r) { return r.size() == 1; }).size(), 1u);

    EXPECT_EQ(Click("TransListUIWnd", "pause"), 0);
    const auto pause = service.uploadTool.nextWith("uploadControl", 10000);
    ASSERT_TRUE(pause);
    EXPECT_EQ(pause->text, R"({"data":{"controltype":0,"weike":"\/l\/a"},"id":60009,"req":"uploadControl"})");
    EXPECT_EQ(Click("TransListUIWnd", "resume"), 0);
    EXPECT_EQ(ToUploadTool("uploadControl")["data"]["controltype"], 1);

    // Declined: held while asked, released after.
    EXPECT_EQ(Click("TransListUIWnd", "cancel"), 0);
    EXPECT_EQ(ToUploadTool("quickpause")["data"]["pausetype"], 0);
    ASSERT_TRUE(WaitUntil([] { return RunLwin({"rect", "MsgWnd"}).exitCode == 0; }, 10s));
    EXPECT_EQ(ControlOf(Dump("MsgWnd"), "MessageText")["text"], "取消后则不能播放视频");
    EXPECT_EQ(Click("MsgWnd", "cancel_btn"), 0);
    EXPECT_EQ(ToUploadTool("quickpause")["data"]["pausetype"], 1);

    // Confirmed: the upload tool cancels and the course server hears of it.
    EXPECT_EQ(Click("TransListUIWnd", "cancel"), 0);
    ASSERT_TRUE(WaitUntil([] { return RunLwin({"rect", "MsgWnd"}).exitCode == 0; }, 10s));
    EXPECT_EQ(Click("MsgWnd", "confirm_btn"), 0);
    EXPECT_EQ(ToUploadTool("\"controltype\":2")["req"], "uploadControl");
    ASSERT_TRUE(WaitUntil([&] { return !web.requestsTo("/api/cancelUploadWeike.action").empty(); }, 10s));
    EXPECT_NE(web.requestsTo("/api/cancelUploadWeike.action")[0].uri.find("type=2&weikeClientId=id%2Fl%2Fa"),
              std::string::npos);
    EXPECT_EQ(Shown(Rows().at(0), kStatus), "已取消");
}

TEST_F(UploadListTest, LoggingOutWithTheQuestionOpenCancelsNothing) {
    FromUploadTool("inituploadlist",
                   R"({"userid":"u1","nUploadSize":0,"nTotalSize":0,"taskinfo":[)" + Task("/l/a") + "]}");
    ASSERT_TRUE(service.uploadTool.nextWith("listinitok", 10000));
    ASSERT_EQ(WaitRows([](const auto& r) { return r.size() == 1; }).size(), 1u);
    EXPECT_EQ(Click("TransListUIWnd", "cancel"), 0);
    ASSERT_TRUE(WaitUntil([] { return RunLwin({"rect", "MsgWnd"}).exitCode == 0; }, 10s));

    // The first-use hint shows beside the ball meanwhile.
    const auto visible = [](const char* window) { return Dump(window)["window"]["visible"].asBool(); };
    EXPECT_EQ(RunLwin({"post", "Velmaro", "1228", "100", "300"}).exitCode, 0);
    ASSERT_TRUE(WaitUntil([&] { return visible("GuardTipWnd"); }, 10s));

    service.client.send("lumo", Request("loginOut", 4, "{}"));
    EXPECT_TRUE(WaitUntil([] { return RunLwin({"rect", "MsgWnd"}).exitCode == 2; }, 10s));
    // The log-out hides the service's windows.
    EXPECT_TRUE(WaitUntil([&] { return !visible("GuardTipWnd") && !visible("TransListUIWnd"); }, 10s));
    EXPECT_TRUE(WaitRows([](const auto& r) { return r.empty(); }).empty());
    EXPECT_EQ(ControlOf(Dump(), "empty")["text"], "当前没有文件上传哦~");
    EXPECT_TRUE(service.uploadTool.nextWith("userlogout", 10000));
    EXPECT_FALSE(service.uploadTool.nextWith("\"controltype\":2", 1000));
    EXPECT_TRUE(web.requestsTo("/api/cancelUploadWeike.action").empty());
    // The service goes on: the upload tool's question for the user is answered.
    FromUploadTool("getuserid", "{}");
    const auto user = service.uploadTool.nextWith("\"req\":\"userid\"", 10000);
    ASSERT_TRUE(user);
    EXPECT_EQ(user->text, R"({"data":{"userid":""},"id":1102,"req":"userid"})");
}

TEST_F(UploadListTest, BadReportsAreLoggedAndLoseNothing) {
    const std::string longPath(300, 'p');
    FromUploadTool("inituploadlist", R"({"userid":"u1","nUploadSize":0,"nTotalSize":0,"taskinfo":[)" +
                                         Task("/" + longPath) + "," + Task("/l/ok") + "]}");
    ASSERT_TRUE(service.uploadTool.nextWith("listinitok", 10000));
    // Not an array: no answer, and the list goes on.
    FromUploadTool("inituploadlist", R"({"userid":"u1","nUploadSize":0,"nTotalSize":0,"taskinfo":{}})");
    FromUploadTool("taskover", R"({"weikePath":"/l/ok"})");
    FromUploadTool("updateprocess", R"({"weikePath":"/l/ok"})");
    EXPECT_FALSE(service.uploadTool.nextWith("listinitok", 1000));
    const auto rows = WaitRows([](const auto& r) { return r.size() == 1; });
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(Child(rows[0], kCancel)["attributes"]["userdata"], "/l/ok");
    EXPECT_TRUE(Child(rows[0], kCancel)["visible"].asBool()) << "taskover needs \"weikepath\"";
    EXPECT_TRUE(service.program.waitLog("the lesson path of 301 bytes is longer than 259: refused"));
}

TEST_F(UploadListTest, RemindersReachTheClient) {
    // The log-in's disk check.
    const auto warned = service.client.nextWith("diskSpaceNotEnough", 10000);
    ASSERT_TRUE(warned);
    Json::Value warning;
    Json::Reader().parse(warned->text, warning);
    EXPECT_GT(std::stoll(warning["data"]["data"].asString()), 0);

    struct Case {
        const char* window;
        const char* message;
        const char* wParam;
        const char* sent;
    } cases[] = {
        {"DiskSpaceUIWnd", "1626", "812",
         R"({"data":{"data":"812","remindType":"diskSpaceNotEnough"},"id":60009,"req":"strongRemind"})"},
        {"RecordExceptionTipWnd", "1263", "1",
         R"({"data":{"remindType":"micLowPower"},"id":60009,"req":"strongRemind"})"},
        {"RecordExceptionTipWnd", "1263", "5",
         R"({"data":{"remindType":"diskCacheShortage"},"id":60009,"req":"strongRemind"})"},
        {"RecordExceptionTipWnd", "4025", "0",
         R"({"data":{"remindType":"micConnect"},"id":60009,"req":"strongRemind"})"},
        {"SoundCheckUIWnd", "6034", "6036",
         R"({"data":{"remindType":"audioIsLittle"},"id":60009,"req":"strongRemind"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent);
        EXPECT_EQ(RunLwin({"post", c.window, c.message, c.wParam}).exitCode, 0);
        EXPECT_EQ(service.client.nextWith("strongRemind", 10000).value_or(lumo::test::UdpPeer::Datagram{}).text,
                  c.sent);
    }
}

// The disk-space note of the log-in's check is seen above the task bar for
// six seconds; its buttons put it away, "设置" asking the client for the
// cache settings.
TEST_F(UploadListTest, TheDiskSpaceNoteIsSeenAndItsButtonsAct) {
    ASSERT_TRUE(service.client.nextWith("diskSpaceNotEnough", 10000));
    const auto note = [] { return Dump("DiskSpaceUIWnd"); };
    const std::string prefix = "文件缓存磁盘空间剩余";
    Json::Value shown;
    ASSERT_TRUE(WaitUntil([&] { return (shown = note())["window"]["visible"].asBool(); }, 10s));
    EXPECT_TRUE(ControlOf(shown, "diskspace")["visible"].asBool());
    EXPECT_EQ(ControlOf(shown, "diskspace")["text"].asString().rfind(prefix, 0), 0u);
    EXPECT_EQ(shown["window"]["x"].asInt(), 1920 - 346);
    EXPECT_EQ(shown["window"]["y"].asInt(), 1080 - 134);
    EXPECT_TRUE(shown["window"]["topmost"].asBool());
    // The sixth tick of its one-second timer puts it away.
    EXPECT_TRUE(WaitUntil([&] { return !note()["window"]["visible"].asBool(); }, 30s));
    EXPECT_EQ(ControlOf(note(), "diskspace")["text"].asString(), "");

    struct Case {
        const char* megabytes;
        const char* text;
        const char* button;
        const char* sent;  // null: nothing
    } cases[] = {
        {"812", "812MB, 为保证软\n件正常运行，请清理磁盘或更换缓存位置。", "btn_set",
         R"({"data":{},"id":60009,"req":"setdiskcache"})"},
        {"2048", "2G, 为保证软件\n正常运行，请清理磁盘或更换缓存位置。", "btn_min", nullptr},
        {"1023", "1023MB, 为保证软\n件正常运行，请清理磁盘或更换缓存位置。", "btn_close", nullptr},
        {"1024", "1G, 为保证软件\n正常运行，请清理磁盘或更换缓存位置。", "btn_cancel", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.megabytes);
        ASSERT_EQ(RunLwin({"post", "DiskSpaceUIWnd", "1626", c.megabytes}).exitCode, 0);
        ASSERT_TRUE(service.client.nextWith("diskSpaceNotEnough", 10000));
        ASSERT_TRUE(WaitUntil([&] { return (shown = note())["window"]["visible"].asBool(); }, 10s));
        EXPECT_EQ(ControlOf(shown, "diskspace")["text"].asString(), prefix + c.text);
        EXPECT_EQ(Click("DiskSpaceUIWnd", c.button), 0);
        EXPECT_TRUE(WaitUntil([&] { return !note()["window"]["visible"].asBool(); }, 10s));
        const Json::Value after = note();
        EXPECT_EQ(ControlOf(after, "diskspace")["text"].asString(), "");
        EXPECT_FALSE(ControlOf(after, "diskspace")["visible"].asBool());
        const auto asked = service.client.nextWith("setdiskcache", c.sent != nullptr ? 10000 : 300);
        if (c.sent != nullptr) {
            ASSERT_TRUE(asked);
            EXPECT_EQ(asked->text, c.sent);
        } else {
            EXPECT_FALSE(asked);
        }
    }
}

}  // namespace
