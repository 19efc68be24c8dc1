#pragma once

#include "controls/skindra/Bitmap.h"

namespace zonique {

using skindra::Rect;

// The selection's tracker: a rectangle with eight resize handles outside it, drawn as
// a 2-pixel frame in RGB(255, 60, 51) with small filled squares touching the frame.
class CColorRect {
public:
    enum Hit {
        hitNothing = -1,
        hitTopLeft = 0,
        hitTopRight,
        hitBottomRight,
        hitBottomLeft,
        hitTop,
        hitRight,
        hitBottom,
        hitLeft,
        hitMiddle
    };

    static constexpr skindra::COLORREF kColour = skindra::RGB(255, 60, 51);
    static constexpr int kHandleSize = 20;
    // (-10, -10, -10, -10): nothing selected.
    static constexpr Rect kEmpty{-10, -10, -10, -10};

    Rect m_rect = kEmpty;

    // The handles that are shown: the corners always, an edge's middle when the edge
    // is long enough for it.
    unsigned handleMask() const;
    // The framework's handle rectangle: handle-size squares outside the frame.
    Rect handleRect(int handle) const;
    Hit hitTest(int x, int y) const;
    // The frame and the handles into the picture, clipped to `clip`.
    void Draw(skindra::Bitmap& target, const Rect& clip) const;
    // The area that Draw may touch.
    Rect drawnArea() const;
};

// A 2-pixel frame in the tracker's colour centred on the outline of `r`, clipped.
void DrawFrame(skindra::Bitmap& target, const Rect& r, const Rect& clip);

// Moves or resizes a rectangle from a handle by a pointer offset, as a tracking loop
// does; `inverted` sides stay as they come (the caller normalises).
Rect TrackedRect(const Rect& start, CColorRect::Hit hit, int dx, int dy);

}  // namespace zonique
