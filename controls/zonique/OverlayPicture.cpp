#include "controls/zonique/OverlayPicture.h"

namespace zonique {
namespace {

bool IsSet(const Rect& r) { return r.left != 0 || r.top != 0 || r.right != 0 || r.bottom != 0; }

void CopyArea(skindra::Bitmap& target, const skindra::Bitmap& source, const Rect& area) {
    skindra::Copy(target, area.left, area.top, source, area.left, area.top, area.width(), area.height());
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
    CopyArea(_composed, _dimmed, clip);
    if (scene.state != 0 && scene.tracker != nullptr) {
        CopyArea(_composed, _bright, scene.tracker->m_rect.normalized().intersect(clip));
    } else if (IsSet(scene.hover)) {
        CopyArea(_composed, _bright, scene.hover.intersect(clip));
        DrawFrame(_composed, scene.hover, clip);
    }
    if (scene.tracker != nullptr) {
        scene.tracker->Draw(_composed, clip);
    }
}

}  // namespace zonique
