// The engine's requests and uploads against the servers' peer: every token
// checked, the fields in their order, a video in chunks read back whole, a
// resumed video, refused chunks, external storage and the completion.
#include <gtest/gtest.h>
#include <json/reader.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>

#include "tests/support/LogCapture.h"
#include "upload/engine/tests/UploadFixture.h"

namespace {

namespace fs = std::filesystem;
using sendrel::test::UploadRequests;
using Names = std::vector<std::string>;

TEST_F(UploadRequests, PrepareSendsTheFieldsOfItsType) {
    struct Case {
        int chunks;
        std::string type;
        std::string mainVideoId;
        Names names;
        std::string callbackUrl;
        std::string ext;
        std::string callbackParams;
    };
    const Names single{"appKey",       "expires", "callbackMethod", "callbackParams",
                       "callbackUrl",  "ext",     "token",          "uploadToThirdPartyStorage",
                       "storageSource"};
    Names noExt = single;
    noExt.erase(noExt.begin() + 5);
    const Names chunked{"appKey",         "expires",     "callbackMethod",
                        "callbackParams", "callbackUrl", "chunks",
                        "filePath",       "token",       "uploadToThirdPartyStorage",
                        "storageSource"};
    const Case cases[] = {
        {1, "video", "", single, "cb:CallBackUrl", "mp4", "weikeId=w1"},
        {1, "audio", "m 7", single, "cb:AudioCallBackUrl", "mp3", "weikeId=w1;mainVideoId=m 7"},
        {1, "audioOff", "", single, "cb:OfflineAudioCallBackUrlALL", "mp3", "weikeId=w1"},
        {1, "zip", "", single, "cb:OfflineAudioCallBackUrlHalf", "zip", "weikeId=w1"},
        {1, "other", "", noExt, "", "<absent>", "weikeId=w1"},
        {2, "video", "", chunked, "cb:CallBackUrl", "<absent>", "weikeId=w1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type + " " + std::to_string(c.chunks));
        const std::size_t before = peer.CallsTo("/up/prepare").size();
        std::string contextId;
        UploadParams params;
        ASSERT_EQ(engine->PrepareUpload(c.chunks, &contextId, &params, "w1", c.type, c.mainVideoId), 0);
        const auto calls = peer.CallsTo("/up/prepare");
        ASSERT_EQ(calls.size(), before + 1);
        const auto& call = calls.back();
        EXPECT_TRUE(call.tokenValid);
        EXPECT_EQ(call.method, "POST");
        EXPECT_EQ(call.Names(), c.names);
        EXPECT_EQ(call.Field("appKey"), "lumoTest");
        EXPECT_EQ(call.Field("expires"), "1700086400000");
        EXPECT_EQ(call.Field("callbackUrl"), c.callbackUrl);
        EXPECT_EQ(call.Field("callbackParams"), c.callbackParams);
        EXPECT_EQ(call.Field("ext"), c.ext);
        EXPECT_EQ(call.Field("uploadToThirdPartyStorage"), "true");
        EXPECT_EQ(call.Field("storageSource"), "oss");
        EXPECT_EQ(contextId, "ctx-" + std::to_string(before));
        EXPECT_EQ(params.contextId, contextId);
        if (c.chunks > 1) {
            EXPECT_EQ(call.Field("chunks"), "2");
            EXPECT_EQ(call.Field("filePath").rfind("peer-app-key/", 0), 0u) << call.Field("filePath");
        }
    }

    // The same context asked for again: a signed GET.
    std::string contextId = "ctx-0";
    UploadParams params;
    ASSERT_EQ(engine->PrepareContext(3, &contextId, &params), 0);
    const auto again = peer.CallsTo("/up/prepare/ctx-0");
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].method, "GET");
    EXPECT_TRUE(again[0].tokenValid);
    EXPECT_EQ(again[0].Names(), (Names{"appKey", "expires", "chunks", "token"}));
}

