#include "tests/support/XvfbDisplay.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "tests/support/ChildProcess.h"

namespace lumo::test {
namespace {

constexpr int kStartTimeoutMs = 30000;  // generous: CI machines may be busy

// The server runs with -noreset: by default it resets when its last client
// leaves, dropping what was drawn and refusing connections for a moment.

// Reads the display number the server writes when it is ready.
int ReadDisplayNumber(int fd, int timeoutMs) {
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (text.find('\n') == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        pollfd pfd{fd, POLLIN, 0};
        if (left <= 0) {
            return -1;
        }
        const int polled = ::poll(&pfd, 1, static_cast<int>(left));
        if (polled < 0 && errno == EINTR) {
            continue;  // a signal of this process, not the server's answer
        }
        if (polled <= 0) {
            return -1;
        }
        char buf[32];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) {
            return -1;
        }
        text.append(buf, static_cast<std::size_t>(n));
    }
    return std::atoi(text.c_str());
}

bool Answers(const std::string& display) {
    ChildProcess::Options options;
    options.stdoutFile = "/dev/null";
    options.stderrFile = "/dev/null";
    ChildProcess probe({"xdpyinfo", "-display", display}, options);
    return probe.wait(10000) == 0;
}

}  // namespace

XvfbDisplay::XvfbDisplay(int width, int height) : _width(width), _height(height) {
    if (const char* display = std::getenv("DISPLAY")) {
        _hadDisplay = true;
        _oldDisplay = display;
    }
    char tmpl[] = "/tmp/lumo-xvfb-XXXXXX";
    if (const int fd = ::mkstemp(tmpl); fd >= 0) {
        ::close(fd);
        _logFile = tmpl;
    }
    start();
}

XvfbDisplay::~XvfbDisplay() {
    stop();
    if (_hadDisplay) {
        ::setenv("DISPLAY", _oldDisplay.c_str(), 1);
    } else {
        ::unsetenv("DISPLAY");
    }
    if (!_logFile.empty()) {
        ::unlink(_logFile.c_str());
    }
}

void XvfbDisplay::start() {
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) {
        throw std::system_error(errno, std::generic_category(), "pipe");
    }
    ChildProcess::Options options;
    options.keepFds = {ready[1]};
    options.stdoutFile = _logFile;
    options.stderrFile = _logFile;
    const std::string screen = std::to_string(_width) + "x" + std::to_string(_height) + "x24";
    try {
        _server = std::make_unique<ChildProcess>(
            std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0", screen,
                                     "-nolisten", "tcp", "-ac", "-noreset"},
            options);
    } catch (...) {
        ::close(ready[0]);
        ::close(ready[1]);
        throw;
    }
    ::close(ready[1]);
    const int number = ReadDisplayNumber(ready[0], kStartTimeoutMs);
    ::close(ready[0]);
    if (number < 0) {
        stop();
        throw std::runtime_error("Xvfb did not start; see " + _logFile);
    }
    _name = ":" + std::to_string(number);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
    while (!Answers(_name)) {
        if (std::chrono::steady_clock::now() > deadline || _server->wait(0)) {
            stop();
            throw std::runtime_error("Xvfb on " + _name + " does not answer; see " + _logFile);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::setenv("DISPLAY", _name.c_str(), 1);
}

void XvfbDisplay::stop() {
    if (_painter != nullptr) {
        XCloseDisplay(_painter);
        _painter = nullptr;
    }
    if (_server) {
        _server->stop(SIGTERM, 5000);
        _server.reset();
    }
}

void XvfbDisplay::resize(int width, int height) {
    stop();
    _width = width;
    _height = height;
    start();
}

void XvfbDisplay::fill(int x, int y, int width, int height, std::uint32_t rgb) {
    if (_painter == nullptr) {
        _painter = XOpenDisplay(_name.c_str());
        if (_painter == nullptr) {
            throw std::runtime_error("cannot connect to Xvfb " + _name);
        }
    }
    const ::Window root = DefaultRootWindow(_painter);
    GC gc = XCreateGC(_painter, root, 0, nullptr);
    XSetForeground(_painter, gc, rgb);
    XFillRectangle(_painter, root, gc, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XFreeGC(_painter, gc);
    XSync(_painter, False);
}

int XvfbDisplay::run(const std::vector<std::string>& argv, int timeoutMs) const {
    ChildProcess::Options options;
    options.env = {{"DISPLAY", _name}};
    options.stdoutFile = _logFile;
    options.stderrFile = _logFile;
    ChildProcess client(argv, options);
    return client.wait(timeoutMs).value_or(-1);
}

}  // namespace lumo::test
