#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace lumo::test {

// A test's own connection to the X server: what the screen shows, the X
// windows of this process and their properties, and the pointer and the
// keyboard driven by XTest, as a person at the screen would see and use it.
class ScreenProbe {
public:
    ScreenProbe();
    ~ScreenProbe();
    ScreenProbe(const ScreenProbe&) = delete;
    ScreenProbe& operator=(const ScreenProbe&) = delete;

    Display* display() const { return _display; }
    // The root window's own background (what shows where no window is).
    void setRootBackground(std::uint32_t rgb);
    // 0xRRGGBB of the screen at a point.
    std::uint32_t pixel(int x, int y) const;
    // 0xRRGGBB of every pixel of a rectangle of the screen, row by row.
    std::vector<std::uint32_t> pixels(int x, int y, int width, int height) const;
    // The top-level window of this process with that _NET_WM_NAME; 0 when none.
    ::Window windowTitled(const std::string& title) const;
    std::string property(::Window window, const char* name) const;
    std::vector<std::string> atoms(::Window window, const char* name) const;
    std::vector<long> cardinals(::Window window, const char* name) const;
    bool overrideRedirect(::Window window) const;
    // The pixels of the pointer's image now.
    std::vector<unsigned long> cursorImage() const;

    void moveTo(int x, int y);
    void button(unsigned button, bool press);
    void click(unsigned button);

    // The window that has the keyboard's focus.
    ::Window focus() const;
    // A key by its keysym (XK_Return, XK_a ...), pressed and released with
    // the modifier keys given (XK_Shift_L, XK_Control_L) held.
    void tap(unsigned long keysym, const std::vector<unsigned long>& held = {});
    // Each character of a UTF-8 text typed by its keysym; a keysym the
    // keyboard lacks (a Chinese character) is bound to a spare key code
    // first, as xdotool does, and stays bound while the probe lives so
    // that the application's lookup finds it whenever it reads the key.
    void type(const std::string& utf8);

private:
    unsigned char keycodeOf(unsigned long keysym, bool& shifted);
    void key(unsigned char keycode, bool press);

    Display* _display;
    std::vector<unsigned char> _bound;  // spare key codes given a keysym
};

}  // namespace lumo::test
