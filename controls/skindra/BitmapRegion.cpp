#include "controls/skindra/BitmapRegion.h"

#include <algorithm>

namespace skindra {

bool Region::contains(int x, int y) const {
    return std::any_of(_rects.begin(), _rects.end(), [&](const Rect& r) { return r.contains(x, y); });
}

Rect Region::bounds() const {
    Rect b;
    for (const Rect& r : _rects) b = b.unite(r);
    return b;
}

std::unique_ptr<Region> BitmapToRegion(const Bitmap* bitmap, COLORREF transparent, COLORREF tolerance) {
    if (bitmap == nullptr) return nullptr;
    // Stored byte order blue, green, red; the colour's components in its own order.
    int low[3], high[3];
    const int components[3] = {GetRValue(transparent), GetGValue(transparent), GetBValue(transparent)};
    const int tolerances[3] = {GetRValue(tolerance), GetGValue(tolerance), GetBValue(tolerance)};
    for (int i = 0; i < 3; ++i) {
        low[i] = components[i];
        high[i] = std::min(255, low[i] + tolerances[i]);
    }
    const auto isTransparent = [&](Pixel p) {
        for (int i = 0; i < 3; ++i) {
            const int byte = static_cast<int>((p >> (8 * i)) & 0xFF);
            if (byte < low[i] || byte > high[i]) return false;
        }
        return true;
    };
    auto region = std::make_unique<Region>();
    // Runs are gathered in batches of 2000, each united with the region so far.
    constexpr std::size_t kBatch = 2000;
    std::vector<Rect> batch;
    batch.reserve(100);
    for (int y = 0; y < bitmap->height(); ++y) {
        const Pixel* row = bitmap->row(y);
        for (int x = 0; x < bitmap->width(); ++x) {
            if (isTransparent(row[x])) continue;
            const int start = x;
            while (x < bitmap->width() && !isTransparent(row[x])) ++x;
            batch.push_back({start, y, x, y + 1});
            if (batch.size() == kBatch) {
                region->unite(batch);
                batch.clear();
            }
        }
    }
    region->unite(batch);
    return region;
}

}  // namespace skindra
