#pragma once

#include <cstddef>
#include <cstdint>

struct _XDisplay;

namespace lumo::test {

// A system tray as a panel keeps one, on an X connection of its own (to the
// display DISPLAY names): it owns "_NET_SYSTEM_TRAY_S0" (and tells the
// screen's clients so), waits for a dock request, and takes the icon's
// window into its own `size` x `size` window at (x, y) on a plain
// background. When it goes, the icon's window goes back to the root window,
// as when a panel ends.
class XEmbedTrayStandIn {
public:
    XEmbedTrayStandIn(int x, int y, int size, std::uint32_t background);
    ~XEmbedTrayStandIn();
    XEmbedTrayStandIn(const XEmbedTrayStandIn&) = delete;
    XEmbedTrayStandIn& operator=(const XEmbedTrayStandIn&) = delete;

    int x() const { return _x; }
    int y() const { return _y; }
    int size() const { return _size; }

    // The window of the next dock request, taken in; 0 when none came.
    unsigned long dock();
    // How many windows the tray holds.
    std::size_t children() const;

private:
    _XDisplay* _display;
    int _x;
    int _y;
    int _size;
    unsigned long _tray;
};

}  // namespace lumo::test
