#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/window/Messages.h"

namespace platform::ui {

class Control;

// Text entry in the Edit control that has the focus: the caret and the
// selection (byte offsets into the control's UTF-8 text, on character
// boundaries), the keys that move and edit them, the clipboard, and the
// control's "maxchar" (at most that many characters; 0 or none: no
// limit). The text itself stays the control's "text", whatever changes it.
class EditBox {
public:
    // The control that takes the keys from now on (null: none); the caret
    // goes to the end of its text.
    void attach(Control* edit);
    Control* control() const { return _edit; }
    // The control is gone from its window: nothing of it is touched again.
    void forget() { _edit = nullptr; }

    std::size_t caret() const { return _caret; }
    std::size_t anchor() const { return _anchor; }
    bool hasSelection() const { return _caret != _anchor; }
    std::string selectedText() const;

    // WM_KEYDOWN: true when the key was the field's.
    bool keyDown(WParam virtualKey, bool shift, bool control);
    // WM_CHAR: a printable character replaces the selection.
    void character(std::uint32_t codePoint);
    // Replaces the selection with the text's first line, as much of it as
    // the length limit leaves room for.
    void insert(const std::string& text);
    // The caret to a byte offset (taken back to a character boundary);
    // `extend` keeps the anchor, so that the selection grows.
    void placeCaret(std::size_t index, bool extend);

private:
    std::string text() const;
    // The caret and anchor within the text, after a change from outside.
    void keepInside();
    void replaceSelection(const std::string& with);
    void changed();

    Control* _edit = nullptr;
    std::size_t _caret = 0;
    std::size_t _anchor = 0;
};

}  // namespace platform::ui
