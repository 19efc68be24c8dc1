#include "controls/zonique/OverlayPicture.h"

#include <cstring>

namespace zonique {
namespace {

bool IsSet(const Rect& r) { return r.left != 0 || r.top != 0 || r.right != 0 || r.bottom != 0; }

void CopyRow(skindra::Pixel* out, const skindra::Pixel* in, int from, int to) {
    if (to > from) std::memcpy(out + from, in + from, std::size_t(to - from) * sizeof(skindra::Pixel));
}

}  // namespace

OverlayPicture::OverlayPicture(skindra::Bitmap bright)
    : _bright(std::move(bright)), _dimmed(_bright.width(), _bright.height()), _composed(_dimmed) {
    // Half of each channel: the screen under black at alpha 128 of 255, within one step.
    const std::size_t count = _bright.pixels().size();
    const skindra::Pixel* in = _bright.pixels().data();
    skindra::Pixel* out = _dimmed.pixels().data();
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = ((in[i] >> 1) & 0x7F7F7F) | 0xFF000000;
    }
    _composed = _dimmed;
}

void OverlayPicture::compose(const Rect& area, const OverlayScene& scene) {
    const Rect clip = area.intersect(_composed.bounds());
    if (clip.empty()) return;
    Rect bright;
    if (scene.state != 0 && scene.tracker != nullptr) {
        bright = scene.tracker->m_rect.normalized().intersect(clip);
    } else if (IsSet(scene.hover)) {
        bright = scene.hover.intersect(clip);
    }
    // Each pixel is written once: the dimmed picture beside the bright part.
    for (int y = clip.top; y < clip.bottom; ++y) {
        skindra::Pixel* out = _composed.row(y);
        if (bright.empty() || y < bright.top || y >= bright.bottom) {
            CopyRow(out, _dimmed.row(y), clip.left, clip.right);
            continue;
        }
        CopyRow(out, _dimmed.row(y), clip.left, bright.left);
        CopyRow(out, _bright.row(y), bright.left, bright.right);
        CopyRow(out, _dimmed.row(y), bright.right, clip.right);
    }
    if (scene.state == 0 && IsSet(scene.hover)) {
        DrawFrame(_composed, scene.hover, clip);
    }
    if (scene.tracker != nullptr) {
        scene.tracker->Draw(_composed, clip);
    }
}

}  // namespace zonique