TEST_F(UploadRequests, AnswersThatCannotBeUsed) {
    struct Case {
        const char* name;
        int status;
        std::string body;
        int result;
    };
    const Case cases[] = {
        {"server error", 500, R"({"contextId":"c"})", 500},
        {"no context", 200, R"({"storageType":4})", 3},
        {"not JSON", 200, "<html>", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        peer.Answer("/up/prepare", 1, c.status, c.body);
        std::string contextId = "kept";
        UploadParams params;
        EXPECT_EQ(engine->PrepareUpload(1, &contextId, &params, "w1", "video", ""), c.result);
        EXPECT_EQ(contextId, "kept");
    }

    // The clock: whole milliseconds; an answer without "time" keeps the preset.
    std::int64_t time = 5;
    peer.SetClock(R"({"time":1700000000123.9})");
    engine->GetServerTime(&time);
    EXPECT_EQ(time, 1700000000123);
    peer.SetClock(R"({"code":"0"})");
    engine->GetServerTime(&time);
    EXPECT_EQ(time, 1700000000123);
}

TEST(UploadParamsTest, ParsedFromThePrepareAnswer) {
    struct Case {
        const char* name;
        std::string answer;
        int storageType;
        std::size_t uploads;
        std::vector<std::pair<std::string, std::string>> firstHeaders;
    };
    const Case cases[] = {
        {"targets with headers",
         R"({"contextId":"c","storageType":5,"uploads":[{"host":"http://h/0","method":"PUT","headers":{"A":"1","B":2}},7]})",
         5,
         2,
         {{"A", "1"}, {"", ""}}},
        {"no uploads: kept", R"({"contextId":"c","storageType":4})", 4, 1, {{"X", "y"}}},
        {"uploads of another type: none", R"({"uploads":"no"})", 1, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UploadParams params;
        params.storageType = 1;
        params.uploads = {UploadTarget{"old", "PUT", {{"X", "y"}}}};
        Json::Value answer;
        ASSERT_TRUE(Json::Reader().parse(c.answer, answer));
        ParseUploadParams(&params, answer);
        EXPECT_EQ(params.storageType, c.storageType);
        ASSERT_EQ(params.uploads.size(), c.uploads);
        if (c.uploads > 0) {
            EXPECT_EQ(params.uploads[0].headers, c.firstHeaders);
        }
    }
}

// A video of 25 MiB goes up in three chunks read straight from the file;
// each is stored in the job store as it arrives.
TEST_F(UploadRequests, VideoInChunks) {
    UploadTaskInfo job = Job(25 * 1024 * 1024);
    ASSERT_EQ(job.totalchunk, 3);
    engine->BeginProgress(&job, 0, job.audiolength, job.videoTatalsize, job.textlength);
    UploadParams params;
    std::string etag;
    EXPECT_EQ(engine->UploadStream(&job, &params, &etag, true, true, true), 0);

    std::string sent;
    const std::int64_t sizes[] = {10485760, 10485760, 25 * 1024 * 1024 - 2 * 10485760};
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        const auto calls = peer.CallsTo("/up/" + std::to_string(n) + "/upload");
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_TRUE(calls[0].tokenValid);
        EXPECT_EQ(calls[0].Names(), (Names{"appKey", "expires", "contextId", "chunkNo", "token"}));
        EXPECT_EQ(calls[0].Field("chunkNo"), std::to_string(n));
        EXPECT_EQ(calls[0].Field("contextId"), "ctx-9");
        EXPECT_EQ(calls[0].fileName, "video.mp4_part" + std::to_string(n) + ".mp4");
        EXPECT_EQ(static_cast<std::int64_t>(calls[0].file.size()), sizes[n]);
        sent += calls[0].file;
    }
    EXPECT_TRUE(sent == video);
    EXPECT_EQ(Stored(job.path).VideoUploadPro, 2);
    for (const fs::directory_entry& entry : fs::directory_iterator(job.path)) {
        EXPECT_EQ(entry.path().filename().string().find("_part"), std::string::npos) << entry.path();
    }

    // Resumed after chunk 0: only chunks 1 and 2 go again.
    UploadTaskInfo resumed = Job(25 * 1024 * 1024);
    resumed.VideoUploadPro = 0;
    resumed.chunks[0].state = 2;
    resumed.nextChunk = 1;
    EXPECT_EQ(engine->UploadStream(&resumed, &params, &etag, true, true, true), 0);
    EXPECT_EQ(peer.CallsTo("/up/0/upload").size(), 1u);
    EXPECT_EQ(peer.CallsTo("/up/1/upload").size(), 2u);
    EXPECT_EQ(peer.CallsTo("/up/2/upload").size(), 2u);
}

TEST_F(UploadRequests, RefusedChunksAreTriedAgain) {
    struct Case {
        const char* name;
        int refusals;
        int status;  // 0: the connection is reset in the middle of the body
        std::string body;
        int result;
        int failchunks;
    };
    const Case cases[] = {
        {"refused twice, stored at the third try", 2, 500, "{}", 0, 0},
        {"reset mid-body twice, stored at the third try", 2, 0, "", 0, 0},
        {"server error four times", 4, 500, "{}", 2, 1},
        {"answer not accepted four times", 4, 200, R"({"length":0})", 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = peer.CallsTo("/up/1/upload").size();
        if (c.status == 0) {
            peer.ResetMidBody("/up/1/upload", 1024 * 1024, c.refusals);
        } else {
            peer.Answer("/up/1/upload", c.refusals, c.status, c.body);
        }
        UploadTaskInfo job = Job(15 * 1024 * 1024);
        engine->BeginProgress(&job, 0, 0, job.videoTatalsize, 0);
        UploadParams params;
        std::string etag;
        lumo::test::LogCapture log;
        EXPECT_EQ(engine->UploadStream(&job, &params, &etag, true, true, true), c.result);
        EXPECT_EQ(job.failchunks, c.failchunks);
        const auto calls = peer.CallsTo("/up/1/upload");
        ASSERT_EQ(calls.size() - before, static_cast<std::size_t>(std::min(c.refusals + 1, 4)));
        for (std::size_t i = before; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i].complete, c.status != 0 || (c.result == 0 && i + 1 == calls.size())) << i;
            if (calls[i].complete) {
                EXPECT_TRUE(calls[i].file == video.substr(kChunkBytes)) << i;
            }
        }
        EXPECT_EQ(job.chunks[1].state, c.result == 0 ? 2 : 0);
        EXPECT_EQ(Stored(job.path).VideoUploadPro, c.result == 0 ? 1 : 0);
        EXPECT_FALSE(log.contains(calls.back().Field("token"))) << "a token in the log";
        EXPECT_TRUE(log.contains("token=***")) << log.text();
        if (c.result != 0) {
            EXPECT_TRUE(log.contains("upload stream chunk:1 retry 3 times still fail,skip to next chunk!"))
                << log.text();
        }
    }
}

