// The HTTP client against a server in the test: addresses, answers and
// their ETag, files that cannot be sent, and transfers that are stopped,
// too slow, or refused before they start.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/peers/HttpPeer.h"
#include "tests/support/TestFolders.h"
#include "upload/net/HttpClient.h"
#include "upload/net/HttpMultiClient.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using lumo::test::HttpPeer;

HttpPeer::Handler Answer(int code, std::string body, std::string etagLine = "") {
    return [code, body, etagLine](HttpPeer::Request&, HttpPeer::Response& response, lumo::test::PeerRequest&, int) {
        response.setStatusAndReason(static_cast<Poco::Net::HTTPResponse::HTTPStatus>(code));
        if (!etagLine.empty()) {
            response.set(etagLine.substr(0, etagLine.find(':')), etagLine.substr(etagLine.find(':') + 2));
        }
        response.setContentLength(static_cast<std::streamsize>(body.size()));
        response.send() << body;
    };
}

// Sends the status line and headers, then nothing until the client goes.
HttpPeer::Handler Silent() {
    return HttpPeer::raw([](Poco::Net::StreamSocket& socket) {
        const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n";
        socket.sendBytes(head.data(), static_cast<int>(head.size()));
        char byte = 0;
        socket.setReceiveTimeout(Poco::Timespan(20, 0));
        try {
            socket.receiveBytes(&byte, 1);  // returns when the client closes
        } catch (const std::exception&) {
        }
    });
}

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

