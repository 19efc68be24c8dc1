#include "upload/engine/ProgressTracker.h"

#include <unistd.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <iostream>
#include <thread>

#include "common/log/Log.h"
#include "platform/TickCount.h"

namespace {

constexpr int kLastMessageId = 7500;

// The folder's own name: the text after the last separator.
std::string LessonName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

double Share(double weight, double sum) { return sum > 0 ? weight / sum * 100 : 0; }

// The keys every notice of the lesson carries.
Poco::JSON::Object LessonKeys(const std::string& userId, const std::string& path) {
    Poco::JSON::Object data;
    const std::string name = LessonName(path);
    data.set("userid", userId);
    data.set("weikeid", name);
    data.set("weikeName", name);
    data.set("weikePath", path);
    return data;
}

}  // namespace

ProgressTracker::ProgressTracker(std::shared_ptr<ServiceSender> send, const UploadTaskInfo& job, int stage,
                                 double textWeight, double audioWeight, double videoWeight)
    : _send(std::move(send)),
      _path(job.path),
      _userId(job.course.userId),
      _totalChunks(job.totalchunk),
      _stage(stage),
      _watchdogTick(platform::TickCount::now()) {
    // Three empty parts weigh nothing: every share stays 0 rather than 0 / 0.
    const double sum = textWeight + audioWeight + videoWeight;
    _textShare = Share(textWeight, sum);
    _audioShare = Share(audioWeight, sum);
    _videoShare = Share(videoWeight, sum);
}

void ProgressTracker::Advance(const UploadTaskInfo& job, int stage) {
    _userId = job.course.userId;
    _totalChunks = job.totalchunk;
    _stage = stage;
    _watchdogTick = platform::TickCount::now();
}

int ProgressTracker::NextMessageId() {
    if (_nextMessageId > kLastMessageId) {
        _nextMessageId = 1102;
    }
    return ++_nextMessageId;
}

void ProgressTracker::Send(int id, const Poco::JSON::Object& data) {
    if (_send) {
        _send->Send(UdpJsonMessage("updateprocess", id, data));
    }
}

void ProgressTracker::RefreshWatchdog() { _watchdogTick = platform::TickCount::now(); }

int ProgressTracker::OverallRate() const {
    if (_stage == -1) {
        return static_cast<int>(_textShare);
    }
    if (_stage >= 0 && _totalChunks > 0) {
        const int p = static_cast<int>(static_cast<double>(_stage) / _totalChunks * 100);
        return static_cast<int>(p * _videoShare / 100 + _audioShare + _textShare);
    }
    return 0;
}

void ProgressTracker::ReportStart() {
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    const std::uint32_t now = platform::TickCount::now();
    _watchdogTick = now;
    const int id = NextMessageId();
    _quiet = false;
    _startTick = now;
    _lastReportTick = now;
    _lastBytes = 0.0;
    _lastByteCount = 0;
    _baseRate = OverallRate();
    Poco::JSON::Object data = LessonKeys(_userId, _path);
    data.set("transStatus", _stage == -3 ? -3 : 0);
    data.set("totalrate", 0);
    data.set("secLeft", 0);
    Send(id, data);
}

void ProgressTracker::ReportProgress(int curRate, int curchunk) {
    std::uint32_t now = platform::TickCount::now();
    if (curchunk != _lastByteCount) {
        _watchdogTick = now;
    } else if (now - _watchdogTick > kWatchdogMs) {
        EndProcess();
    }
    _lastByteCount = curchunk;

    now = platform::TickCount::now();
    if (now - _lastReportTick < kReportGapMs) {
        return;
    }
    const int id = NextMessageId();
    if (_stage == -2) {
        _totalRate = curRate * _textShare / 100;
    } else if (_stage == -1) {
        _totalRate = curRate * _audioShare / 100 + _textShare;
    } else if (_stage >= 0 && _totalChunks > 0) {
        const int p = static_cast<int>(static_cast<double>(_stage) / _totalChunks * 100) + curRate / _totalChunks;
        _totalRate = p * _videoShare / 100 + _textShare + _audioShare;
    } else {
        _totalRate = 0;
    }
    // Time left, if the progress since the start goes on at its pace.
    const double gained = _totalRate - _baseRate;
    if (!(gained > 0)) {
        return;
    }
    const double elapsed = static_cast<double>(now - _startTick);
    const double secLeft = std::trunc((elapsed / gained * 100 - elapsed) / 1000);
    if (!(secLeft >= 0) || secLeft > INT_MAX) {
        return;
    }
    Poco::JSON::Object data = LessonKeys(_userId, _path);
    data.set("transStatus", 2);
    data.set("secLeft", static_cast<int>(secLeft));
    data.set("totalrate", _totalRate);
    data.set("curchunk", curchunk);
    data.set("totalChunk", _totalChunks);
    data.set("curRate", curRate);
    data.set("transspeed", static_cast<int>((curchunk - _lastBytes) / 1024));
    Send(id, data);
    _lastReportTick = now;
    _lastBytes = curchunk;
}

void ProgressTracker::ReportFinal(int transStatus, int retcode, int totaltime, int totallength,
                                  const std::string& path) {
    if (_quiet) {
        return;
    }
    if (_stage == -2) {
        _totalRate = _textShare;
    } else if (_stage == -1) {
        _totalRate = _textShare + _audioShare;
    }
    const int id = NextMessageId();
    Poco::JSON::Object data = LessonKeys(_userId, path);
    data.set("transStatus", transStatus);
    data.set("secLeft", 1000);
    data.set("totalrate", _totalRate);
    data.set("curentchunk", _stage);
    data.set("retcode", retcode);
    data.set("totalChunk", _totalChunks);
    data.set("totaltime", totaltime);
    data.set("totallength", totallength);
    Send(id, data);
}

void ProgressTracker::EndProcess() {
    // The info line is flushed as it is written; the job stays in the store
    // as it is, so the next run takes it up again.
    Log::Info("wait timeout process exit");
    std::cout.flush();
    Log_Impl_T::write_at_exit();
    _exit(0);
}
