#include "service/mainframe/SlidePictures.h"

#include <Poco/JSON/Object.h>
#include <sys/time.h>

#include <ctime>
#include <filesystem>
#include <optional>

#include "platform/display/RawInputWatcher.h"
#include "service/core/Monitors.h"
#include "service/core/ScreenCapture.h"
#include "service/core/config/ServiceConfig.h"
#include "service/core/paths/DataPaths.h"
#include "service/core/processes/PeerPorts.h"
#include "service/devices/VadJsonFile.h"
#include "service/log/ServiceLog.h"
#include "service/mainframe/MainFrameHelpers.h"
#include "service/mainframe/RecordStart.h"
#include "service/mainframe/RecorderHost.h"
#include "service/mainframe/Recording.h"
#include "service/mainframe/SessionState.h"

namespace {

// The picture's name: the local time to the millisecond, 17 digits, ".png".
std::string ThumbnailName() {
    timeval now{};
    gettimeofday(&now, nullptr);
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    char name[64];
    std::snprintf(name, sizeof name, "%4d%02d%02d%02d%02d%02d%03d.png", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(now.tv_usec / 1000));
    return name;
}

bool IsSlideInput(int message) {
    return message == 33 || message == 34 || (message >= 37 && message <= 40) ||
           message == platform::RawInputWatcher::kLeftButtonDown;
}

}  // namespace

SlidePictures::SlidePictures(SessionState& session, RecorderHost& host, RecordStart& recordStart, Recording& recording,
                             Hooks hooks)
    : _session(session),
      _host(host),
      _recordStart(recordStart),
      _recording(recording),
      _hooks(std::move(hooks)),
      _filter(GetVadThreshold(), GetPptVadThreshold()) {}

SlidePictures::~SlidePictures() { Stop(); }

void SlidePictures::Start() {
    if (!_input) {
        _input =
            std::make_unique<platform::RawInputWatcher>([this](int message) { _hooks.postInputNotice(message); }, true);
    }
    _filterThread.Start([this] { FilterThread(); });
}

void SlidePictures::Stop() {
    _input.reset();
    _filterThread.Stop();
}

void SlidePictures::OnInputNotice(int message) {
    if (!_host.IsRecorderRunning()) return;
    if (IsSlideInput(message)) {
        // Each key or click restarts the delay: one picture once the input is quiet.
        if (!isDecreasePic) _hooks.setCaptureTimer(static_cast<unsigned>(GetVadDelayTime()));
    } else if (message == platform::RawInputWatcher::kLeftButtonUp) {
        Poco::JSON::Object data;
        data.set("lbuttonUp", true);
        NotifyPeer(WebClientPort, "lbuttonUp", 60009, data);
    }
}

void SlidePictures::OnCaptureTimer() {
    _hooks.killCaptureTimer();
    if (!CaptureVadThumbnail()) return;
    std::lock_guard<std::mutex> guard(_queueMutex);
    _imageFilterQueue.push_back(0);
}

bool SlidePictures::OnCaptureScreen(const UDPEventArgs&) {
    if (isDecreasePic || !_host.IsRecorderRunning()) return true;
    _hooks.setCaptureTimer(kCaptureScreenDelayMs);
    return true;
}

void SlidePictures::OnSlideShown() {
    _session.imageTriggered = true;
    std::lock_guard<std::mutex> guard(_queueMutex);
    _imageFilterQueue.push_back(1);
}

bool SlidePictures::CaptureVadThumbnail() {
    if (!_session.recordRunning || !_session.IsRecording() || _host.IsRecorderPaused()) return false;
    try {
        std::filesystem::create_directories(GetCourseVadDir2());
        const std::string name = ThumbnailName();
        const std::string path = GetCourseVadDir2() + "/" + name;
        const MonitorRect area = _recordStart.GetAreaType() == 1 ? _recordStart.GetAreaLocalRect() : MonitorRect{};
        if (!CaptureScreen(path, CurrentScreenNumber, false, isCompressPic, area.left, area.top, area.right,
                           area.bottom)) {
            return false;  // no picture, no line
        }
        Poco::JSON::Object line;
        line.set("time", _recording.GetElapsed());
        line.set("thumbname", name);
        line.set("imageType", "vad");
        if (!VadJsonFile(GetCourseVadJsonPath2()).Append(line)) return false;
        _session.imageTriggered = true;
        return true;
    } catch (const std::exception& e) {
        ServiceLog::Error("vad capture exception:", e.what());
        return false;
    }
}

void SlidePictures::FilterThread() {
    ServiceLog::Info("vadFilterPro");
    const auto dropQueue = [this] {
        std::lock_guard<std::mutex> guard(_queueMutex);
        _imageFilterQueue.clear();
    };
    while (!_filterThread.Stopping()) {
        if (!_session.recordRunning) {
            dropQueue();
            _filterThread.WaitForStop(1000);
            continue;
        }
        std::optional<int> entry;
        {
            std::lock_guard<std::mutex> guard(_queueMutex);
            if (!_imageFilterQueue.empty()) {
                entry = _imageFilterQueue.front();
                _imageFilterQueue.pop_front();
            }
        }
        // The recorder is asked whether it is paused only when there is
        // work: what came while paused is dropped, not filtered later.
        if (entry && _host.IsRecorderPaused()) {
            dropQueue();
        } else if (entry) {
            if (*entry == 1) _filter.SetPptExists(true);
            _filter.FilterNearDuplicates(GetCourseDir());
        }
        _filterThread.WaitForStop(100);
    }
}
