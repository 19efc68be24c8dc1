#include "controls/zonique/CColorRect.h"

namespace zonique {
namespace {

// How each handle's square is trimmed from the framework's 20 x 20 one to a 6 x 6
// square that touches the frame.
struct Trim {
    int left, top, right, bottom;
};
constexpr Trim kTrim[8] = {{14, 14, 0, 0}, {0, 14, -14, 0}, {0, 0, -14, -14}, {14, 0, 0, -14},
                           {7, 14, -7, 0}, {0, 7, -14, -7}, {7, 0, -7, -14},  {14, 7, 0, -7}};

}  // namespace

unsigned CColorRect::handleMask() const {
    const Rect r = m_rect.normalized();
    unsigned mask = 0x0F;
    if (r.width() - 2 * kHandleSize > 4) mask |= 0x50;
    if (r.height() - 2 * kHandleSize > 4) mask |= 0xA0;
    return mask;
}

Rect CColorRect::handleRect(int handle) const {
    const Rect r = m_rect.normalized();
    const int s = kHandleSize;
    const int cx = (r.left + r.right) / 2 - s / 2;
    const int cy = (r.top + r.bottom) / 2 - s / 2;
    switch (handle) {
        case hitTopLeft:
            return {r.left - s, r.top - s, r.left, r.top};
        case hitTopRight:
            return {r.right, r.top - s, r.right + s, r.top};
        case hitBottomRight:
            return {r.right, r.bottom, r.right + s, r.bottom + s};
        case hitBottomLeft:
            return {r.left - s, r.bottom, r.left, r.bottom + s};
        case hitTop:
            return {cx, r.top - s, cx + s, r.top};
        case hitRight:
            return {r.right, cy, r.right + s, cy + s};
        case hitBottom:
            return {cx, r.bottom, cx + s, r.bottom + s};
        case hitLeft:
            return {r.left - s, cy, r.left, cy + s};
        default:
            return {};
    }
}

CColorRect::Hit CColorRect::hitTest(int x, int y) const {
    const unsigned mask = handleMask();
    for (int h = 0; h < 8; ++h) {
        if ((mask & (1u << h)) != 0 && handleRect(h).contains(x, y)) return static_cast<Hit>(h);
    }
    return m_rect.normalized().contains(x, y) ? hitMiddle : hitNothing;
}

Rect CColorRect::drawnArea() const {
    const Rect r = m_rect.normalized();
    return {r.left - 7, r.top - 7, r.right + 7, r.bottom + 7};
}

void CColorRect::Draw(skindra::Bitmap& target, const Rect& clip) const {
    const Rect r = m_rect.normalized();
    const skindra::Pixel pen = skindra::ToPixel(kColour);
    DrawFrame(target, r, clip);
    const unsigned mask = handleMask();
    for (int h = 0; h < 8; ++h) {
        if ((mask & (1u << h)) == 0) continue;
        const Rect big = handleRect(h);
        const Trim& t = kTrim[h];
        Rect small{big.left + t.left, big.top + t.top, big.right + t.right, big.bottom + t.bottom};
        if (small.bottom < r.top) {
            small.bottom = r.top;
            small.top = r.top - 6;
        }
        if (small.top > r.bottom) {
            small.top = r.bottom;
            small.bottom = r.bottom + 6;
        }
        if (small.left > r.right) {
            small.left = r.right;
            small.right = r.right + 6;
        }
        if (small.right < r.left) {
            small.right = r.left;
            small.left = r.left - 6;
        }
        skindra::FillRect(target, small.intersect(clip), pen);
    }
}

void DrawFrame(skindra::Bitmap& target, const Rect& r, const Rect& clip) {
    const skindra::Pixel pen = skindra::ToPixel(CColorRect::kColour);
    const Rect sides[4] = {{r.left - 1, r.top - 1, r.right + 1, r.top + 1},
                           {r.left - 1, r.bottom - 1, r.right + 1, r.bottom + 1},
                           {r.left - 1, r.top - 1, r.left + 1, r.bottom + 1},
                           {r.right - 1, r.top - 1, r.right + 1, r.bottom + 1}};
    for (const Rect& side : sides) skindra::FillRect(target, side.intersect(clip), pen);
}

Rect TrackedRect(const Rect& start, CColorRect::Hit hit, int dx, int dy) {
    Rect r = start;
    switch (hit) {
        case CColorRect::hitMiddle:
            return start.offset(dx, dy);
        case CColorRect::hitTopLeft:
            r.left += dx;
            r.top += dy;
            break;
        case CColorRect::hitTopRight:
            r.right += dx;
            r.top += dy;
            break;
        case CColorRect::hitBottomRight:
            r.right += dx;
            r.bottom += dy;
            break;
        case CColorRect::hitBottomLeft:
            r.left += dx;
            r.bottom += dy;
            break;
        case CColorRect::hitTop:
            r.top += dy;
            break;
        case CColorRect::hitRight:
            r.right += dx;
            break;
        case CColorRect::hitBottom:
            r.bottom += dy;
            break;
        case CColorRect::hitLeft:
            r.left += dx;
            break;
        case CColorRect::hitNothing:
            break;
    }
    return r;
}

}  // namespace zonique
