// The worker tasks as the web-page client meets them: a picker opens, the
// test answers it as the teacher would, the file services are an HTTP peer
// and the notices come to the client's UDP socket.
#include <Poco/JSON/Stringifier.h>
#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>

#include <regex>

#include "service/core/paths/DataPaths.h"
#include "service/core/tasks/FilePickers.h"
#include "service/core/tasks/WorkerTasks.h"
#include "service/core/tasks/tests/TaskFixture.h"
#include "tests/support/LogCapture.h"

namespace {

namespace fs = std::filesystem;
using lumo::test::HttpPeer;
using lumo::test::LogCapture;
using lumo::test::TaskFixture;
using Clock = std::chrono::steady_clock;

std::string Text(const Poco::JSON::Object& object) {
    std::ostringstream out;
    Poco::JSON::Stringifier::condense(object, out);
    return out.str();
}

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The "picker" member of a picker's dump.
Json::Value PickerDump(platform::WindowHandle picker) {
    std::string json;
    platform::Window::dumpOf(picker, json);
    Json::Value state;
    Json::Reader().parse(json, state);
    return state["picker"];
}

// A window of the web-page client that owns a picker.
struct ClientWindow {
    explicit ClientWindow(const std::string& title) {
        thread = std::thread([this, title] {
            window.create("ClientWindow", title);
            window.runModal();
        });
        lumo::test::WaitUntil([&] { return platform::Window::findByTitle(title) != 0; }, std::chrono::seconds(5));
    }
    ~ClientWindow() {
        window.close();
        thread.join();
    }
    platform::Window window;
    std::thread thread;
};

class WorkerTasksTest : public testing::Test, public TaskFixture {
protected:
    WorkerTasks tasks;
};

TEST_F(WorkerTasksTest, AChosenFolderIsToldAndSaved) {
    fs::create_directories(fs::path(LocalDataFilePath()).parent_path());
    {
        ClientWindow settings("高级设置");
        tasks.StartFolderSelectThread();
        const platform::WindowHandle picker = WaitForPicker("浏览文件夹");
        EXPECT_EQ(PickerDump(picker)["owner"].asString(), "高级设置");
        EXPECT_EQ(PickerDump(picker)["instruction"].asString(), "选取文件夹");
        platform::Window::sendCopyData(picker, 0, 0, "/home/t/x");
        EXPECT_EQ(client.next(), R"({"data":{"folderPath":"\/home\/t\/x"},"id":60001,"req":"selectFolder"})");
    }
    lumo::test::WaitUntil([] { return Read(LocalDataFilePath()).find("/home/t/x") != std::string::npos; },
                          std::chrono::seconds(5));
    EXPECT_EQ(Read(LocalDataFilePath()).substr(Read(LocalDataFilePath()).size() - 11), "/home/t/x\r\n");

    // A cancel, and a text that is no folder path, change nothing.
    const std::string saved = Read(LocalDataFilePath());
    tasks.StartFolderSelectThread();
    EXPECT_EQ(PickerDump(WaitForPicker("浏览文件夹"))["owner"].asString(), "");
    platform::Window::postMessage(WaitForPicker("浏览文件夹"), platform::WM_CLOSE, 16, 0);
    tasks.StartFolderSelectThread();
    lumo::test::WaitUntil([] { return platform::Window::findByTitle("浏览文件夹") != 0; }, std::chrono::seconds(5));
    Choose("浏览文件夹", "relative/x");
    EXPECT_FALSE(client.next(std::chrono::milliseconds(500)).has_value());
    EXPECT_EQ(Read(LocalDataFilePath()), saved);
}

TEST_F(WorkerTasksTest, AnEvaluationDocumentIsUploadedAndConverted) {
    peer.route("/fsv/files/upload", Json(200, R"({"contextId":"c1","name":"r.DOCX","size":5})"));
    peer.route("/converts/start", Json(200, R"({"state":"queued"})"));
    const fs::path document = WriteFile("report.DOCX", 5);
    ClientWindow created("创建评课任务");
    ClientWindow editor("评课编辑");
    tasks.StartEvaluationFileThread("T1");
    const platform::WindowHandle picker = WaitForPicker("文件选择");
    const Json::Value settings = PickerDump(picker);
    EXPECT_EQ(settings["owner"].asString(), "评课编辑");
    EXPECT_EQ(settings["filter"].asString(), "文件(ppt;word;excel;pdf)");
    platform::Window::sendCopyData(picker, 0, 0, document.string());

    const Poco::JSON::Object data = Notice("sendSelectFile");
    EXPECT_EQ(Text(data),
              R"({"code":"010000000","contextId":"c1","convertInfo":"{\"state\":\"queued\"}","filePath":")" +
                  document.string() + R"(","time":"T1"})");
    const auto tokens = peer.requestsTo("/api/getToken.action");
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_TRUE(std::regex_match(
        tokens[0].uri, std::regex(R"(/api/getToken\.action\?forcedDownload=false&method=upload&timestamp=\d{17})")))
        << tokens[0].uri;
    EXPECT_TRUE(std::regex_match(
        tokens[1].uri,
        std::regex(
            R"(/api/getToken\.action\?contextId=c1&convType=0&forcedDownload=false&method=convert&priority=0&timestamp=\d{17})")))
        << tokens[1].uri;
    const auto upload = peer.requestsTo("/fsv/files/upload").at(0);
    EXPECT_EQ(
        Parts(upload),
        (std::vector<std::pair<std::string, std::string>>{
            {"appKey", "k+1"}, {"expires", "99"}, {"token", "t/2="}, {"forcedDownload", "false"}, {"file", "ddddd"}}));
    EXPECT_EQ(peer.requestsTo("/converts/start").at(0).body,
              "forcedDownload=false&appKey=k%2B1&expires=99&token=t%2F2%3D&contextId=c1&convType=0&priority=0");
}

// What the evaluation page and the feedback page are told after each kind
// of upload answer.
TEST_F(WorkerTasksTest, EachUploadOutcomeGivesItsAnswer) {
    const fs::path pdf = WriteFile("notes.pdf", 10);
    struct Case {
        const char* name;
        int status;
        const char* answer;
        const char* evaluation;  // without filePath
        const char* feedback;
    } const cases[] = {
        {"context id of a PDF: no conversion", 200, R"({"contextId":"c2","x":1})",
         R"({"code":"010000000","contextId":"c2","time":"T"})", R"({"contextId":"c2","time":"T","x":1})"},
        {"no context id", 200, R"({"url":"u"})", R"({"code":"010004000","time":"T","url":"u"})",
         R"({"time":"T","url":"u"})"},
        {"error status with JSON", 500, R"({"contextId":"c3"})", R"({"code":"010004000","time":"T"})", "{}"},
        {"redirect", 300, R"({"contextId":"c4"})", R"({"code":"010004000","time":"T"})", "{}"},
        {"null context id", 200, R"({"contextId":null})", R"({"code":"010004000","contextId":null,"time":"T"})",
         R"({"contextId":null,"time":"T"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        peer.route("/fsv/files/upload", Json(c.status, c.answer));
        tasks.StartEvaluationFileThread("T");
        Choose("文件选择", pdf.string());
        Poco::JSON::Object evaluation = Notice("sendSelectFile");
        EXPECT_EQ(evaluation.optValue<std::string>("filePath", ""), pdf.string());
        evaluation.remove("filePath");
        EXPECT_EQ(Text(evaluation), c.evaluation);
        tasks.StartFeedbackFileThread("T");
        Choose("文件选择", pdf.string());
        EXPECT_EQ(Text(Notice("sendFeedBackSelectFile")), c.feedback);
    }
    EXPECT_TRUE(peer.requestsTo("/converts/start").empty());
}

TEST_F(WorkerTasksTest, ASilentWebServiceEndsTheTaskWithAnEmptyAnswer) {
    lumo::test::FileOptions held;
    held.pauseAfter = 0;
    peer.route("/api/getToken.action", peer.serveFile("{}", held));
    const fs::path picture = WriteFile("a.png", 10);
    LogCapture log;
    tasks.StartFeedbackFileThread("T9");
    Choose("文件选择", picture.string());
    EXPECT_EQ(Text(Notice("sendFeedBackSelectFile", std::chrono::seconds(4))), "{}");
    EXPECT_TRUE(log.contains("Timeout")) << log.text();
    EXPECT_TRUE(peer.requestsTo("/fsv/files/upload").empty());
    peer.release();
}

// The upload never goes faster than 512000 bytes per second, and the
// client sees its progress rise; a small file (the whole form under 1024
// bytes) gives no progress at all.
TEST_F(WorkerTasksTest, AnUploadIsCappedAndShowsItsProgress) {
    peer.route("/fsv/files/upload", Json(200, R"({"ok":1})"));
    const fs::path big = WriteFile("big.png", 2000000);
    const fs::path small = WriteFile("small.png", 200);
    tasks.StartFeedbackFileThread("P");
    Choose("文件选择", big.string());
    const auto chosen = Clock::now();
    int last = -1;
    int notices = 0;
    for (;;) {
        const auto text = client.next(std::chrono::seconds(20));
        ASSERT_TRUE(text.has_value());
        Poco::JSON::Parser parser;
        const auto message = parser.parse(*text).extract<Poco::JSON::Object::Ptr>();
        const auto data = message->getObject("data");
        if (message->getValue<std::string>("req") == "sendFeedBackSelectFile") break;
        EXPECT_EQ(data->getValue<std::string>("time"), "P");
        EXPECT_GE(data->getValue<int>("currentProcess"), last);
        last = data->getValue<int>("currentProcess");
        ++notices;
    }
    EXPECT_GE(Clock::now() - chosen, std::chrono::milliseconds(3900));
    EXPECT_EQ(last, 100);
    EXPECT_GT(notices, 3);

    tasks.StartFeedbackFileThread("S");
    Choose("文件选择", small.string());
    EXPECT_EQ(Text(Notice("sendFeedBackSelectFile")), R"({"ok":1,"time":"S"})");
}

// Log-out closes an open picker: the task ends as cancelled and tells
// nothing. Stopping the tasks closes pickers and cuts transfers short.
TEST_F(WorkerTasksTest, ClosedPickersAndStoppedTasksTellNothing) {
    tasks.StartFeedbackFileThread("L");
    WaitForPicker("文件选择");
    EXPECT_TRUE(CloseFileDialogs());
    lumo::test::WaitUntil([] { return platform::Window::findByTitle("文件选择") == 0; }, std::chrono::seconds(5));
    EXPECT_EQ(platform::Window::findByTitle("文件选择"), 0u);
    EXPECT_TRUE(CloseFileDialogs());

    peer.route("/fsv/files/upload", Json(200, R"({"ok":1})"));
    const fs::path big = WriteFile("big.png", 4000000);
    tasks.StartFeedbackFileThread("A");
    Choose("文件选择", big.string());
    tasks.StartEvaluationFileThread("B");
    WaitForPicker("文件选择");
    tasks.StopAll();
    EXPECT_EQ(platform::Window::findByTitle("文件选择"), 0u);
    // The cut upload may still tell its empty answer; the cancelled picker tells nothing.
    while (const auto text = client.next(std::chrono::milliseconds(300))) {
        EXPECT_EQ(text->find("sendSelectFile"), std::string::npos) << *text;
    }
    tasks.StartFolderSelectThread();
    EXPECT_EQ(platform::Window::findByTitle("浏览文件夹"), 0u);
}

}  // namespace
