#pragma once

#include <optional>
#include <string>

#include "platform/window/WindowPlacement.h"

namespace platform::gfx {

// Widths of the four edges of a rectangle (a nine-slice image's corners).
struct Insets {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool empty() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    bool operator==(const Insets&) const = default;
};

// An image attribute of the UI library's layouts: a bare file name
// ("S10\suc.png") or the list form "file='S20\hottip.png' source='l,t,r,b'
// corner='l,t,r,b' fade='128'": the part of the file to show (the whole
// file when no source is given), the corners that keep their size while
// the rest stretches, and the opacity 0-255. File names use "/" whichever
// separator the layout wrote.
struct ImageForm {
    std::string file;
    std::optional<Rect> source;
    Insets corner;
    int fade = 255;

    // Nothing for an empty attribute.
    static std::optional<ImageForm> parse(const std::string& attribute);
    bool operator==(const ImageForm&) const = default;
};

}  // namespace platform::gfx
