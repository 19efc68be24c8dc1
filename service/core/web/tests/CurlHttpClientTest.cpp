// The libcurl transfers against an HTTP peer on loopback.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include "service/core/web/CurlHttpClient.h"
#include "service/core/web/CurlUploader.h"
#include "tests/peers/HttpPeer.h"
#include "tests/support/TestFolders.h"

namespace {

namespace fs = std::filesystem;
using lumo::test::HttpPeer;
using Clock = std::chrono::steady_clock;

fs::path WriteFile(const std::string& name, std::size_t size) {
    const fs::path path = lumo::test::TestRoot() / name;
    std::ofstream out(path, std::ios::binary);
    for (std::size_t i = 0; i < size; ++i) out.put(static_cast<char>('a' + i % 26));
    return path;
}

struct Progress {
    std::mutex lock;
    std::vector<std::pair<double, double>> reports;  // (sent, total)

    static void Record(void* user, double sent, double total) {
        auto* self = static_cast<Progress*>(user);
        std::lock_guard guard(self->lock);
        self->reports.emplace_back(sent, total);
    }
};

TEST(CurlHttpClient, AFormGoesOutInOrderWithItsProgress) {
    HttpPeer peer;
    peer.route("/files/upload", HttpPeer::sink(200, R"({"ok":1})"));
    const fs::path file = WriteFile("pic.png", 5000);
    CurlForm form;
    form.AddText("appKey", "k+/=");
    form.AddText("expires", "99");
    form.AddFile(file.string(), "application/octet-stream");
    Progress progress;
    CurlRequest request;
    request.SetUrl(peer.url("/files/upload"));
    request.SetForm(&form);
    request.SetUserData(&progress);
    request.SetProgressFunction(&Progress::Record);
    testing::internal::CaptureStdout();
    const CurlResponse response = CurlHttpClient().Post(request);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(response.Code(), 0);
    EXPECT_EQ(response.Status(), 200);
    EXPECT_EQ(response.Body(), R"({"ok":1})");
    const std::string body = peer.requestsTo("/files/upload").at(0).body;
    const std::size_t key = body.find("name=\"appKey\"\r\n\r\nk+/=\r\n");
    const std::size_t expires = body.find("name=\"expires\"\r\n\r\n99\r\n");
    const std::size_t part = body.find("name=\"file\"; filename=\"pic.png\"\r\nContent-Type: application/octet-stream");
    ASSERT_NE(key, std::string::npos) << body;
    EXPECT_LT(key, expires);
    EXPECT_LT(expires, part);
    EXPECT_NE(body.find("xyzabcdefghijklmnopqrstuvwxyzab"), std::string::npos);
    ASSERT_FALSE(progress.reports.empty());
    EXPECT_EQ(progress.reports.back().first, progress.reports.back().second);
    for (const auto& [sent, total] : progress.reports) EXPECT_GT(total, 0);
}

TEST(CurlHttpClient, ABodyWithAQueryHasNoProgressAndTheStatusIsRead) {
    HttpPeer peer;
    Progress progress;
    struct Case {
        int status;
        bool httpError;
    } const cases[] = {{200, false}, {204, false}, {300, true}, {404, true}, {500, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        peer.route("/convert", [&](auto&, HttpPeer::Response& response, auto&, int) {
            response.setStatus(static_cast<Poco::Net::HTTPResponse::HTTPStatus>(c.status));
            response.setContentLength(4);
            response.send() << "body";
        });
        CurlRequest request;
        request.SetUrl(peer.url("/convert"));
        request.SetQuery("a=1");
        request.SetBody("x=1&y=2");
        request.SetUserData(&progress);
        request.SetProgressFunction(&Progress::Record);
        const CurlResponse response = CurlHttpClient().Post(request);
        EXPECT_EQ(response.Code(), 0);
        EXPECT_EQ(response.Status(), c.status);
        EXPECT_EQ(response.IsHttpError(), c.httpError);
        EXPECT_EQ(peer.requestsTo("/convert").back().uri, "/convert?a=1");
    }
    EXPECT_TRUE(progress.reports.empty());
}

TEST(CurlHttpClient, RefusedAndCancelledTransfersGiveTheirCodes) {
    CurlRequest refused;
    refused.SetUrl("http://127.0.0.1:1/x");
    const CurlResponse response = CurlHttpClient().Post(refused);
    EXPECT_EQ(response.Code(), CURLE_COULDNT_CONNECT);
    EXPECT_EQ(response.Status(), 200);
    EXPECT_FALSE(response.ErrorText().empty());

    HttpPeer peer;
    peer.route("/up", HttpPeer::sink());
    const fs::path file = WriteFile("big.bin", 4 << 20);
    CurlForm form;
    form.AddFile(file.string(), "application/octet-stream");
    std::atomic<bool> cancel{false};
    CurlRequest request;
    request.SetUrl(peer.url("/up"));
    request.SetForm(&form);
    request.SetCancelFlag(&cancel);
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        cancel = true;
    });
    EXPECT_EQ(CurlHttpClient().Post(request).Code(), CURLE_ABORTED_BY_CALLBACK);
    stopper.join();
}

