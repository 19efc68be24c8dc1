#pragma once

#include <string>

#include "upload/store/UploadTaskInfo.h"

namespace sendrel::test {

// A job half way up, the upload list's worked example: its text (30 KiB)
// and video chunks 0 to 2 sent, its audio (500 KiB) not, 40000 KiB of
// video in 4 chunks: 30 + 3 x 10240 = 30750 KiB sent of 40530.
inline UploadTaskInfo HalfSentJob(const std::string& path, const std::string& userId, int state) {
    UploadTaskInfo job;
    job.path = path;
    job.course.userId = userId;
    job.course.weikeId = "w1";
    job.course.weikeName = "甲";
    job.VideoUploadPro = 2;
    job.isTextUploaded = 1;
    job.textlength = 30;
    job.audiolength = 500;
    job.videoTatalsize = 40000;
    job.totalchunk = 4;
    job.nTransState = state;
    return job;
}

}  // namespace sendrel::test
