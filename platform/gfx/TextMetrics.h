#pragma once

#include <cstddef>
#include <string_view>

#include "platform/gfx/TextStyle.h"
#include "platform/window/WindowPlacement.h"

namespace platform::gfx {

// Where the characters of a one-line text lie as Canvas::drawText sets it
// in `area`: the x of the boundary before the byte `index` (a caret), and
// the byte index of the boundary nearest to an x (a click).
int TextCaretX(std::string_view text, const Rect& area, const TextStyle& style, std::size_t index);
std::size_t TextIndexAt(std::string_view text, const Rect& area, const TextStyle& style, int x);
// The width and height a text takes, broken at its line breaks and, past
// `maxWidth`, between words (a wrapping style's lines): the least box that
// Canvas::drawText sets it in whole.
Rect TextExtent(std::string_view text, const TextStyle& style, int maxWidth);

}  // namespace platform::gfx
