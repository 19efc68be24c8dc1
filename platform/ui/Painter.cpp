#include "platform/ui/Painter.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "platform/gfx/TextMetrics.h"
#include "platform/ui/ControlStyle.h"
#include "platform/ui/EditBox.h"
#include "platform/ui/RectMath.h"
#include "platform/ui/UIWindow.h"

namespace platform::ui {
namespace {

// The system's highlight behind selected text, light enough that the text
// stays readable in its own colour.
constexpr gfx::Color kSelectionColor{0xFFB4D5FE};

using PaintFunction = void (*)(Painter&, const Control&, const ControlStyle&, const Rect&);

// The scroll bar: a light track, a grey thumb, darker while held.
constexpr std::uint32_t kTrackColor = 0xFFF0F0F0;
constexpr std::uint32_t kThumbColor = 0xFFC4C4C4;
constexpr std::uint32_t kHeldThumbColor = 0xFF9A9A9A;

// A disabled control's text where its layout gives no "disabledtextcolor":
// the skin's grey, so that it does not read as one that can be chosen.
constexpr gfx::Color kDisabledTextColor{0xFF999999};

void DrawImage(Painter& painter, const std::optional<StyleImage>& image, const Rect& area) {
    if (image) painter.canvas().drawImage(*image->image, area, image->form);
}

void PaintBackground(Painter& painter, const Control& control, const ControlStyle& style, const Rect& area) {
    // The bottom layer: the colour, else the picture.
    std::optional<gfx::Canvas::Replace> replace;
    if (painter.takeReplace()) replace.emplace(painter.canvas());
    if (style.bkColor && style.bkColor2) {
        painter.canvas().fillGradient(area, *style.bkColor, *style.bkColor2);
    } else if (style.bkColor && (style.borderRound[0] <= 0 || style.borderRound[1] <= 0)) {
        painter.fillUncovered(control, *style.bkColor, area);
    } else if (style.bkColor) {
        painter.canvas().fill(area, *style.bkColor, style.borderRound[0], style.borderRound[1]);
    }
    if (style.bkColor) replace.reset();
    DrawImage(painter, style.bkImage, area);
}

void PaintBorder(Painter& painter, const ControlStyle& style, const Rect& area) {
    if (style.borderColor && style.borderSize > 0) {
        painter.canvas().stroke(area, *style.borderColor, style.borderSize, style.borderRound[0], style.borderRound[1]);
    }
}

void PaintText(Painter& painter, const Control& control, const ControlStyle&, const Rect& area) {
    painter.canvas().drawText(control.text(), Painter::TextArea(control, area), painter.textStyle(control));
}

// Control and the containers: background and border.
void PaintPlain(Painter& painter, const Control& control, const ControlStyle& style, const Rect& area) {
    PaintBackground(painter, control, style, area);
    PaintBorder(painter, style, area);
}

// Label, Text and Edit: their text over the background.
void PaintLabel(Painter& painter, const Control& control, const ControlStyle& style, const Rect& area) {
    PaintBackground(painter, control, style, area);
    PaintText(painter, control, style, area);
    PaintBorder(painter, style, area);
}

// Edit: the text, and while it takes the keys its selection under the text
// and its caret.
void PaintEdit(Painter& painter, const Control& control, const ControlStyle& style, const Rect& area) {
    PaintBackground(painter, control, style, area);
    const EditBox* edit = painter.editBoxOf(control);
    if (edit != nullptr) {
        const std::string text = control.text();
        const Rect inner = Painter::TextArea(control, area);
        const gfx::TextStyle textStyle = painter.textStyle(control);
        if (edit->hasSelection()) {
            const Rect from = Painter::CaretRect(textStyle, text, inner, std::min(edit->caret(), edit->anchor()));
            const Rect to = Painter::CaretRect(textStyle, text, inner, std::max(edit->caret(), edit->anchor()));
            painter.canvas().fill(Rect{from.x, from.y, to.x - from.x, from.height}, kSelectionColor);
        }
        PaintText(painter, control, style, area);
        if (painter.showsCaret()) {
            painter.canvas().fill(Painter::CaretRect(textStyle, text, inner, edit->caret()), textStyle.color);
        }
    } else {
        PaintText(painter, control, style, area);
    }
    PaintBorder(painter, style, area);
}

// The state image of a button: disabled, pushed, hot, else normal.
void PaintButtonState(Painter& painter, const Control& control, const ControlStyle& style, const Rect& area) {
    if (!control.isEnabled() && style.disabledImage) {
        DrawImage(painter, style.disabledImage, area);
    } else if (painter.isPushed(control) && style.pushedImage) {
        DrawImage(painter, style.pushedImage, area);
    } else if (painter.isHot(control) && style.hotImage) {
        DrawImage(painter, style.hotImage, area);
    } else {
        DrawImage(painter, style.normalImage, area);
    }
}

void PaintButton(Painter& painter, const Control& control, const ControlStyle& style, const Rect& area) {
    PaintBackground(painter, control, style, area);
    PaintButtonState(painter, control, style, area);
    PaintText(painter, control, style, area);
    PaintBorder(painter, style, area);
}

// Option and CheckBox: a selected one shows its "selectedimage" instead.
void PaintOption(Painter& painter, const Control& control, const ControlStyle& style, const Rect& area) {
    PaintBackground(painter, control, style, area);
    if (control.isSelected() && style.selectedImage) {
        DrawImage(painter, style.selectedImage, area);
    } else {
        PaintButtonState(painter, control, style, area);
    }
    PaintText(painter, control, style, area);
    PaintBorder(painter, style, area);
}

// Progress: the fore image over the part of the width that the value fills.
void PaintProgress(Painter& painter, const Control& control, const ControlStyle& style, const Rect& area) {
    PaintBackground(painter, control, style, area);
    if (style.foreImage && style.max > style.min) {
        const int value = std::clamp(style.value, style.min, style.max);
        const int filled =
            static_cast<int>(static_cast<long long>(area.width) * (value - style.min) / (style.max - style.min));
        gfx::Canvas::Clip clip(painter.canvas(), Rect{area.x, area.y, filled, area.height});
        DrawImage(painter, style.foreImage, area);
    }
    PaintBorder(painter, style, area);
}

// A menu item: its text at the left, or a separator line across its middle.
void PaintMenuElement(Painter& painter, const Control& control, const ControlStyle& style, const Rect& area) {
    PaintBackground(painter, control, style, area);
    if (style.lineType) {
        if (style.lineColor) {
            const int y = area.y + area.height / 2;
            painter.canvas().line(area.x, y, area.x + area.width, y, *style.lineColor);
        }
        return;
    }
    // The items' icon and text keep off the menu's edge by half the item height.
    const int indent = area.height / 2;
    int textLeft = area.x + indent;
    if (style.icon) {
        const int width = style.iconSize[0] > 0 ? style.iconSize[0] : style.icon->image->width();
        const int height = style.iconSize[1] > 0 ? style.iconSize[1] : style.icon->image->height();
        // A disabled item's icon fades as its text greys.
        gfx::ImageForm form = style.icon->form;
        if (!control.isEnabled()) form.fade /= 2;
        painter.canvas().drawImage(*style.icon->image,
                                   Rect{textLeft, area.y + (area.height - height) / 2, width, height}, form);
        textLeft += width + indent / 2;
    }
    PaintText(painter, control, style, Rect{textLeft, area.y, area.x + area.width - indent - textLeft, area.height});
    PaintBorder(painter, style, area);
}

PaintFunction PaintFunctionOf(const std::string& type) {
    static const std::map<std::string, PaintFunction> kFunctions = {
        {"Label", PaintLabel},       {"Text", PaintLabel},
        {"Edit", PaintEdit},         {"Button", PaintButton},
        {"Option", PaintOption},     {"CheckBox", PaintOption},
        {"Progress", PaintProgress}, {"MenuElement", PaintMenuElement},
    };
    auto it = kFunctions.find(type);
    return it == kFunctions.end() ? PaintPlain : it->second;
}

// What the control's paint function draws stays inside its rectangle, so
// a clip to that rectangle changes nothing where its ancestors' clips
// already hold the rectangle whole. An Edit's selection and caret and a
// menu item's icon can reach past it, a scrolling container has its bar,
// and negative text padding moves the text out.
bool DrawsInside(const Control& control) {
    if (control.hasVerticalScrollBar()) return false;
    const std::string& type = control.type();
    if (type == "Edit" || type == "MenuElement") return false;
    const gfx::Insets& pad = control.style().textPadding;
    return pad.left >= 0 && pad.top >= 0 && pad.right >= 0 && pad.bottom >= 0;
}

}  // namespace

bool Painter::LaysWhole(const Control& control, const Rect& area) {
    if (!control.isVisible() || !Holds(control._rect, area)) return false;
    const ControlStyle& style = control.style();
    if (style.bkColor) return style.bkColor2 || (style.borderRound[0] == 0 && style.borderRound[1] == 0);
    return style.bkImage && gfx::Canvas::ImageCovers(*style.bkImage->image, control._rect, style.bkImage->form);
}

namespace {

// Nothing of its own to draw: no colour, picture, border or text.
bool DrawsNothing(const Control& control) {
    const ControlStyle& style = control.style();
    return !style.bkColor && !style.bkImage && !(style.borderColor && style.borderSize > 0) && !style.normalImage &&
           !style.hotImage && !style.pushedImage && !style.disabledImage && !style.selectedImage && !style.foreImage &&
           !style.icon && !style.lineType && control.text().empty() && control.type() != "Edit" &&
           !control.hasVerticalScrollBar();
}

}  // namespace

const Control* Painter::BottomLayer(const Control& root, const Rect& area) {
    const Control* control = &root;
    while (control->isVisible() && Holds(control->_rect, area)) {
        if (LaysWhole(*control, area)) return control;
        if (!DrawsNothing(*control)) return nullptr;
        // Down to the first child drawn over the area; the later ones lie over it.
        const Control* first = nullptr;
        for (const auto& child : control->children()) {
            if (control->showsChild(child.get()) && child->isVisible() && child->_rect.width > 0 &&
                child->_rect.height > 0 && Meets(child->_rect, area)) {
                first = child.get();
                break;
            }
        }
        if (first == nullptr) return nullptr;
        control = first;
    }
    return nullptr;
}

void Painter::paintWindow(const Control& root, const Rect& dirty) {
    _bottom = BottomLayer(root, dirty);
    if (_bottom == nullptr) _canvas.clear(dirty);
    paint(root, dirty);
    _bottom = nullptr;
}

void Painter::fillUncovered(const Control& control, gfx::Color color, const Rect& area) {
    std::vector<std::pair<int, int>> rows;
    for (const auto& child : control.children()) {
        const Rect& place = child->_rect;
        if (place.x <= area.x && place.x + place.width >= area.x + area.width && paintsOpaque(control, *child)) {
            rows.emplace_back(std::max(place.y, area.y), std::min(place.y + place.height, area.y + area.height));
        }
    }
    std::sort(rows.begin(), rows.end());
    int top = area.y;
    for (const auto& [from, to] : rows) {
        if (from > top) _canvas.fill(Rect{area.x, top, area.width, from - top}, color);
        top = std::max(top, to);
    }
    if (top < area.y + area.height) _canvas.fill(Rect{area.x, top, area.width, area.y + area.height - top}, color);
}

bool Painter::paintsOpaque(const Control& parent, const Control& child) const {
    if (parent.hasVerticalScrollBar() || !parent.showsChild(&child) || !child.isVisible()) return false;
    const Rect& place = child._rect;
    if (place.width <= 0 || place.height <= 0 || !Meets(place, _dirty)) return false;
    const ControlStyle& style = child.style();
    const auto opaque = [](const std::optional<gfx::Color>& color) { return color && (color->argb >> 24) == 0xFF; };
    if (!opaque(style.bkColor)) return false;
    return style.bkColor2 ? opaque(style.bkColor2) : style.borderRound[0] <= 0 || style.borderRound[1] <= 0;
}

bool Painter::isHot(const Control& control) const { return _window.hotControl() == &control; }

bool Painter::isPushed(const Control& control) const { return _window.pushedControl() == &control; }

const EditBox* Painter::editBoxOf(const Control& control) const {
    return _window.editBox().control() == &control ? &_window.editBox() : nullptr;
}

Rect Painter::CaretRect(const gfx::TextStyle& style, const std::string& text, const Rect& inner, std::size_t caret) {
    const int lineHeight = std::min(inner.height, style.pixelSize + style.pixelSize / 2);
    return Rect{gfx::TextCaretX(text, inner, style, caret), inner.y + (inner.height - lineHeight) / 2, 1, lineHeight};
}

bool Painter::showsCaret() const { return _window.hasKeyboardFocus(); }

Rect Painter::TextArea(const Control& control, const Rect& area) {
    const gfx::Insets& pad = control.style().textPadding;
    return Rect{area.x + pad.left, area.y + pad.top, area.width - pad.left - pad.right,
                area.height - pad.top - pad.bottom};
}

gfx::TextStyle Painter::TextStyleOf(const UIWindow& window, const Control& control) {
    const ControlStyle& style = control.style();
    gfx::TextStyle text;
    // The layouts name Windows fonts; the CJK family stands in for them.
    text.pixelSize = static_cast<int>(12 * window.layoutScale() + 0.5);
    auto font = window.fonts().find(style.font);
    if (font != window.fonts().end()) {
        text.family = font->second.name + "," + gfx::TextStyle::kDefaultFamily;
        text.pixelSize = font->second.size;
        text.bold = font->second.bold;
    }
    text.color = control.isEnabled() ? style.textColor.value_or(gfx::Color{0xFF000000})
                                     : style.disabledTextColor.value_or(kDisabledTextColor);
    text.horizontal = style.horizontal;
    text.vertical = style.vertical;
    text.wrap = style.wrap;
    return text;
}

void Painter::paint(const Control& control, const Rect& dirty) {
    paint(control, dirty, Rect{0, 0, _canvas.width(), _canvas.height()});
}

void Painter::paint(const Control& control, const Rect& dirty, const Rect& bounds) {
    if (!control.isVisible()) {
        return;
    }
    const Rect& area = control._rect;
    if (area.width <= 0 || area.height <= 0 || !Meets(area, dirty)) {
        return;
    }
    // Each clip costs Cairo a state and a region; most controls lie wholly
    // inside their parents and draw nothing outside themselves.
    std::optional<gfx::Canvas::Clip> clip;
    if (!Holds(bounds, area) || !DrawsInside(control)) clip.emplace(_canvas, area);
    const Rect inner = Intersection(bounds, area);
    _replace = &control == _bottom;
    _dirty = dirty;
    PaintFunctionOf(control.type())(*this, control, control.style(), area);
    _replace = false;
    if (!control.hasVerticalScrollBar()) {
        for (const auto& child : control.children()) {
            if (control.showsChild(child.get())) paint(*child, dirty, inner);
        }
        return;
    }
    // The children scrolled into the view, and the bar over them.
    const Rect view = Intersection(dirty, control._view);
    if (view.width > 0) {
        gfx::Canvas::Clip viewClip(_canvas, control._view);
        for (const auto& child : control.children()) {
            if (control.showsChild(child.get())) paint(*child, view, Intersection(inner, control._view));
        }
    }
    paintScrollBar(control, dirty);
}

void Painter::paintScrollBar(const Control& container, const Rect& dirty) {
    const Rect track = container.scrollTrack();
    if (track.width <= 0 || !Meets(track, dirty)) {
        return;
    }
    _canvas.fill(track, gfx::Color{kTrackColor});
    const Rect thumb = container.scrollThumb();
    const bool held = _window.draggedThumb() == &container;
    _canvas.fill(thumb, gfx::Color{held ? kHeldThumbColor : kThumbColor}, thumb.width, thumb.width);
}

}  // namespace platform::ui
