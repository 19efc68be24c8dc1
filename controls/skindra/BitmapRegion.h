#pragma once

#include <memory>
#include <vector>

#include "controls/skindra/Bitmap.h"
#include "controls/skindra/Export.h"

namespace skindra {

// A window region: the union of rectangles, one row high each as BitmapToRegion makes
// them.
class SKINDRA_API Region {
public:
    void unite(const std::vector<Rect>& rects) { _rects.insert(_rects.end(), rects.begin(), rects.end()); }
    const std::vector<Rect>& rects() const { return _rects; }
    bool contains(int x, int y) const;
    Rect bounds() const;

private:
    std::vector<Rect> _rects;
};

// The region of a bitmap's pixels that are not transparent. A pixel is transparent
// when each of its three colour bytes lies between the transparent colour's component
// and that plus the tolerance's (at most 255), the colour's red matched against the
// pixel's first stored byte (its blue) and its blue against the third (its red). Null
// for no bitmap. The caller owns the region.
SKINDRA_API std::unique_ptr<Region> BitmapToRegion(const Bitmap* bitmap, COLORREF transparent, COLORREF tolerance);

}  // namespace skindra
