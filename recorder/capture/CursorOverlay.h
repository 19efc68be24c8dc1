#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <array>
#include <memory>
#include <optional>

#include "recorder/capture/IPictureOverlay.h"
#include "recorder/capture/IconImage.h"
#include "recorder/capture/ScreenGrab.h"

namespace scrivo {

// The mouse pointer and its effects in every picture: a highlight disc under the
// pointer, six frames of a left or right click animation, and the pointer itself
// scaled by the size setting with its hot spot kept on the cursor's position. The
// switches are the process-wide CursorSettings; the effect icons are read from the
// "mouseeffect" folder beside the host program when the overlay is made (at each
// recording start), and a missing icon draws nothing. The pointer is the server's
// current cursor (XFixes).
class CursorOverlay : public IPictureOverlay {
public:
    static constexpr int kClickFrames = 6;
    static constexpr int kLeftButtonDown = 513;
    static constexpr int kRightButtonDown = 516;
    static constexpr int kRightButtonUp = 517;

    explicit CursorOverlay(const X11Connection& connection);
    ~CursorOverlay() override;

    bool changed() override;
    void draw(GrabbedImage& image, int originX, int originY) override;

private:
    struct Pointer {
        int x = 0, y = 0;  // the cursor's position on the screen
        unsigned long serial = 0;
    };
    // Reads the cursor's position and, when it changed, its picture.
    std::optional<Pointer> readPointer();
    const IconImage* currentEffect(int clickMessage, int frame) const;

    const X11Connection& connection_;
    bool hasXFixes_ = false;
    std::array<std::optional<IconImage>, kClickFrames> leftClick_;
    std::array<std::optional<IconImage>, kClickFrames> rightClick_;
    std::optional<IconImage> highlight_;
    IconImage cursor_;  // the server's cursor picture, premultiplied
    unsigned long cursorSerial_ = 0;
    // What the last drawing showed, to tell whether the next one would differ.
    std::optional<Pointer> drawn_;
    int drawnSwitches_ = -1;
    const IconImage* drawnEffect_ = nullptr;
};

}  // namespace scrivo
