#include "service/mainframe/SlidePictures.h"

#include <Poco/JSON/Object.h>

#include <filesystem>
#include <optional>

#include "common/log/LogFront.h"
#include "platform/display/RawInputWatcher.h"
#include "service/core/Monitors.h"
#include "service/core/ScreenCapture.h"
#include "service/core/config/ServiceConfig.h"
#include "service/core/paths/DataPaths.h"
#include "service/core/processes/PeerPorts.h"
#include "service/devices/VadFolder.h"
#include "service/devices/VadJsonFile.h"
#include "service/mainframe/MainFrameHelpers.h"
#include "service/mainframe/RecordStart.h"
#include "service/mainframe/RecorderHost.h"
#include "service/mainframe/Recording.h"
#include "service/mainframe/SessionState.h"

namespace {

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
    {
        std::lock_guard<std::mutex> guard(_queueMutex);
        _stopping = true;
    }
    _queued.notify_all();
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
    OnCapturePicture();
}

void SlidePictures::OnCapturePicture() {
    if (!CaptureVadThumbnail()) return;
    std::lock_guard<std::mutex> guard(_queueMutex);
    _imageFilterQueue.push_back(0);
    _queued.notify_one();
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
    _queued.notify_one();
}

bool SlidePictures::CaptureVadThumbnail() {
    if (!_session.recordRunning || !_session.IsRecording() || _host.IsRecorderPaused()) return false;
    try {
        std::filesystem::create_directories(GetCourseVadDir2());
        const std::string name = SlideImageName();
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
        Log::Error("vad capture exception:", e.what());
        return false;
    }
}

void SlidePictures::FilterThread() {
    Log::Info("vadFilterPro");
    const auto dropQueue = [this] {
        std::lock_guard<std::mutex> guard(_queueMutex);
        _imageFilterQueue.clear();
    };
    while (!_filterThread.Stopping()) {
        {
            // Nothing to filter: nothing to do until something comes.
            std::unique_lock<std::mutex> guard(_queueMutex);
            _queued.wait(guard, [this] { return _stopping || !_imageFilterQueue.empty(); });
            if (_stopping) break;
        }
        // What comes while no recording runs is dropped unless one starts
        // within a second.
        if (!_session.recordRunning && (_filterThread.WaitForStop(1000) || !_session.recordRunning)) {
            dropQueue();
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
