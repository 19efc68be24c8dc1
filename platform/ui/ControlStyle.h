#pragma once

#include <array>
#include <memory>
#include <optional>

#include "platform/gfx/Color.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/ImageForm.h"
#include "platform/gfx/TextStyle.h"

namespace platform::ui {

class Control;

// An image attribute with its decoded picture.
struct StyleImage {
    std::shared_ptr<const gfx::Image> image;
    gfx::ImageForm form;
};

// What the painter reads of a control's attributes, parsed once after each
// change: colours, images (decoded through the process's image cache,
// relative to the window's skin folder), text placement and the numbers of
// a progress bar. Absent attributes are absent here; what cannot be read
// paints nothing.
struct ControlStyle {
    std::optional<gfx::Color> bkColor, bkColor2, borderColor, textColor, disabledTextColor, lineColor;
    int borderSize = 0;
    std::array<int, 2> borderRound{0, 0};  // ellipse width and height of the corners

    std::optional<StyleImage> bkImage, normalImage, hotImage, pushedImage, disabledImage, selectedImage, foreImage;

    int font = -1;  // index into the layout's Font entries; -1: the default font
    gfx::TextStyle::Align horizontal = gfx::TextStyle::Align::Start;
    gfx::TextStyle::Align vertical = gfx::TextStyle::Align::Center;
    bool wrap = false;
    gfx::Insets textPadding;

    // A menu item's icon, drawn at "iconsize" (its own size when none).
    std::optional<StyleImage> icon;
    std::array<int, 2> iconSize{0, 0};

    bool lineType = false;  // a menu separator
    int min = 0, max = 100, value = 0;

    static std::unique_ptr<const ControlStyle> parse(const Control& control);
};

}  // namespace platform::ui
