#pragma once

#include <cstdint>
#include <string>

// What the main window hands the upload list with its messages. Sizes and
// byte counts are 64-bit: a lesson of several gigabytes is counted right.

// One task of the upload tool's "inituploadlist" (message 1248).
struct UploadTaskInfo {
    std::string userId;      // owner of the task
    std::string lessonPath;  // the row's key
    std::string lessonId;    // the course id at the course server
    std::string lessonName;  // may hold "%2B" for "+"
    int textUploaded = 0;
    int audioUploaded = 0;
    int currentVideoChunk = 0;  // negative before the video stage
    int chunkCount = 0;
    std::int64_t textSize = 0;
    std::int64_t audioSize = 0;
    std::int64_t videoSize = 0;
    int taskState = 0;  // nonzero: queued or running; 0: paused
    std::int64_t uploadedBytes = 0;
    std::int64_t totalBytes = 0;
};

// The end of a stage or of the whole upload (message 1255).
struct UploadStageResult {
    std::string lessonPath;
    int stageChunk = 0;   // -2 text, -1 audio, 0 or more: the whole upload
    int transStatus = 0;  // 1 success
    int returnCode = 0;   // 13: network failure
    int overallPercent = 0;
    std::int64_t totalSeconds = 0;
    std::int64_t averageSpeed = 0;  // KB/s
};

// The running progress of a stage (message 1257).
struct UploadProgressInfo {
    std::string lessonPath;
    int stagePercent = 0;
    int currentChunk = 0;  // -2 text, -1 audio, 0 or more the video chunk
    int chunkCount = 0;
    int overallPercent = 0;
    std::int64_t secondsLeft = 0;
    std::int64_t speed = 0;  // KB/s
};

// A lesson path alone (messages 1254 and 1256).
struct UploadPathRecord {
    std::string lessonPath;
};
