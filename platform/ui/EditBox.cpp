#include "platform/ui/EditBox.h"

#include <algorithm>
#include <cstdlib>

#include "platform/Utf8.h"
#include "platform/ui/Control.h"
#include "platform/ui/UIWindow.h"
#include "platform/window/Keys.h"
#include "platform/window/NativeWindow.h"

namespace platform::ui {
namespace {

bool Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::size_t CharacterCount(const std::string& text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) { return !Continuation(c); }));
}

std::size_t Previous(const std::string& text, std::size_t at) {
    if (at == 0) return 0;
    --at;
    while (at > 0 && Continuation(text[at])) --at;
    return at;
}

std::size_t Next(const std::string& text, std::size_t at) {
    if (at >= text.size()) return text.size();
    ++at;
    while (at < text.size() && Continuation(text[at])) ++at;
    return at;
}

std::size_t Boundary(const std::string& text, std::size_t at) {
    at = std::min(at, text.size());
    while (at > 0 && at < text.size() && Continuation(text[at])) --at;
    return at;
}

// The first `count` characters.
std::string FirstCharacters(const std::string& text, std::size_t count) {
    std::size_t at = 0;
    for (; count > 0 && at < text.size(); --count) at = Next(text, at);
    return text.substr(0, at);
}

}  // namespace

void EditBox::attach(Control* edit) {
    if (_edit != nullptr && _edit != edit) changed();  // the old one loses its caret
    _edit = edit;
    _caret = _anchor = text().size();
    if (_edit != nullptr) changed();
}

std::string EditBox::text() const { return _edit == nullptr ? std::string() : _edit->text(); }

std::string EditBox::selectedText() const {
    const std::string all = text();
    const std::size_t from = std::min(std::min(_caret, _anchor), all.size());
    const std::size_t to = std::min(std::max(_caret, _anchor), all.size());
    return all.substr(from, to - from);
}

void EditBox::keepInside() {
    const std::string all = text();
    _caret = Boundary(all, _caret);
    _anchor = Boundary(all, _anchor);
}

void EditBox::placeCaret(std::size_t index, bool extend) {
    if (_edit == nullptr) return;
    keepInside();
    _caret = Boundary(text(), index);
    if (!extend) _anchor = _caret;
    changed();
}

bool EditBox::keyDown(WParam virtualKey, bool shift, bool control) {
    if (_edit == nullptr) return false;
    keepInside();
    const std::string all = text();
    switch (virtualKey) {
        case VK_LEFT:
            if (hasSelection() && !shift) {
                placeCaret(std::min(_caret, _anchor), false);
            } else {
                placeCaret(Previous(all, _caret), shift);
            }
            return true;
        case VK_RIGHT:
            if (hasSelection() && !shift) {
                placeCaret(std::max(_caret, _anchor), false);
            } else {
                placeCaret(Next(all, _caret), shift);
            }
            return true;
        case VK_HOME:
            placeCaret(0, shift);
            return true;
        case VK_END:
            placeCaret(all.size(), shift);
            return true;
        case VK_BACK:
            if (!hasSelection()) _anchor = Previous(all, _caret);
            replaceSelection({});
            return true;
        case VK_DELETE:
            if (!hasSelection()) _anchor = Next(all, _caret);
            replaceSelection({});
            return true;
        default:
            break;
    }
    if (!control) return false;
    switch (virtualKey) {
        case 'C':
        case 'X':
            if (hasSelection()) {
                WindowBackend::forProcess().setClipboardText(selectedText());
                if (virtualKey == 'X') replaceSelection({});
            }
            return true;
        case 'V':
            if (auto pasted = WindowBackend::forProcess().clipboardText()) insert(*pasted);
            return true;
        default:
            return false;
    }
}

void EditBox::character(std::uint32_t codePoint) {
    // Control characters come with the keys that edit (Backspace, Ctrl+V).
    if (_edit == nullptr || codePoint < 0x20 || codePoint == 0x7F || codePoint > 0x10FFFF) return;
    std::string typed;
    AppendUtf8(typed, codePoint);
    insert(typed);
}

void EditBox::insert(const std::string& text) {
    if (_edit == nullptr) return;
    keepInside();
    std::string line = text.substr(0, text.find_first_of("\r\n"));
    std::erase_if(line, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
    const int limit = std::atoi(_edit->attribute("maxchar").c_str());
    if (limit > 0) {
        const std::size_t kept = CharacterCount(this->text()) - CharacterCount(selectedText());
        const std::size_t room = kept >= static_cast<std::size_t>(limit) ? 0 : static_cast<std::size_t>(limit) - kept;
        line = FirstCharacters(line, room);
    }
    if (line.empty() && !hasSelection()) return;
    replaceSelection(line);
}

void EditBox::replaceSelection(const std::string& with) {
    std::string all = text();
    const std::size_t from = std::min(_caret, _anchor);
    const std::size_t to = std::max(_caret, _anchor);
    all.replace(from, to - from, with);
    _caret = _anchor = from + with.size();
    _edit->setText(all);
    changed();
}

void EditBox::changed() {
    if (_edit != nullptr && _edit->window() != nullptr) _edit->window()->damage(_edit->rect());
}

}  // namespace platform::ui
