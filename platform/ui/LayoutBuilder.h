#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/ui/Control.h"

namespace platform::ui {

// A "Font" entry of a layout: controls name it by its id in "font".
struct LayoutFont {
    std::string name;
    int size = 12;  // pixels
    bool bold = false;
};

// A layout file that cannot be read or holds no control.
class LayoutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads an XML layout of the UI library: a "Window" element with the
// window's attributes ("size", "caption" ...), "Default" elements that give
// attributes to every control of a type, and one control tree. A part
// layout (a list row) may also be a control tree alone. Elements of types
// the library does not know go to `factory` (the window's own controls);
// when it makes none they are kept as plain controls, with a log line, so
// no state of the file is lost. "Font" elements are kept for the painter;
// "Image" and "Include" elements are skipped.
class LayoutBuilder {
public:
    using Factory = std::function<std::unique_ptr<Control>(const std::string& type)>;

    struct Layout {
        std::map<std::string, std::string> windowAttributes;
        std::map<int, LayoutFont> fonts;  // by id
        std::unique_ptr<Control> root;
    };

    // Throws LayoutError.
    static Layout build(const std::filesystem::path& file, const Factory& factory);
};

}  // namespace platform::ui