// A server that sends a byte a second has stalled: the transfer ends with
// libcurl's time-out instead of holding its worker for ever. Only http and
// https are spoken.
TEST(CurlHttpClient, AStalledServerOrAnotherProtocolEndsTheTransfer) {
    HttpPeer peer;
    lumo::test::FileOptions trickle;
    trickle.trickleBytes = 1;
    trickle.trickleMillis = 1000;
    peer.route("/slow", peer.serveFile(std::string(600, 'x'), trickle));
    const fs::path local = WriteFile("local.txt", 10);
    struct Case {
        std::string url;
        CURLcode code;
    } const cases[] = {
        {peer.url("/slow"), CURLE_OPERATION_TIMEDOUT},
        {"file://" + local.string(), CURLE_UNSUPPORTED_PROTOCOL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        CurlRequest request;
        request.SetUrl(c.url);
        request.SetBody("a=1");
        const CurlResponse response = CurlHttpClient().Post(request);
        EXPECT_EQ(response.Code(), c.code);
        EXPECT_NE(response.Body(), "abcdefghij");
    }
}

TEST(CurlUploader, StatusesAndFailures) {
    HttpPeer peer;
    struct Case {
        int status;
        int result;
    } const cases[] = {{200, 0}, {300, 0}, {301, -1}, {404, -1}};
    const fs::path zip = WriteFile("test.zip", 3000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        peer.route("/site", [&](auto&, HttpPeer::Response& response, auto&, int) {
            response.setStatus(static_cast<Poco::Net::HTTPResponse::HTTPStatus>(c.status));
            response.setContentLength(0);
            response.send();
        });
        peer.route("/speed", [&](HttpPeer::Request& request, HttpPeer::Response& response, auto&, int) {
            request.stream().ignore(std::numeric_limits<std::streamsize>::max());
            response.setStatus(static_cast<Poco::Net::HTTPResponse::HTTPStatus>(c.status));
            response.setContentLength(0);
            response.send();
        });
        CurlUploader uploader;
        std::string text = "kept";
        EXPECT_EQ(uploader.Get(peer.url("/site"), &text), c.result);
        EXPECT_EQ(text, "kept");
        EXPECT_EQ(uploader.PostZip(peer.url("/speed"), zip.string()), c.result);
    }
    EXPECT_EQ(peer.requestsTo("/speed").back().headers.get("Content-Type", "").rfind("multipart/form-data", 0), 0u);
    CurlUploader uploader;
    EXPECT_EQ(uploader.Get("http://127.0.0.1:1/", nullptr), CURLE_COULDNT_CONNECT);
    EXPECT_EQ(uploader.PostZip(peer.url("/speed"), (lumo::test::TestRoot() / "none.zip").string()), CURLE_READ_ERROR);
}

}  // namespace
