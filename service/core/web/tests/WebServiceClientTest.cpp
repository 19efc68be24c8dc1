// The course web service's actions against an HTTP peer on loopback.
#include <Poco/JSON/Stringifier.h>
#include <Poco/URI.h>
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "common/app/tests/ProgramFolder.h"
#include "service/core/web/WebServiceClient.h"
#include "tests/peers/HttpPeer.h"
#include "tests/support/LogCapture.h"

namespace {

using lumo::test::FileOptions;
using lumo::test::HttpPeer;
using lumo::test::LogCapture;
using lumo::test::ProgramFolder;

std::string Text(const Poco::JSON::Object& object) {
    std::ostringstream out;
    Poco::JSON::Stringifier::condense(object, out);
    return out.str();
}

HttpPeer::Handler Answer(int status, std::string body) {
    return [status, body](auto&, HttpPeer::Response& response, auto&, int) {
        response.setStatus(static_cast<Poco::Net::HTTPResponse::HTTPStatus>(status));
        response.setContentLength(static_cast<std::streamsize>(body.size()));
        response.send() << body;
    };
}

class WebServiceClientTest : public testing::Test {
protected:
    void SetBase(const std::string& base) {
        program.write("Velmaro.json", R"({"UPLOAD_CONFIG":{"ApiBaseUrl":")" + base + R"("}})");
    }
    // The query of the last request to `path`, without its time stamp.
    std::string LastQuery(const std::string& path) {
        const std::string uri = peer.requestsTo(path).back().uri;
        const std::string query = uri.substr(uri.find('?') + 1);
        const std::size_t stamp = query.rfind("timestamp=");
        EXPECT_TRUE(std::regex_match(query.substr(stamp), std::regex("timestamp=[0-9]{17}"))) << query;
        return query.substr(0, stamp);
    }

    ProgramFolder program;
    HttpPeer peer;
};

TEST_F(WebServiceClientTest, TheQueryIsSortedEncodedAndStamped) {
    SetBase(peer.url("/api/"));
    peer.route("/api/insertTransDuration.action", Answer(200, R"({"code":0})"));
    EXPECT_EQ(Text(InsertTransDuration({{"userId", "u 1"},
                                        {"duration", "12"},
                                        {"engineType", "3"},
                                        {"weikeClientId", "a&b=c+d/e"},
                                        {"名", "课"}})),
              R"({"code":0})");
    EXPECT_EQ(LastQuery("/api/insertTransDuration.action"),
              "duration=12&engineType=3&userId=u+1&weikeClientId=a%26b%3Dc%2Bd%2Fe&%E5%90%8D=%E8%AF%BE&");
    const auto request = peer.requestsTo("/api/insertTransDuration.action").back();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.headers.get("Content-Type", ""), "application/x-www-form-urlencoded");
    EXPECT_EQ(request.headers.get("Content-Length", ""), "0");

    // An empty map is the time stamp alone; a base address with a query
    // gets the action's query after "&".
    EXPECT_TRUE(std::regex_match(BuildActionQuery({}), std::regex("timestamp=[0-9]{17}")));
    SetBase(peer.url("/api/x.jsp?site=2&"));
    peer.route("/api/x.jsp", Answer(200, "{}"));
    CallWebAction("getToken.action", {{"method", "upload"}});
    EXPECT_EQ(peer.requestsTo("/api/x.jsp").back().uri.rfind("/api/x.jsp?site=2&getToken.action&method=upload&", 0),
              0u);
}

// Everything but a 2xx answer holding a JSON object is an empty object and
// one error line naming the address.
TEST_F(WebServiceClientTest, FailuresGiveAnEmptyObjectAndOneLine) {
    SetBase(peer.url("/api/"));
    struct Case {
        const char* name;
        int status;
        const char* body;
        const char* line;
    } const cases[] = {
        {"error status with a JSON body", 500, R"({"code":1})", "HTTPException:"},
        {"redirect", 300, R"({"code":0})", "HTTPException:"},
        {"HTML error page", 404, "<html>gone</html>", "HTTPException:"},
        {"JSON array", 200, "[1,2]", "NetException:"},
        {"not JSON", 200, "ok", "NetException:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        peer.route("/api/getToken.action", Answer(c.status, c.body));
        LogCapture log;
        EXPECT_EQ(GetUploadToken({{"method", "upload"}}).size(), 0u);
        EXPECT_TRUE(log.contains(std::string(c.line) + peer.url("/api/getToken.action?method=upload&timestamp=")))
            << log.text();
    }
}

TEST_F(WebServiceClientTest, ASilentServerEndsTheCallWithinTheTimeOut) {
    SetBase(peer.url("/api/"));
    FileOptions held;
    held.pauseAfter = 0;
    peer.route("/api/cancelUploadWeike.action", peer.serveFile("{}", held));
    LogCapture log;
    // The peer holds its answer for a minute and then gives it: only the
    // client's own time-out ends the call with "Timeout".
    EXPECT_EQ(CancelCourseUpload({{"type", "0"}, {"weikeClientId", "w1"}}).size(), 0u);
    EXPECT_TRUE(log.contains("NetException:")) << log.text();
    EXPECT_TRUE(log.contains("Timeout")) << log.text();
    peer.release();
}

TEST_F(WebServiceClientTest, NoServerOrNoAddressIsOneLine) {
    for (const std::string& base : {std::string(), std::string("http://127.0.0.1:1/")}) {
        SCOPED_TRACE(base);
        SetBase(base);
        LogCapture log;
        EXPECT_EQ(GetUploadToken({}).size(), 0u);
        EXPECT_TRUE(log.contains("NetException:")) << log.text();
    }
}

TEST_F(WebServiceClientTest, TheUpdateWindowIsCutOutOfTheAnswer) {
    SetBase(peer.url("/api/"));
    peer.route("/api/weikeUpdateTime.action", Answer(200, "startTime=22:30,endTime=06:00"));
    LogCapture log;
    EXPECT_EQ(Text(GetUpdateTimeWindow({})), R"({"endTime":"06:00","startTime":"22:30"})");
    EXPECT_TRUE(log.contains("http api result!startTime=22:30,endTime=06:00")) << log.text();

    for (const auto& [status, body] : std::vector<std::pair<int, std::string>>{
             {200, "startTime=22:30"}, {200, "endTime=06:00,startTime=22"}, {503, "startTime=22:30,endTime=06:00"}}) {
        SCOPED_TRACE(body);
        peer.route("/api/weikeUpdateTime.action", Answer(status, body));
        EXPECT_ANY_THROW(GetUpdateTimeWindow({}));
    }
}

}  // namespace
