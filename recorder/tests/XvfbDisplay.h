#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace scrivo::test {

// A private X server for one test: Xvfb on a display it picks itself, DISPLAY pointed
// at it, and a connection held open for the test's life (the server resets its state,
// monitors and root-window drawing included, when its last client leaves).
class XvfbDisplay {
public:
    XvfbDisplay(int width, int height);
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    Display* display() const { return display_; }
    const std::string& name() const { return name_; }

    // Paints a rectangle of the root window with an RGB colour.
    void fill(int x, int y, int width, int height, uint32_t rgb);
    // Runs an X client (xrandr ...) against this display; its exit status.
    int run(const std::vector<std::string>& args);

private:
    pid_t pid_ = -1;
    std::string name_;
    Display* display_ = nullptr;
};

// Runs a program and returns its standard output and error together.
std::string capture(const std::vector<std::string>& args, int* status = nullptr);

}  // namespace scrivo::test
