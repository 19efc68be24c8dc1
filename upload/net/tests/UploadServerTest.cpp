// The upload tool's exchanges with a server in the test, through a signer
// and a transfer gate of the test's own: what is signed is what is sent,
// and a transfer goes on only while the gate lets it.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "tests/peers/HttpPeer.h"
#include "tests/support/TestFolders.h"
#include "upload/net/UploadServer.h"

namespace {

using lumo::test::HttpPeer;

class RecordingSigner : public RequestSigner {
public:
    int SignParams(ParamList list, Json::Value* out) override {
        signedText = JoinParams(list);
        (*out)["appKey"] = "app";
        (*out)["expires"] = 1700000000000.0;
        (*out)["token"] = "tok";
        return 0;
    }
    std::string signedText;
};

class ScriptedGate : public TransferGate {
public:
    bool GatesOpen(int) override { return open; }
    bool TrackStarted(const std::string&) override { return tracked; }
    int OnTransferProgress(const std::string& path, double, double) override {
        lastPath = path;
        ++reports;
        return abortAt >= 0 && reports >= abortAt ? 1 : 0;
    }
    std::atomic<bool> open{true};
    bool tracked = true;
    int abortAt = -1;
    std::atomic<int> reports{0};
    std::string lastPath;
};

class UploadServerTest : public testing::Test {
protected:
    UploadServer Server() {
        return UploadServer({peer.url("/up/"), peer.url("/api/"), peer.url("/clock"), nullptr}, signer, gate);
    }
    std::string BigFile() {
        const auto path = lumo::test::TestRoot() / "part.bin";
        std::ofstream(path, std::ios::binary) << std::string(4 * 1024 * 1024, 'x');
        return path.string();
    }

    HttpPeer peer;
    RecordingSigner signer;
    ScriptedGate gate;
};

TEST_F(UploadServerTest, SendsWhatWasSigned) {
    peer.route("/up/complete", HttpPeer::sink(200, R"({"contextId":"c1"})"));
    UploadServer server = Server();
    EXPECT_EQ(server.CompleteUpload("c1", "abc"), 0);
    EXPECT_EQ(signer.signedText, "method=complete&contextId=c1&forcedDownload=false&md5=abc");
    const auto sent = peer.requestsTo("/up/complete");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body, "appKey=app&expires=1700000000000&contextId=c1&token=tok&forcedDownload=false&md5=abc");

    // An answer without the context is refused, whatever its status.
    peer.route("/up/updateFile", HttpPeer::sink(200, R"({"other":1})"));
    EXPECT_EQ(server.UpdateFile(10, 2, "c1", "abc"), 3);
}

TEST_F(UploadServerTest, ATransferGoesOnOnlyWhileTheGateLetsIt) {
    peer.route("/up/upload", HttpPeer::sink(200, R"({"msg":"upload success"})"));
    UploadServer server = Server();
    const std::string file = BigFile();
    const std::string lesson = "/lessons/a";
    const auto post = [&] {
        HttpForm form;
        form.AddField("name", "value");
        EXPECT_TRUE(form.AddFile(FileSlice{file, 0, -1}, "application/octet-stream"));
        std::string body;
        std::string etag;
        return server.PostForm(&form, &body, &lesson, &etag, peer.url("/up/upload"), file);
    };
    EXPECT_EQ(post(), 0);
    EXPECT_GT(gate.reports.load(), 0);
    EXPECT_EQ(gate.lastPath, lesson);

    gate.reports = 0;
    gate.abortAt = 1;  // the engine says stop at the first report
    EXPECT_EQ(post(), 2);

    gate.abortAt = -1;
    gate.tracked = false;  // a lesson without a tracker: no transfer at all
    gate.reports = 0;
    EXPECT_EQ(post(), 2);
    EXPECT_EQ(gate.reports.load(), 0);
}

}  // namespace