TEST(HttpClient, AnswersAndTheirETag) {
    struct Case {
        const char* name;
        std::string query;
        int code;
        std::string etagLine;
        std::string uri;
        int status;
        std::string etag;
    };
    const Case cases[] = {
        {"no query, no \"?\"", "", 200, "", "/a", 200, ""},
        {"query as it stands", "b=1&c=%20", 200, "", "/a?b=1&c=%20", 200, ""},
        {"a 404 is a finished transfer", "", 404, "", "/a", 404, ""},
        {"strong ETag in lower case", "", 200, "ETag: \"A1B2\"", "/a", 200, "a1b2"},
        {"ETag name in any case", "", 200, "etag: \"C3\"", "/a", 200, "c3"},
        {"weak ETag is no digest", "", 200, "ETag: W/\"D4\"", "/a", 200, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpPeer peer;
        peer.route("/a", Answer(c.code, "answer", c.etagLine));
        HttpRequest request;
        request.url = peer.url("/a");
        request.query = c.query;
        const HttpResponse response = HttpClient().Get(request);
        EXPECT_EQ(response.curlCode, 0);
        EXPECT_EQ(response.httpStatus, c.status);
        EXPECT_EQ(response.body, "answer");
        EXPECT_EQ(response.etag, c.etag);
        EXPECT_EQ(response.Succeeded(), c.status == 200);
        ASSERT_EQ(peer.requests().size(), 1u);
        EXPECT_EQ(peer.requests()[0].uri, c.uri);
    }
}

TEST(HttpClient, RequestsThatCannotBeMade) {
    HttpPeer peer;
    peer.route("/a", HttpPeer::sink());
    struct Case {
        const char* name;
        std::string url;
        std::string file;  // a PUT of this file when not empty
        int curlCode;
    };
    const Case cases[] = {
        {"a PUT of a missing file sends nothing", peer.url("/a"), "/nonexistent/file", 1},
        {"only http and https", "file:///etc/passwd", "", 1},
        {"nobody listens", "http://127.0.0.1:1/a", "", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpRequest request;
        request.url = c.url;
        request.file.path = c.file;
        const HttpResponse response = c.file.empty() ? HttpClient().Get(request) : HttpClient().PutFile(request, "k");
        EXPECT_EQ(response.curlCode, c.curlCode);
        EXPECT_FALSE(response.Succeeded());
    }
    EXPECT_TRUE(peer.requests().empty());
}

// A slice of a file goes out as a PUT body or as the form's file part,
// byte for byte, and the progress function sees it go.
TEST(HttpClient, SlicesOfAFile) {
    const fs::path file = lumo::test::TestRoot() / "video.mp4";
    std::string bytes(3 * 1024 * 1024 + 17, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(i * 7 + i / 4096);
    }
    std::ofstream(file, std::ios::binary) << bytes;
    HttpPeer peer;
    peer.route("/put", HttpPeer::sink(200, "{}"));
    peer.route("/form", HttpPeer::sink(200, "{}"));

    int reports = 0;
    double last = 0;
    auto progress = [&](void*, double now, double) {
        ++reports;
        last = now;
        return 0;
    };
    HttpRequest put;
    put.url = peer.url("/put");
    put.file = FileSlice{file.string(), 1000, 2 * 1024 * 1024};
    put.progressContext = &reports;
    put.progress = progress;
    EXPECT_TRUE(HttpClient().PutFile(put, "k").Succeeded());
    ASSERT_EQ(peer.requestsTo("/put").size(), 1u);
    EXPECT_EQ(peer.requestsTo("/put")[0].body, bytes.substr(1000, 2 * 1024 * 1024));
    EXPECT_GT(reports, 0);
    EXPECT_EQ(last, 2 * 1024 * 1024);

    HttpForm form;
    form.AddField("appKey", "k");
    ASSERT_TRUE(
        form.AddFile(FileSlice{file.string(), 3 * 1024 * 1024, -1}, "application/octet-stream", "video.mp4_part1.mp4"));
    EXPECT_FALSE(form.AddFile(FileSlice{file.string(), 0, static_cast<std::int64_t>(bytes.size()) + 1}, "x"));
    HttpRequest post;
    post.url = peer.url("/form");
    post.form = &form;
    post.progressContext = &reports;
    post.progress = progress;
    EXPECT_TRUE(HttpClient().Post(post, "k").Succeeded());
    const std::string body = peer.requestsTo("/form")[0].body;
    EXPECT_NE(body.find("filename=\"video.mp4_part1.mp4\""), std::string::npos);
    EXPECT_NE(body.find("\r\n\r\n" + bytes.substr(3 * 1024 * 1024) + "\r\n--"), std::string::npos);

    // Without a progress function a file transfer does not go on.
    put.progress = nullptr;
    EXPECT_FALSE(HttpClient().PutFile(put, "k").Succeeded());
}

// A transfer ends soon when it is stopped by its key, when its gates
// close, or when it stalls beyond the low-speed limit.
TEST(HttpClient, StalledTransfersEnd) {
    HttpPeer peer;
    peer.route("/silent", Silent());
    const HttpLimits defaults = HttpClient::Limits();

    {  // stopped from another thread by its key
        HttpRequest request;
        request.url = peer.url("/silent");
        std::thread stopper([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            HttpMultiClient::GetInstance().RemoveTask("lesson");
            HttpMultiClient::GetInstance().RemoveTask("unknown");
        });
        const auto start = Clock::now();
        const HttpResponse response = HttpClient().Post(request, "lesson");
        stopper.join();
        EXPECT_LT(SecondsSince(start), defaults.lowSpeedSeconds / 2.0) << "ended by the stall limit, not the stop";
        EXPECT_EQ(response.curlCode, 0);
        EXPECT_EQ(response.httpStatus, 0);
        EXPECT_FALSE(response.Succeeded());
    }
    {  // its gates close while the body arrives
        peer.route("/body", Answer(200, std::string(100000, 'b')));
        HttpRequest request;
        request.url = peer.url("/body");
        request.mayGoOn = [](int) { return false; };
        EXPECT_EQ(HttpClient().Get(request).curlCode, 23);  // the write error
    }
    {  // too slow for too long
        HttpClient::SetLimits(HttpLimits{5, 100, 1, 60});
        HttpRequest request;
        request.url = peer.url("/silent");
        const auto start = Clock::now();
        const HttpResponse response = HttpClient().Get(request);
        EXPECT_EQ(response.curlCode, 28);  // time-out
        EXPECT_LT(SecondsSince(start), 30.0) << "ended by the request limit, not the stall limit";
        HttpClient::SetLimits(HttpLimits{5, 100, 60, 1});  // and a small request in all
        EXPECT_EQ(HttpClient().Get(request).curlCode, 28);
        HttpClient::SetLimits(defaults);
    }
}

}  // namespace
