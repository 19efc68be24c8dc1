#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct _XDisplay;

namespace lumo::test {

class ChildProcess;

// A private X server for one test (Xvfb, 24-bit, no TCP, no access control).
// The server picks a free display number itself (-displayfd), so parallel
// test processes never meet; the constructor returns once the display
// answers (xdpyinfo) and points DISPLAY at it, the destructor stops and reaps
// the server and restores DISPLAY, also when the test fails. It runs without
// reset, so drawings and monitors stay when the last client leaves.
//
//     lumo::test::XvfbDisplay display(1280, 720);
//     display.fill(0, 0, 640, 360, 0xFF0000);
//     display.run({"xrandr", "--setmonitor", "L", "640/169x720/190+0+0", "screen"});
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

    // Paints a rectangle of the root window with a colour 0xRRGGBB; it stays
    // until painted over. One connection serves all fills, so that a test
    // may paint many times a second (from one thread at a time).
    void fill(int x, int y, int width, int height, std::uint32_t rgb);

    // Runs an X client against this display (xrandr --setmonitor ..., xdotool
    // ...) to its end; its exit code, or -1 when it had to be stopped.
    int run(const std::vector<std::string>& argv, int timeoutMs = 30000) const;

    // Ends the server now, as a lost X server ends: every client's connection breaks.
    // Nothing else may be asked of it afterwards.
    void stop();

private:
    void start();

    int _width;
    int _height;
    std::string _name;
    std::string _logFile;
    std::string _oldDisplay;
    bool _hadDisplay = false;
    std::unique_ptr<ChildProcess> _server;
    _XDisplay* _painter = nullptr;  // the connection of fill(), opened at its first call
};

}  // namespace lumo::test
