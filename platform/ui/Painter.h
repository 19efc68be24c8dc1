#pragma once

#include <utility>

#include "platform/gfx/Canvas.h"
#include "platform/ui/Control.h"

namespace platform::ui {

class EditBox;
class UIWindow;

// Draws a window's control tree on a canvas, in the UI library's order:
// each shown control clipped to its rectangle (and its parent's), its
// background colour, background image, state image, text and border, then
// its children, later ones over earlier ones. One paint function per
// control type reads the control's parsed style; types it does not know
// are drawn as plain controls (background and border). A scrolling
// container shows its children clipped to its view, and its bar over them.
class Painter {
public:
    Painter(gfx::Canvas& canvas, const UIWindow& window) : _canvas(canvas), _window(window) {}

    // The control and its subtree, where they meet `dirty`; the window's
    // layout must be up to date.
    void paint(const Control& control, const Rect& dirty);
    // The window's tree from its root, over whatever the buffer held in
    // `dirty` before: the bottom layer (the root's, or that of the first
    // control drawn there when those above it draw nothing) replaces those
    // pixels where it sets them all, else they are cleared first.
    void paintWindow(const Control& root, const Rect& dirty);

    // For the paint functions.
    gfx::Canvas& canvas() { return _canvas; }
    bool isHot(const Control& control) const;
    bool isPushed(const Control& control) const;
    gfx::TextStyle textStyle(const Control& control) const { return TextStyleOf(_window, control); }
    // A plain colour over the control's area, but for the rows that
    // children laying an opaque colour over its full width paint again (a
    // title bar over its dialog's white): such a child is drawn later
    // wherever the colour would be, under the same clips, so what is
    // skipped never shows.
    void fillUncovered(const Control& control, gfx::Color color, const Rect& area);
    // Once, for the bottom layer: it is to replace the pixels under it.
    bool takeReplace() { return std::exchange(_replace, false); }
    // The focused Edit's caret and selection, when this control is it.
    const EditBox* editBoxOf(const Control& control) const;
    // The window has the keyboard's focus: the caret shows.
    bool showsCaret() const;

    // How and where a control's text is set (its "textpadding" inside its
    // rectangle); the window reads it too, to place a caret at a click.
    static gfx::TextStyle TextStyleOf(const UIWindow& window, const Control& control);
    static Rect TextArea(const Control& control, const Rect& area);
    // The caret before byte `caret` of a field's text set in `inner`: one
    // pixel wide, a line high, centred as the text is.
    static Rect CaretRect(const gfx::TextStyle& style, const std::string& text, const Rect& inner, std::size_t caret);

private:
    // `bounds`: the part of the canvas the ancestors' rectangles leave.
    void paint(const Control& control, const Rect& dirty, const Rect& bounds);
    void paintScrollBar(const Control& container, const Rect& dirty);
    // The child, painted after its parent's background, lays an opaque
    // colour over all of its rectangle where this paint reaches.
    bool paintsOpaque(const Control& parent, const Control& child) const;

    // The control's bottom layer sets every pixel of `area` whatever lay
    // under it.
    static bool LaysWhole(const Control& control, const Rect& area);
    // The control whose background is the first drawing over `area`, when
    // it lays the area whole; null otherwise.
    static const Control* BottomLayer(const Control& root, const Rect& area);

    gfx::Canvas& _canvas;
    const UIWindow& _window;
    const Control* _bottom = nullptr;
    bool _replace = false;
    // The part being painted of the control now drawn.
    Rect _dirty;
};

}  // namespace platform::ui
