#include "platform/window/x11/X11Clipboard.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "platform/Utf8.h"
#include "platform/window/x11/X11Connection.h"
#include "platform/window/x11/X11Trace.h"

namespace platform::x11 {
namespace {

// A paste waits this long for the selection's owner.
constexpr auto kAnswerTime = std::chrono::seconds(2);
// Larger texts would need the INCR protocol; the fields take short texts.
constexpr std::size_t kMaxText = 256 * 1024;

bool Ascii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; });
}

}  // namespace

X11Clipboard::X11Clipboard(X11Connection& connection) : _connection(connection), _xcb(connection.xcb()) {
    _window = xcb_generate_id(_xcb);
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(_xcb, XCB_COPY_FROM_PARENT, _window, _connection.screen()->root, -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
}

X11Clipboard::~X11Clipboard() { xcb_destroy_window(_xcb, _window); }

void X11Clipboard::set(const std::string& text) {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _text = text;
        _owned = true;
    }
    xcb_set_selection_owner(_xcb, _window, _connection.atom(Atom::Clipboard), XCB_CURRENT_TIME);
    xcb_flush(_xcb);
}

std::optional<std::string> X11Clipboard::text() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_owned) return _text;
    }
    std::lock_guard<std::mutex> one(_askMutex);
    auto* owner =
        xcb_get_selection_owner_reply(_xcb, xcb_get_selection_owner(_xcb, _connection.atom(Atom::Clipboard)), nullptr);
    const bool owned = owner != nullptr && owner->owner != XCB_NONE;
    std::free(owner);
    if (!owned) return std::nullopt;
    if (auto text = ask(_connection.atom(Atom::Utf8String))) return text;
    return ask(XCB_ATOM_STRING);
}

std::optional<std::string> X11Clipboard::ask(xcb_atom_t target) {
    const xcb_atom_t property = _connection.atom(Atom::ClipboardProperty);
    std::uint64_t before;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        before = _notices;
    }
    xcb_convert_selection(_xcb, _window, _connection.atom(Atom::Clipboard), target, property, XCB_CURRENT_TIME);
    xcb_flush(_xcb);
    {
        std::unique_lock<std::mutex> lock(_mutex);
        if (!_answered.wait_for(lock, kAnswerTime, [&] { return _notices != before; })) {
            X11Trace("the clipboard's owner did not answer");
            return std::nullopt;
        }
        if (_noticeProperty == XCB_NONE) return std::nullopt;
    }
    auto* reply = xcb_get_property_reply(
        _xcb, xcb_get_property(_xcb, 1, _window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, kMaxText / 4), nullptr);
    if (reply == nullptr) return std::nullopt;
    std::optional<std::string> text;
    if (reply->format == 8 && reply->type != _connection.atom(Atom::Incr)) {
        const auto* bytes = static_cast<const char*>(xcb_get_property_value(reply));
        text.emplace(bytes, static_cast<std::size_t>(xcb_get_property_value_length(reply)));
        if (target == XCB_ATOM_STRING && !Ascii(*text)) {
            // Latin-1 from an old client.
            std::string utf8;
            for (unsigned char c : *text) AppendUtf8(utf8, c);
            text = utf8;
        }
    } else {
        X11Trace("the clipboard's text is too large or not text");
    }
    std::free(reply);
    return text;
}

bool X11Clipboard::onEvent(const xcb_generic_event_t* event) {
    switch (event->response_type & 0x7F) {
        case XCB_SELECTION_REQUEST: {
            const auto& request = *reinterpret_cast<const xcb_selection_request_event_t*>(event);
            if (request.owner != _window) return false;
            answer(request);
            return true;
        }
        case XCB_SELECTION_CLEAR: {
            const auto& clear = *reinterpret_cast<const xcb_selection_clear_event_t*>(event);
            if (clear.owner != _window) return false;
            std::lock_guard<std::mutex> lock(_mutex);
            _owned = false;
            _text.clear();
            return true;
        }
        case XCB_SELECTION_NOTIFY: {
            const auto& notify = *reinterpret_cast<const xcb_selection_notify_event_t*>(event);
            if (notify.requestor != _window) return false;
            {
                std::lock_guard<std::mutex> lock(_mutex);
                ++_notices;
                _noticeProperty = notify.property;
            }
            _answered.notify_all();
            return true;
        }
        case XCB_PROPERTY_NOTIFY:
            return reinterpret_cast<const xcb_property_notify_event_t*>(event)->window == _window;
        default:
            return false;
    }
}

// ICCCM: the text goes into the requestor's property, then SelectionNotify
// tells it; a refusal names no property.
void X11Clipboard::answer(const xcb_selection_request_event_t& request) {
    std::string text;
    bool owned;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        text = _text;
        owned = _owned;
    }
    const xcb_atom_t utf8 = _connection.atom(Atom::Utf8String);
    const xcb_atom_t targets = _connection.atom(Atom::Targets);
    const xcb_atom_t textAtom = _connection.atom(Atom::Text);
    const xcb_atom_t property = request.property != XCB_NONE ? request.property : request.target;
    bool given = false;
    if (owned && request.target == targets) {
        const xcb_atom_t offered[] = {targets, utf8, textAtom, XCB_ATOM_STRING};
        xcb_change_property(_xcb, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32,
                            static_cast<std::uint32_t>(std::size(offered)), offered);
        given = true;
    } else if (owned && text.size() <= kMaxText &&
               (request.target == utf8 || request.target == textAtom ||
                (request.target == XCB_ATOM_STRING && Ascii(text)))) {
        const xcb_atom_t type = request.target == XCB_ATOM_STRING ? xcb_atom_t{XCB_ATOM_STRING} : utf8;
        xcb_change_property(_xcb, XCB_PROP_MODE_REPLACE, request.requestor, property, type, 8,
                            static_cast<std::uint32_t>(text.size()), text.data());
        given = true;
    }
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = given ? property : xcb_atom_t{XCB_NONE};
    xcb_send_event(_xcb, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
    xcb_flush(_xcb);
}

}  // namespace platform::x11
