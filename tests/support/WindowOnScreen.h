#pragma once

#include <json/json.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/window/WindowPlacement.h"
#include "tests/support/ScreenProbe.h"

namespace platform::gfx {
class Canvas;
}

namespace lumo::test {

// What the screen shows at a window's place, read against the window's dump
// (`lwin dump`): its layout's background, the glyphs of its texts, its
// hidden controls and its round corners, as a person at the screen sees
// them. The background is what the shown controls' colours and background
// images make together; a control that draws more (a state image, a text,
// a border) covers it, a text alone its rectangle or the box of its glyphs. A
// menu item covers only its icon, its text and its separator line: around
// them it shows the menu's background.
class WindowOnScreen {
public:
    // What a text alone covers of the background: its whole rectangle, or
    // the box of its glyphs (a label that fills its window, as a toast's).
    enum class TextCover { Rectangle, Glyphs };

    // Reads the screen at the dump's place now (what of it lies on the
    // screen; the rest is left out of every check). `skin`: the folder the
    // window's images are named in; `desktop`: the root window's colour.
    WindowOnScreen(const ScreenProbe& screen, Json::Value dump, const std::filesystem::path& skin,
                   std::uint32_t desktop, TextCover textCover = TextCover::Rectangle);
    ~WindowOnScreen();

    const Json::Value& dump() const { return _dump; }
    const platform::Rect& place() const { return _place; }
    // The window lies whole on a screen of that size.
    bool whollyOn(int screenWidth, int screenHeight) const;
    // 0xRRGGBB at a point of the window; 0xFF000000 off the screen.
    std::uint32_t at(int x, int y) const;

    // The background's opaque pixels that no control draws over: how many,
    // and how many of them the screen shows as the layout gives them.
    std::pair<int, int> backgroundSeen() const;
    // The pixels of the shown controls' borders ("bordercolor" and
    // "bordersize"): how many lie on the screen, and how many of them show
    // the border's colour.
    std::pair<int, int> bordersSeen() const;
    // The shown texts whose rectangles hold no glyphs (pixels of the text's
    // colour among the shades that glyph edges blend), by name and text.
    std::vector<std::string> textsWithoutGlyphs() const;
    // The hidden controls with a look of their own, lying where only the
    // background is, whose area does not show the background; and how many
    // such controls were looked at.
    std::pair<int, std::vector<std::string>> hiddenControlsSeen() const;
    // The window's "roundcorner" (when it has one): its four corner pixels
    // show the desktop.
    bool rounded() const;
    bool cornersShowTheDesktop() const;
    // Each corner pixel shows what the screen shows diagonally beside it,
    // outside the window: the desktop, or a window that lies under this one.
    bool cornersShowWhatLiesUnder() const;

    // A picture of what was read, as PNG.
    void write(const std::filesystem::path& file) const;
    // The picture as `name`.png in the folder LUMO_SCREENSHOTS names, for a
    // reviewer; nothing when it names none.
    void keepForReview(const std::string& name) const;

private:
    struct Node {
        const Json::Value* control;
        platform::Rect rect;
        std::vector<std::size_t> ancestors;  // indexes into _nodes, outermost first
        bool shown;
        platform::Rect text;                // where its text is drawn
        std::vector<platform::Rect> drawn;  // what it draws over its background
    };
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    void flatten(const Json::Value& control, std::vector<std::size_t> ancestors);
    // Where each control's text lies and what it draws over its background.
    void markDrawing(const std::filesystem::path& skin);
    platform::Rect glyphBox(const Node& node) const;
    void markCovered();
    platform::Rect clipped(const platform::Rect& r) const;
    // Whether the screen shows the background's pixel; nothing where the
    // background leaves the window out.
    std::optional<bool> laidOut(int x, int y) const;
    bool drawsOver(std::size_t node) const;
    bool covered(int x, int y) const;
    bool overDrawing(const platform::Rect& r) const;
    void paintBackground(const std::filesystem::path& skin);

    Json::Value _dump;
    std::uint32_t _desktop;
    TextCover _textCover;
    platform::Rect _place;
    std::vector<std::uint32_t> _pixels;
    std::uint32_t _beside[4];  // outside the corners: top left, top right, bottom left, bottom right
    std::vector<Node> _nodes;
    std::vector<std::uint8_t> _covered;  // per pixel: a shown control draws over the background there
    std::size_t _background = kNone;     // the outermost shown control with a background
    std::unique_ptr<platform::gfx::Canvas> _expected;
};

}  // namespace lumo::test
