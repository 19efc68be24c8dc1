#include "service/devices/DeviceQueryWorker.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>

#include <chrono>
#include <filesystem>
#include <system_error>

#include "common/log/LogFront.h"
#include "platform/UniqueFd.h"
#include "platform/window/Window.h"
#include "service/devices/DefaultAudioDevices.h"

namespace {

namespace fs = std::filesystem;

// A device node that answers the V4L2 capability query with a capture
// capability and a card name.
bool IsNamedCaptureDevice(const fs::path& node) {
    const platform::UniqueFd fd(::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd) {
        return false;
    }
    v4l2_capability capability{};
    if (::ioctl(fd.get(), VIDIOC_QUERYCAP, &capability) != 0) {
        return false;
    }
    const std::uint32_t caps =
        (capability.capabilities & V4L2_CAP_DEVICE_CAPS) != 0 ? capability.device_caps : capability.capabilities;
    const bool captures = (caps & (V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_VIDEO_CAPTURE_MPLANE)) != 0;
    return captures && capability.card[0] != 0;
}

}  // namespace

DeviceQueryWorker& DeviceQueryWorker::GetInstance() {
    static DeviceQueryWorker worker(
        {&DeviceQueryWorker::QueryVideoDevice, &DeviceQueryWorker::QueryMakerEndpointDefault});
    return worker;
}

DeviceQueryWorker::DeviceQueryWorker(Queries queries) : _queries(std::move(queries)) {
    _thread.Start([this] { Run(); });
}

DeviceQueryWorker::~DeviceQueryWorker() {
    {
        std::lock_guard lock(_requestsLock);
        _stopping = true;
    }
    _requestArrived.notify_all();
    _thread.Stop();
}

bool DeviceQueryWorker::HasVideoDevice() { return Ask(kVideo, -1, kVideoWaitMs); }

bool DeviceQueryWorker::IsMakerEndpointDefault(int direction) { return Ask(kEndpoint, direction, kEndpointWaitMs); }

bool DeviceQueryWorker::Ask(Kind kind, int argument, int waitMs) {
    std::future<bool> answer;
    {
        std::lock_guard lock(_requestsLock);
        _requests.push_back({kind, argument, {}});
        answer = _requests.back().answer.get_future();
    }
    _requestArrived.notify_one();
    if (answer.wait_for(std::chrono::milliseconds(waitMs)) == std::future_status::ready) return answer.get();
    Log::Warning("device query ", static_cast<int>(kind), " got no answer within ", waitMs, " ms");
    std::lock_guard lock(_requestsLock);
    return kind == kVideo ? _lastVideo : _lastEndpoint;
}

void DeviceQueryWorker::Run() {
    for (;;) {
        Request request{kVideo, 0, {}};
        {
            std::unique_lock lock(_requestsLock);
            _requestArrived.wait(lock, [this] { return _stopping || !_requests.empty(); });
            if (_stopping) return;
            request = std::move(_requests.front());
            _requests.pop_front();
        }
        bool answer = false;
        try {
            answer = request.kind == kVideo ? _queries.hasVideo() : _queries.makerEndpointDefault(request.argument);
        } catch (const std::exception& e) {
            Log::Warning("device query ", static_cast<int>(request.kind), " failed: ", e.what());
        }
        {
            std::lock_guard lock(_requestsLock);
            (request.kind == kVideo ? _lastVideo : _lastEndpoint) = answer;
        }
        request.answer.set_value(answer);
    }
}

bool DeviceQueryWorker::QueryVideoDevice() {
    std::error_code error;
    for (fs::directory_iterator it("/dev", error), end; !error && it != end; it.increment(error)) {
        if (it->path().filename().string().rfind("video", 0) == 0 && IsNamedCaptureDevice(it->path())) {
            return true;
        }
    }
    return false;
}

bool DeviceQueryWorker::QueryMakerEndpointDefault(int direction) {
    const std::string name =
        DefaultAudioDeviceName(direction == 1 ? AudioDirection::kPlayback : AudioDirection::kRecording);
    return name.find("Qorvane") != std::string::npos || name.find("Dorvix") != std::string::npos;
}

bool IsPictrelWindowOpen() { return platform::Window::findByTitle("Lumora图像采集工具") != 0; }