// External storage: one PUT per chunk to the listed target with its
// headers; the storage's ETag comes back as the file's digest.
TEST_F(UploadRequests, ExternalStorage) {
    peer.SetStorage(5, 2, {{"Content-Type", "video/mp4"}, {"x-oss-meta", "lumo"}});
    peer.SetEtag("\"A1B2\"");
    std::string contextId;
    UploadParams params;
    ASSERT_EQ(engine->PrepareUpload(2, &contextId, &params, "w1", "video", ""), 0);
    ASSERT_EQ(params.uploads.size(), 2u);
    UploadTaskInfo job = Job(15 * 1024 * 1024);
    engine->BeginProgress(&job, 0, 0, job.videoTatalsize, 0);
    std::string etag;
    EXPECT_EQ(engine->UploadStream(&job, &params, &etag, true, true, true), 0);
    EXPECT_EQ(etag, "a1b2");
    std::string sent;
    for (int n = 0; n < 2; ++n) {
        const auto calls = peer.CallsTo("/put/" + std::to_string(n));
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].method, "PUT");
        EXPECT_EQ(calls[0].headers.at("Content-Type"), "video/mp4");
        EXPECT_EQ(calls[0].headers.at("x-oss-meta"), "lumo");
        sent += calls[0].file;
    }
    EXPECT_TRUE(sent == video);

    // A list of targets shorter than the chunks: the chunk fails, nothing
    // is read past the list.
    params.uploads.resize(1);
    UploadTaskInfo shorter = Job(15 * 1024 * 1024);
    lumo::test::LogCapture log;
    EXPECT_EQ(engine->UploadStream(&shorter, &params, &etag, true, true, true), 3);
    EXPECT_EQ(shorter.failchunks, 1);
    EXPECT_TRUE(log.contains("no upload target for " + shorter.path + "/video.mp4_part1.mp4")) << log.text();
}

TEST_F(UploadRequests, Completion) {
    EXPECT_EQ(engine->CompleteUpload("ctx-9", "d41d8cd98f00b204e9800998ecf8427e"), 0);
    EXPECT_EQ(engine->UpdateFile(5000000000ULL, 2, "ctx-8", "a1b2"), 0);
    const auto complete = peer.CallsTo("/up/complete");
    ASSERT_EQ(complete.size(), 1u);
    EXPECT_TRUE(complete[0].tokenValid);
    EXPECT_EQ(complete[0].Names(), (Names{"appKey", "expires", "contextId", "token", "forcedDownload", "md5"}));
    EXPECT_EQ(complete[0].Field("forcedDownload"), "false");
    EXPECT_EQ(complete[0].Field("md5"), "d41d8cd98f00b204e9800998ecf8427e");
    const auto update = peer.CallsTo("/up/updateFile");
    ASSERT_EQ(update.size(), 1u);
    EXPECT_TRUE(update[0].tokenValid);
    EXPECT_EQ(update[0].Names(),
              (Names{"appKey", "expires", "contextId", "token", "forcedDownload", "length", "md5", "status"}));
    EXPECT_EQ(update[0].Field("length"), "5000000000");
    EXPECT_EQ(update[0].Field("status"), "2");

    struct Case {
        int status;
        std::string body;
        int result;
    };
    const Case cases[] = {{500, R"({"contextId":"c1","code":1})", 3},
                          {200, R"({"contextId":"c1","code":1})", 0},
                          {200, R"({"code":0})", 3},
                          {200, "oops", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        peer.Answer("/up/complete", 1, c.status, c.body);
        EXPECT_EQ(engine->CompleteUpload("c1", "m"), c.result);
    }
}

}  // namespace
