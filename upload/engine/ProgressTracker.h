#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "upload/engine/ServiceSender.h"
#include "upload/store/UploadTaskInfo.h"

// The progress of one lesson's upload as the service sees it: one
// "updateprocess" notice when tracking begins (transStatus 0, or -3 for a
// one-off notice), progress notices (transStatus 2) at most every 500 ms
// while bytes move, and one final notice (transStatus 1 or -1) unless the
// lesson was made quiet. Each tracker numbers its notices 1103 … 7501, then
// again from 1103.
//
// The tracker also keeps the upload's watchdog: when neither the byte count
// of the running transfer nor an answer has moved for more than 60 s, the
// process ends, after the log line "wait timeout process exit".
//
// Stage: -3 one-off notice, -2 the text part, -1 the audio part, 0 and up
// the index of the video chunk being sent. The engine's tracker table owns
// the trackers and serialises every call but ReportProgress, which only the
// running transfer makes.
class ProgressTracker {
public:
    // The weights are the sizes of the text, audio and video parts; each
    // part's share is its weight over their sum (all shares 0 when the sum
    // is 0).
    ProgressTracker(std::shared_ptr<ServiceSender> send, const UploadTaskInfo& job, int stage, double textWeight,
                    double audioWeight, double videoWeight);

    // A new phase of the same lesson: its job as the pass sees it, the stage,
    // and a fresh watchdog.
    void Advance(const UploadTaskInfo& job, int stage);

    void ReportStart();
    void ReportProgress(int curRate, int curchunk);
    void ReportFinal(int transStatus, int retcode, int totaltime, int totallength, const std::string& path);

    // The overall rate, in whole percent, that the stage stands for.
    int OverallRate() const;
    std::string TaskPath() const { return _path; }
    int Stage() const { return _stage; }
    void SetQuiet(bool quiet) { _quiet = quiet; }
    // Something moved (an answer came): the watchdog counts from now.
    void RefreshWatchdog();

    // How long the byte count may stand still.
    static constexpr std::uint32_t kWatchdogMs = 60000;
    static constexpr std::uint32_t kReportGapMs = 500;

private:
    int NextMessageId();
    void Send(int id, const Poco::JSON::Object& data);
    [[noreturn]] static void EndProcess();

    std::shared_ptr<ServiceSender> _send;
    // What the notices take from the job, as its latest phase gave it.
    std::string _path;  // the lesson folder
    std::string _userId;
    int _totalChunks = 0;

    std::uint32_t _lastReportTick = 0;
    std::uint32_t _startTick = 0;
    int _stage;
    double _textShare = 0;
    double _audioShare = 0;
    double _videoShare = 0;
    double _baseRate = 0;
    double _lastBytes = 0;
    int _lastByteCount = 0;
    double _totalRate = 0;
    bool _quiet = false;
    int _nextMessageId = 1102;
    std::uint32_t _watchdogTick;
};
