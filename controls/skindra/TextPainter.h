#pragma once

#include <string>

#include "controls/skindra/Bitmap.h"
#include "controls/skindra/Export.h"

namespace skindra {

// How a line of text is drawn: its pixel height, weight and underline. The controls'
// face "宋体" is not on this system; the windows' CJK family stands in for it.
struct TextStyle {
    int height = 12;
    bool bold = false;
    bool underline = false;
};

// Draws one line of UTF-8 text centred in `box` of the target (an opaque bitmap),
// antialiased over what is there, in `colour`, cut with an ellipsis when wider than
// the box. The text goes through the windows' one text path (Pango); true once drawn.
SKINDRA_API bool DrawCentredText(Bitmap& target, const Rect& box, const std::string& text, const TextStyle& style,
                                 COLORREF colour);

}  // namespace skindra
