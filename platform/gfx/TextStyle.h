#pragma once

#include <string>

#include "platform/gfx/Color.h"

namespace platform::gfx {

// How a text is set in its rectangle.
struct TextStyle {
    enum class Align { Start, Center, End };

    // Families in order of preference, comma-separated (Pango's form); the
    // CJK family comes last so every Chinese text has its glyphs.
    std::string family = kDefaultFamily;
    int pixelSize = 12;
    bool bold = false;
    bool underline = false;
    Color color{0xFF000000};
    Align horizontal = Align::Start;
    Align vertical = Align::Center;
    // Wrapped at words over as many lines as fit; otherwise one line cut
    // with an ellipsis.
    bool wrap = false;

    static constexpr const char* kDefaultFamily = "Noto Sans CJK SC";
};

}  // namespace platform::gfx
