#include <curl/curl.h>
#include <gtest/gtest.h>

#include <fstream>

#include "service/core/web/CurlUploader.h"
#include "tests/peers/HttpPeer.h"
#include "tests/support/TestFolders.h"

using lumo::test::HttpPeer;

TEST(CurlUploaderTest, GetKeepsTheSitesAnswer) {
    HttpPeer peer;
    peer.route("/time", HttpPeer::sink(200, R"({"code":0,"time":1})"));
    std::string reply;
    CurlUploader uploader;
    EXPECT_EQ(uploader.Get(peer.url("/time"), &reply), 0);
    EXPECT_EQ(reply, R"({"code":0,"time":1})");
    EXPECT_EQ(uploader.LastHttpStatus(), 200);
}

TEST(CurlUploaderTest, PostZipSendsTheFileAsTheFormFieldFile) {
    const auto file = lumo::test::TestRoot() / "test.zip";
    std::ofstream(file, std::ios::binary) << std::string(70000, '1');
    HttpPeer peer;
    peer.route("/speed", HttpPeer::sink(200));
    CurlUploader uploader;
    ASSERT_EQ(uploader.PostZip(peer.url("/speed"), file.string()), 0);
    const auto requests = peer.requestsTo("/speed");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_NE(requests[0].headers.get("Content-Type").find("multipart/form-data"), std::string::npos);
    const std::string& body = requests[0].body;
    EXPECT_NE(body.find("name=\"file\""), std::string::npos);
    EXPECT_NE(body.find("Content-Type: application/zip"), std::string::npos);
    EXPECT_NE(body.find(std::string(70000, '1')), std::string::npos);
}

TEST(CurlUploaderTest, AnHttpErrorKeepsItsStatus) {
    const auto file = lumo::test::TestRoot() / "test.zip";
    std::ofstream(file, std::ios::binary) << "zip";
    HttpPeer peer;
    peer.route("/speed", HttpPeer::sink(503));
    CurlUploader uploader;
    EXPECT_EQ(uploader.PostZip(peer.url("/speed"), file.string()), CurlUploader::kHttpStatusError);
    EXPECT_EQ(uploader.LastHttpStatus(), 503);
}

TEST(CurlUploaderTest, ASetStopFlagEndsTheTransfer) {
    HttpPeer peer;
    lumo::test::FileOptions held;
    held.pauseAfter = 0;
    peer.route("/held", peer.serveFile(std::string(100000, 'x'), held));
    std::atomic<bool> stop{true};
    std::string reply;
    CurlUploader uploader(&stop);
    EXPECT_EQ(uploader.Get(peer.url("/held"), &reply), CURLE_ABORTED_BY_CALLBACK);
    peer.release();
}
