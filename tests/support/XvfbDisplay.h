#pragma once

#include <memory>
#include <string>

namespace lumo::test {

class ChildProcess;

// A private X server for one test (Xvfb, 24-bit, no TCP, no access control).
// The server picks a free display number itself (-displayfd), so parallel
// test processes never meet; the constructor returns once the display
// answers (xdpyinfo) and points DISPLAY at it, the destructor stops and reaps
// the server and restores DISPLAY, also when the test fails.
//
//     lumo::test::XvfbDisplay display(1280, 720);
//     Display* x = XOpenDisplay(display.name().c_str());
class XvfbDisplay {
public:
    // Throws std::runtime_error when the server does not come up.
    explicit XvfbDisplay(int width = 1920, int height = 1080);
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    // ":N", as XOpenDisplay and DISPLAY take it.
    const std::string& name() const { return _name; }
    int width() const { return _width; }
    int height() const { return _height; }

    // Xvfb cannot grow its screen, so this starts a new server of the new
    // size: connections to the old one break, and name() may change (DISPLAY
    // follows it). Reconnect after calling it.
    void resize(int width, int height);

private:
    void start();
    void stop();

    int _width;
    int _height;
    std::string _name;
    std::string _logFile;
    std::string _oldDisplay;
    bool _hadDisplay = false;
    std::unique_ptr<ChildProcess> _server;
};

}  // namespace lumo::test
