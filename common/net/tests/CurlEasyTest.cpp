// The programs' one libcurl front end against an HTTP peer on loopback.
#include <gtest/gtest.h>

#include <string>

#include "common/net/CurlEasy.h"
#include "tests/peers/HttpPeer.h"

namespace {

using lumo::net::CurlEasy;
using lumo::net::CurlLimits;
using lumo::test::HttpPeer;

constexpr CurlLimits kLimits{5, 1024, 20, 60};

TEST(CurlEasy, ARequestCarriesItsHeadersAndFormAndTheAnswerIsCollected) {
    HttpPeer peer;
    peer.route("/post", HttpPeer::sink(201, "answer"));
    std::string body;
    CurlEasy call(kLimits);
    call.Set(CURLOPT_URL, peer.url("/post").c_str());
    call.AddHeader("X-Lesson: 7");
    curl_mimepart* part = curl_mime_addpart(call.Form());
    curl_mime_name(part, "name");
    curl_mime_data(part, "value", CURL_ZERO_TERMINATED);
    call.CollectBody(&body);
    ASSERT_EQ(call.Perform(), CURLE_OK);
    EXPECT_EQ(call.ResponseCode(), 201);
    EXPECT_EQ(body, "answer");
    const auto requests = peer.requestsTo("/post");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].headers.get("X-Lesson", ""), "7");
    EXPECT_NE(requests[0].body.find("value"), std::string::npos);
}

// Only http and https go out, also after a redirect; a refused option ends
// the call before anything is sent.
TEST(CurlEasy, OtherProtocolsAndRefusedOptionsSendNothing) {
    struct Case {
        const char* name;
        std::string url;
        CURLcode expected;
    };
    HttpPeer peer;
    peer.route("/to-file", peer.status(302, "file:///etc/passwd"));
    const Case cases[] = {
        {"file address", "file:///etc/passwd", CURLE_UNSUPPORTED_PROTOCOL},
        {"redirect to a file", peer.url("/to-file"), CURLE_UNSUPPORTED_PROTOCOL},
    };
    for (const Case& c : cases) {
        std::string body;
        CurlEasy call(kLimits);
        call.Set(CURLOPT_URL, c.url.c_str());
        call.Set(CURLOPT_FOLLOWLOCATION, 1L);
        call.CollectBody(&body);
        EXPECT_EQ(call.Perform(), c.expected) << c.name;
        EXPECT_TRUE(body.empty()) << c.name;
    }

    CurlEasy refused(kLimits);
    refused.Set(CURLOPT_URL, peer.url("/to-file").c_str());
    refused.Set(static_cast<CURLoption>(99999), 1L);
    EXPECT_NE(refused.Failed(), CURLE_OK);
    EXPECT_EQ(refused.Perform(), refused.Failed());
    EXPECT_EQ(peer.requests().size(), 1u);  // the redirect case's only
}

TEST(CurlEasy, AProgressReportThatSaysStopEndsTheTransfer) {
    HttpPeer peer;
    peer.route("/slow", peer.serveFile(std::string(100000, 'x'), {.trickleBytes = 1000, .trickleMillis = 20}));
    CurlEasy call(kLimits);
    call.Set(CURLOPT_URL, peer.url("/slow").c_str());
    call.CollectBody(nullptr);
    call.WatchProgress([](void*, curl_off_t, curl_off_t now, curl_off_t, curl_off_t) { return now > 0 ? 1 : 0; },
                       nullptr);
    EXPECT_EQ(call.Perform(), CURLE_ABORTED_BY_CALLBACK);
}

TEST(LoggedAddress, PasswordsAndSecretQueryMembersAreMasked) {
    struct Case {
        const char* url;
        const char* logged;
    };
    const Case cases[] = {
        {"http://host/path?a=1&b=2", "http://host/path?a=1&b=2"},
        {"https://user:pw@host:8080/x", "https://user:***@host:8080/x"},
        {"http://host/x?token=abc&id=3", "http://host/x?token=***&id=3"},
        {"http://host/x?id=3&accessToken=abc#top", "http://host/x?id=3&accessToken=***#top"},
        {"http://host/x?tgt=T", "http://host/x?tgt=***"},
        {"http://user@host/x", "http://user@host/x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lumo::net::LoggedAddress(c.url), c.logged) << c.url;
    }
}

}  // namespace
