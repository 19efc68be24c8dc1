#include "service/devices/DeviceQueryWorker.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "platform/window/Window.h"

namespace {

namespace fs = std::filesystem;

// A device node that answers the V4L2 capability query with a capture
// capability and a card name.
bool IsNamedCaptureDevice(const fs::path& node) {
    const int fd = ::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    v4l2_capability capability{};
    const bool answered = ::ioctl(fd, VIDIOC_QUERYCAP, &capability) == 0;
    ::close(fd);
    if (!answered) {
        return false;
    }
    const std::uint32_t caps =
        (capability.capabilities & V4L2_CAP_DEVICE_CAPS) != 0 ? capability.device_caps : capability.capabilities;
    const bool captures = (caps & (V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_VIDEO_CAPTURE_MPLANE)) != 0;
    return captures && capability.card[0] != 0;
}

}  // namespace

DeviceQueryWorker& DeviceQueryWorker::GetInstance() {
    static DeviceQueryWorker worker;
    return worker;
}

bool DeviceQueryWorker::HasVideoDevice() const {
    std::error_code error;
    for (fs::directory_iterator it("/dev", error), end; !error && it != end; it.increment(error)) {
        if (it->path().filename().string().rfind("video", 0) == 0 && IsNamedCaptureDevice(it->path())) {
            return true;
        }
    }
    return false;
}

bool IsPictrelWindowOpen() { return platform::Window::findByTitle("Lumora图像采集工具") != 0; }
