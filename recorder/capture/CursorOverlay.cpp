#include "recorder/capture/CursorOverlay.h"

#include <cstdio>
#include <memory>

#include "recorder/base/RecorderLog.h"
#include "recorder/base/RecorderPaths.h"
#include "recorder/capture/CursorSettings.h"

namespace scrivo {
namespace {

std::optional<IconImage> loadEffect(const char* name) {
    const std::filesystem::path path = hostProgramFolder() / "mouseeffect" / name;
    std::optional<IconImage> icon = loadIcon(path);
    if (!icon) {
        SCRIVO_WARN("mouse effect " << path.string() << " cannot be read; it is left out");
    }
    return icon;
}

// The switches that change what is drawn, in one number.
int switchesKey(const CursorSettings& s) {
    return (s.mouseShow ? 1 : 0) | (s.clickShow ? 2 : 0) | (s.lightShow ? 4 : 0) | (s.mouseSize << 3);
}

}  // namespace

CursorOverlay::CursorOverlay(const X11Connection& connection) : connection_(connection) {
    int event = 0, error = 0;
    hasXFixes_ = connection_.isOpen() && XFixesQueryExtension(connection_.display(), &event, &error);
    if (!hasXFixes_) {
        SCRIVO_WARN("XFixes missing: recordings show no mouse pointer");
    }
    const CursorSettings& s = CursorSettings::instance();
    if (s.clickShow) {
        for (int i = 0; i < kClickFrames; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "clickEffect_L%d.ico", i);
            leftClick_[size_t(i)] = loadEffect(name);
            std::snprintf(name, sizeof name, "clickEffect_R%d.ico", i);
            rightClick_[size_t(i)] = loadEffect(name);
        }
    }
    if (s.lightShow) {
        highlight_ = loadEffect("highlight.ico");
    }
}

CursorOverlay::~CursorOverlay() = default;

std::optional<CursorOverlay::Pointer> CursorOverlay::readPointer() {
    if (!hasXFixes_) {
        return std::nullopt;
    }
    std::unique_ptr<XFixesCursorImage, int (*)(void*)> image(XFixesGetCursorImage(connection_.display()), XFree);
    if (!image) {
        return std::nullopt;
    }
    if (image->cursor_serial != cursorSerial_ || cursor_.pixels.empty()) {
        cursorSerial_ = image->cursor_serial;
        cursor_.width = image->width;
        cursor_.height = image->height;
        cursor_.hotX = image->xhot;
        cursor_.hotY = image->yhot;
        cursor_.premultiplied = true;
        cursor_.pixels.resize(size_t(image->width) * image->height);
        // The server hands each ARGB pixel in a long.
        for (size_t i = 0; i < cursor_.pixels.size(); ++i) {
            cursor_.pixels[i] = uint32_t(image->pixels[i]);
        }
    }
    return Pointer{image->x, image->y, image->cursor_serial};
}

const IconImage* CursorOverlay::currentEffect(int clickMessage, int frame) const {
    const CursorSettings& s = CursorSettings::instance();
    const auto icon = [](const std::optional<IconImage>& i) { return i ? &*i : nullptr; };
    // A click replaces the highlight for its pictures.
    if (s.clickShow && frame >= 0 && frame < kClickFrames) {
        if (clickMessage == kLeftButtonDown) {
            return icon(leftClick_[size_t(frame)]);
        }
        if (clickMessage == kRightButtonDown || clickMessage == kRightButtonUp) {
            return icon(rightClick_[size_t(frame)]);
        }
    }
    return s.lightShow ? icon(highlight_) : nullptr;
}

bool CursorOverlay::changed() {
    const CursorSettings& s = CursorSettings::instance();
    if (s.lastClickMessage != 0 || currentEffect(0, -1) != drawnEffect_ || drawnSwitches_ != switchesKey(s)) {
        return true;
    }
    if (!s.mouseShow && !s.lightShow) {
        return false;
    }
    const std::optional<Pointer> now = readPointer();
    if (!now || !drawn_) {
        return now.has_value() != drawn_.has_value();
    }
    return now->x != drawn_->x || now->y != drawn_->y || now->serial != drawn_->serial;
}

void CursorOverlay::draw(GrabbedImage& image, int originX, int originY) {
    CursorSettings& s = CursorSettings::instance();
    // The click cycle moves on with every picture, clicked or not; a click shows what
    // is left of the running cycle.
    const int frame = s.clickFrameIndex;
    int click = s.lastClickMessage;
    const IconImage* effect = currentEffect(click, frame);
    if (frame + 1 >= kClickFrames) {
        s.clickFrameIndex = 0;
        // A click that came in since it was read (on the input thread) stays for
        // the next cycle.
        s.lastClickMessage.compare_exchange_strong(click, 0);
    } else {
        s.clickFrameIndex = frame + 1;
    }
    drawnSwitches_ = switchesKey(s);
    drawnEffect_ = effect;
    drawn_ = readPointer();
    if (!drawn_) {
        return;
    }
    const int x = drawn_->x - originX;
    const int y = drawn_->y - originY;
    if (effect != nullptr) {
        // Centred on the hot spot, as wide as twice the icon's own hot spot.
        const int size = 2 * effect->hotX;
        drawIcon(image, *effect, x - size / 2, y - size / 2, size, size);
    }
    if (s.mouseShow) {
        const double scale = s.mouseSize * 0.01;
        drawIcon(image, cursor_, int(x - cursor_.hotX * scale), int(y - cursor_.hotY * scale),
                 int(cursor_.width * scale), int(cursor_.height * scale));
    }
}

}  // namespace scrivo
