// The web-page client's picker and upload requests against the running
// service: the pickers are answered as the teacher would (WM_COPYDATA from
// this process, as `lwin copydata` does), the web service and the file
// service are an HTTP peer of the test.
#include <Poco/StreamCopier.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/window/Window.h"
#include "tests/peers/HttpPeer.h"
#include "tests/peers/PeeredService.h"
#include "tests/support/WaitUntil.h"

namespace fs = std::filesystem;
using lumo::test::Escaped;
using lumo::test::HttpPeer;
using lumo::test::Request;
using namespace std::chrono_literals;

namespace {

HttpPeer::Handler Json(std::string body) {
    return [body](HttpPeer::Request& request, HttpPeer::Response& response, lumo::test::PeerRequest& record, int) {
        Poco::StreamCopier::copyToString(request.stream(), record.body);
        response.setContentLength(static_cast<std::streamsize>(body.size()));
        response.send() << body;
    };
}

platform::WindowHandle WaitForWindow(const std::string& title) {
    platform::WindowHandle window = 0;
    lumo::test::WaitUntil([&] { return (window = platform::Window::findByTitle(title)) != 0; }, 15s);
    return window;
}

class FileTasks : public testing::Test, public lumo::test::PeeredService {
protected:
    void SetUp() override {
        peer.route("/api/getToken.action", Json(R"({"appKey":"k","expires":"9","token":"t"})"));
        peer.route("/fsv/files/upload", Json(R"({"fileId":"f7"})"));
        program.write("Velmaro.json", R"({"UPLOAD_CONFIG":{"ApiBaseUrl":")" + peer.url("/api/") +
                                          R"(","UploadVideoAddress":")" + peer.url("/fsv/files/") + R"("}})");
        ASSERT_EQ(startService(), "");
    }

    HttpPeer peer;
};

TEST_F(FileTasks, AFolderIsChosenAndACancelSendsNothing) {
    client.send("lumo", Request("selectFloder", 3, "{}"));
    platform::Window::sendCopyData(WaitForWindow("浏览文件夹"), 0, 0, "/home/t/x", 10000);
    EXPECT_EQ(client.nextWith("selectFolder", 10000)->text,
              R"({"data":{"folderPath":"\/home\/t\/x"},"id":60001,"req":"selectFolder"})");
    ASSERT_TRUE(lumo::test::WaitUntil(
        [&] {
            std::ifstream in(program.file("lumodata/local.dat"), std::ios::binary);
            const std::string text(std::istreambuf_iterator<char>(in), {});
            return text.size() >= 11 && text.substr(text.size() - 11) == "/home/t/x\r\n";
        },
        10s));

    client.send("lumo", Request("selectFloder", 4, "{}"));
    platform::Window::postMessage(WaitForWindow("浏览文件夹"), platform::WM_CLOSE, 16, 0);
    EXPECT_FALSE(client.nextWith("selectFolder", 1500));
}

TEST_F(FileTasks, LogOutClosesAnOpenPicker) {
    client.send("lumo",
                Request("recharge", 5, R"({"userId":"u1","subject":"s","className":"c","phase":"p","userName":"n"})"));
    ASSERT_TRUE(program.waitLog("Login user info--")) << program.log();
    client.send("lumo", Request("feedBackFileSelect", 6, R"({"time":"F1"})"));
    WaitForWindow("文件选择");
    client.send("lumo", Request("loginOut", 7, "{}"));
    EXPECT_TRUE(lumo::test::WaitUntil([] { return platform::Window::findByTitle("文件选择") == 0; }, 10s));
    EXPECT_FALSE(client.nextWith("sendFeedBackSelectFile", 1500));
}

TEST_F(FileTasks, TheLogsGoToTheFileService) {
    fs::create_directories(program.file("log"));
    std::ofstream(program.file("log/a.log")) << "ticket {\"tgt\":\"TGT-9-secret\"}\n";
    std::ofstream(program.file("log/b.txt")) << "not a log";
    client.send("lumo", Request("sendlog", 8, "{}"));
    EXPECT_EQ(client.nextWith("sendlogfile", 20000)->text,
              R"({"data":{"fileId":"f7","time":"1111"},"id":60001,"req":"sendlogfile"})");
    const std::string body = peer.requestsTo("/fsv/files/upload").at(0).body;
    EXPECT_NE(body.find("a_u.log"), std::string::npos);
    EXPECT_EQ(body.find("b.txt"), std::string::npos);
    EXPECT_EQ(body.find("TGT-9"), std::string::npos);
    for (const auto& entry : fs::directory_iterator(program.file("log"))) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name.find("_u.log") == std::string::npos && name != "log.zip") << name;
    }
}

}  // namespace
