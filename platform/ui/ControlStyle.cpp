#include "platform/ui/ControlStyle.h"

#include <cstdio>
#include <cstdlib>

#include "platform/gfx/ImageCache.h"
#include "platform/ui/Control.h"
#include "platform/ui/SkinFiles.h"
#include "platform/ui/UIWindow.h"

namespace platform::ui {
namespace {

using gfx::TextStyle;

std::optional<gfx::Color> ColorOf(const Control& control, const std::string& name) {
    return gfx::ParseColor(control.attribute(name));
}

std::optional<StyleImage> ImageOf(const Control& control, const std::string& name,
                                  const std::filesystem::path& folder) {
    auto form = gfx::ImageForm::parse(control.attribute(name));
    if (!form) {
        return std::nullopt;
    }
    auto image = gfx::ImageCache::shared().load(folder / form->file);
    if (!image) {
        return std::nullopt;
    }
    return StyleImage{std::move(image), std::move(*form)};
}

// "l,t,r,b" (missing numbers are 0).
std::array<int, 4> FourOf(const Control& control, const std::string& name) {
    std::array<int, 4> four{0, 0, 0, 0};
    std::sscanf(control.attribute(name).c_str(), "%d,%d,%d,%d", &four[0], &four[1], &four[2], &four[3]);
    return four;
}

int NumberOf(const Control& control, const std::string& name, int otherwise) {
    return control.hasAttribute(name) ? std::atoi(control.attribute(name).c_str()) : otherwise;
}

// Text placement as the UI library's controls have it: a label one line
// at the left, a button or option one line in the middle, a text block
// wrapped from the top left.
void PlaceText(const Control& control, ControlStyle& style) {
    const std::string& type = control.type();
    if (type == "Button" || type == "Option" || type == "CheckBox") {
        style.horizontal = TextStyle::Align::Center;
    }
    if (type == "Text") {
        style.wrap = true;
        style.vertical = TextStyle::Align::Start;
    }
    const std::string align = control.attribute("align");
    if (align == "left") style.horizontal = TextStyle::Align::Start;
    if (align == "center") style.horizontal = TextStyle::Align::Center;
    if (align == "right") style.horizontal = TextStyle::Align::End;
    const std::string valign = control.attribute("valign");
    if (valign == "top") style.vertical = TextStyle::Align::Start;
    if (valign == "center" || valign == "vcenter") style.vertical = TextStyle::Align::Center;
    if (valign == "bottom") style.vertical = TextStyle::Align::End;
    const auto padding = FourOf(control, "textpadding");
    style.textPadding = gfx::Insets{padding[0], padding[1], padding[2], padding[3]};
}

}  // namespace

std::unique_ptr<const ControlStyle> ControlStyle::parse(const Control& control) {
    auto style = std::make_unique<ControlStyle>();
    const auto folder =
        control.window() != nullptr ? control.window()->skinDirectory() : SkinFiles::instanceFolder() / "skin";
    style->bkColor = ColorOf(control, "bkcolor");
    style->bkColor2 = ColorOf(control, "bkcolor2");
    style->borderColor = ColorOf(control, "bordercolor");
    style->textColor = ColorOf(control, "textcolor");
    style->disabledTextColor = ColorOf(control, "disabledtextcolor");
    style->lineColor = ColorOf(control, "linecolor");
    style->borderSize = NumberOf(control, "bordersize", 0);
    const auto round = FourOf(control, "borderround");
    style->borderRound = {round[0], round[1]};
    style->bkImage = ImageOf(control, "bkimage", folder);
    style->normalImage = ImageOf(control, "normalimage", folder);
    style->hotImage = ImageOf(control, "hotimage", folder);
    style->pushedImage = ImageOf(control, "pushedimage", folder);
    style->disabledImage = ImageOf(control, "disabledimage", folder);
    style->selectedImage = ImageOf(control, "selectedimage", folder);
    style->foreImage = ImageOf(control, "foreimage", folder);
    style->icon = ImageOf(control, "icon", folder);
    const auto iconSize = FourOf(control, "iconsize");
    style->iconSize = {iconSize[0], iconSize[1]};
    style->font = NumberOf(control, "font", -1);
    PlaceText(control, *style);
    style->lineType = control.attribute("linetype") == "true";
    style->min = NumberOf(control, "min", 0);
    style->max = NumberOf(control, "max", 100);
    style->value = NumberOf(control, "value", 0);
    return style;
}

}  // namespace platform::ui
