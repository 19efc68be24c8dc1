#include "service/core/ScreenCapture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <optional>
#include <vector>

#include "common/log/LogFront.h"
#include "platform/display/Monitors.h"

namespace {

using DisplayPtr = std::unique_ptr<Display, decltype(&XCloseDisplay)>;

// The horizontal middle of the first mapped top-level window of the slide
// show's class, or nothing when no slide show is on.
std::optional<int> SlideShowMiddle(Display* display) {
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count)) return std::nullopt;
    std::unique_ptr<Window, decltype(&XFree)> owned(children, &XFree);
    for (unsigned i = 0; i < count; ++i) {
        XClassHint hint{};
        if (!XGetClassHint(display, children[i], &hint)) continue;
        const bool slideShow = hint.res_class && std::string(hint.res_class) == kSlideShowWindowClass;
        XFree(hint.res_name);
        XFree(hint.res_class);
        XWindowAttributes attributes{};
        if (!slideShow || !XGetWindowAttributes(display, children[i], &attributes) ||
            attributes.map_state != IsViewable) {
            continue;
        }
        return attributes.x + attributes.width / 2;
    }
    return std::nullopt;
}

bool SaveJpeg(const cv::Mat& picture, const std::string& path) {
    std::vector<unsigned char> bytes;
    if (!cv::imencode(".jpg", picture, bytes)) return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (out) return true;
    out.close();
    std::remove(path.c_str());
    return false;
}

}  // namespace

bool CaptureScreen(const std::string& path, int monitorNumber, bool followSlideShow, bool halfSize, int left, int top,
                   int right, int bottom) {
    const int scale = halfSize ? 2 : 1;
    DisplayPtr display(XOpenDisplay(nullptr), &XCloseDisplay);
    if (!display) {
        Log::Error("save png failed: no display, ", path);
        return false;
    }
    const std::vector<platform::MonitorRect> monitors = platform::ReadMonitors(display.get());
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const auto& m = monitors[i];
        Log::Info("rect screenIndex= ", i);
        Log::Info("rect left = ", m.left, " right = ", m.right, " top = ", m.top, " bottom = ", m.bottom);
    }
    if (monitors.empty()) {
        Log::Error("save png failed: no monitor, ", path);
        return false;
    }
    const int count = static_cast<int>(monitors.size());
    std::size_t chosen = monitorNumber != 0 && monitorNumber <= count && monitorNumber > 0 ? monitorNumber - 1 : 0;
    if (followSlideShow) {
        if (const auto middle = SlideShowMiddle(display.get())) {
            std::size_t found = 0;
            for (std::size_t i = chosen; i < monitors.size(); ++i) {
                if (monitors[i].left <= *middle && *middle < monitors[i].right) {
                    found = i;
                    break;
                }
            }
            chosen = found;
        }
    }
    platform::MonitorRect area = monitors[chosen];
    // A given rectangle counts whenever it is one, also at the screen's
    // left or top edge where a coordinate is 0.
    if ((left | top | right | bottom) != 0 && right > left && bottom > top) area = {left, top, right, bottom};

    Screen* screen = DefaultScreenOfDisplay(display.get());
    area.left = std::max(area.left, 0);
    area.top = std::max(area.top, 0);
    area.right = std::min(area.right, WidthOfScreen(screen));
    area.bottom = std::min(area.bottom, HeightOfScreen(screen));
    const int width = area.width() / scale;
    const int height = area.height() / scale;
    if (width <= 0 || height <= 0) {
        Log::Error("save png failed: empty area, ", path);
        return false;
    }
    const auto destroy = [](XImage* image) { XDestroyImage(image); };
    std::unique_ptr<XImage, decltype(destroy)> image(
        XGetImage(display.get(), DefaultRootWindow(display.get()), area.left, area.top, area.width(), area.height(),
                  AllPlanes, ZPixmap),
        destroy);
    if (!image || image->bits_per_pixel != 32) {
        Log::Error("save png failed: the screen cannot be read, ", path);
        return false;
    }
    const cv::Mat bgrx(image->height, image->width, CV_8UC4, image->data,
                       static_cast<std::size_t>(image->bytes_per_line));
    cv::Mat picture;
    cv::cvtColor(bgrx, picture, cv::COLOR_BGRA2BGR);
    if (scale != 1) cv::resize(cv::Mat(picture), picture, cv::Size(width, height), 0, 0, cv::INTER_AREA);
    if (!SaveJpeg(picture, path)) {
        Log::Error("save png failed: ", path);
        return false;
    }
    Log::Info("save png sucess:", path);
    return true;
}
