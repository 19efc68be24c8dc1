#pragma once

#include "controls/skindra/Bitmap.h"
#include "controls/zonique/CColorRect.h"

namespace zonique {

// What the overlay shows apart from its small windows: the selection state, the
// selection (the tracker) and the lit window under the cursor.
struct OverlayScene {
    int state = 0;  // 0 none, 1 drawing, 2 selected
    const CColorRect* tracker = nullptr;
    Rect hover;  // all zero: none
};

// The overlay's picture: the frozen screen, its dimmed copy and the composition shown,
// all of the virtual screen's size. A paint composes only the area that changed.
class OverlayPicture {
public:
    // Takes the screen as captured; the dimmed copy is that blended over black at half
    // strength.
    explicit OverlayPicture(skindra::Bitmap bright);

    const skindra::Bitmap& bright() const { return _bright; }
    const skindra::Bitmap& dimmed() const { return _dimmed; }
    skindra::Bitmap& composed() { return _composed; }

    // Composes `area` of the picture for the scene.
    void compose(const Rect& area, const OverlayScene& scene);

private:
    skindra::Bitmap _bright;
    skindra::Bitmap _dimmed;
    skindra::Bitmap _composed;
};

}  // namespace zonique
