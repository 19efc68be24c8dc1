#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

#include "tests/peers/UploadServerPeer.h"
#include "tests/support/TestFolders.h"
#include "upload/engine/ChunkList.h"
#include "upload/engine/fileupload.h"
#include "upload/engine/tests/NoticeReceiver.h"
#include "upload/store/tests/StoredJobRow.h"

namespace sendrel::test {

// An engine whose servers are the peer, with its store in the test's data
// folder, and lessons made for it.
inline const SigningKeys kKeys{"00112233445566778899aabbccddeeff", "lumoTest"};

class UploadRequests : public ::testing::Test {
protected:
    void SetUp() override {
        fileupload::Setup setup;
        setup.uploadVideoAddress = peer.UploadBase();
        setup.apiBaseUrl = peer.ApiBase();
        setup.clockAddress = peer.ClockAddress();
        setup.keys = kKeys;
        setup.send = receiver;
        setup.uploadConfig = [](const std::string& key) { return "cb:" + key; };
        setup.chunkRetryDelayMs = kRetryDelayMs;
        setup.procedure = Procedure();
        engine = std::make_unique<fileupload>(setup);
        ASSERT_TRUE(engine->Start());
        engine->SetExpiresMs(1700000000000 + 86400000);
    }
    void TearDown() override { engine->Stop(); }

    // The engine's procedure: none, so stored jobs wait and the test drives.
    virtual std::shared_ptr<UploadProcedure> Procedure() { return nullptr; }

    // A lesson with a video of `bytes` noisy bytes, as a job of the store.
    // `stored` false: the caller adds it to the store when the folder is ready.
    UploadTaskInfo Job(std::int64_t bytes, const std::string& name = "一课", bool stored = true) {
        const std::filesystem::path folder = lumo::test::TestRoot() / "lessons" / name;
        std::filesystem::create_directories(folder);
        video.resize(static_cast<std::size_t>(bytes));
        std::mt19937 noise(11);
        std::generate(video.begin(), video.end(), [&noise] { return static_cast<char>(noise()); });
        std::ofstream(folder / "video.mp4", std::ios::binary) << video;
        std::ofstream(folder / "audio.mp3", std::ios::binary) << std::string(5000, 'a');
        std::ofstream(folder / "info.json") << R"({"userId":"u1","weikeId":"w1","weikeName":"课"})";
        UploadTaskInfo job;
        job.path = folder.string();
        job.videoPath = (folder / "video.mp4").string();
        job.audioPath = (folder / "audio.mp3").string();
        job.course.weikeId = "w1";
        job.course.videoContextId = "ctx-9";
        job.course.userId = "u1";
        job.nTransState = 1;
        job.VideoUploadPro = -1;
        job.chunksize = kChunkBytes;
        BuildChunkList(job.videoPath, kChunkBytes, &job.chunks, &job.videoTatalsize);
        job.totalchunk = static_cast<int>(job.chunks.size());
        if (stored) {
            EXPECT_TRUE(engine->Store()->add_record(&job));
        }
        return job;
    }
    static JobRow Stored(const std::string& path) {
        return StoredJobRow(lumo::test::TestRoot() / "data" / "lumo" / "upload.db", path);
    }

    static constexpr int kRetryDelayMs = 300;
    lumo::test::UploadServerPeer peer{kKeys.signKey};
    std::shared_ptr<NoticeReceiver> receiver = std::make_shared<NoticeReceiver>();
    std::unique_ptr<fileupload> engine;
    std::string video;
};

}  // namespace sendrel::test
