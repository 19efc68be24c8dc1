#include "tests/support/WindowOnScreen.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "platform/gfx/Canvas.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/ImageCache.h"
#include "platform/gfx/ImageForm.h"

namespace lumo::test {
namespace {

namespace gfx = platform::gfx;
using platform::Rect;

std::string Attribute(const Json::Value& control, const char* name) { return control["attributes"][name].asString(); }

// Whether a control has a background of its own (a colour or an image).
bool HasBackground(const Json::Value& control) {
    return !Attribute(control, "bkcolor").empty() || !Attribute(control, "bkimage").empty();
}

// Whether a control draws more than its background: state images, a fore
// image, a border, an icon, a text.
bool DrawsOverItsBackground(const Json::Value& control) {
    for (const char* look : {"normalimage", "foreimage", "bordercolor", "selectedimage", "icon"}) {
        if (!Attribute(control, look).empty()) return true;
    }
    return !control["text"].asString().empty() || control["type"].asString() == "MenuElement";
}

// Whether all a control draws over its background is its text.
bool OnlyText(const Json::Value& control) {
    for (const char* look : {"normalimage", "foreimage", "bordercolor", "selectedimage", "icon"}) {
        if (!Attribute(control, look).empty()) return false;
    }
    return control["type"].asString() != "MenuElement" && control["type"].asString() != "Edit";
}

bool Draws(const Json::Value& control) { return HasBackground(control) || DrawsOverItsBackground(control); }

Rect Intersect(const Rect& a, const Rect& b) {
    const int left = std::max(a.x, b.x), top = std::max(a.y, b.y);
    const int right = std::min(a.x + a.width, b.x + b.width), bottom = std::min(a.y + a.height, b.y + b.height);
    return Rect{left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

bool Meets(const Rect& a, const Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

bool Holds(const Rect& r, int x, int y) { return x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height; }

bool Near(std::uint32_t a, std::uint32_t b, int tolerance) {
    for (const int shift : {0, 8, 16}) {
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance) {
            return false;
        }
    }
    return true;
}

std::pair<int, int> PairOf(const std::string& text) {
    int first = 0, second = 0;
    std::sscanf(text.c_str(), "%d,%d", &first, &second);
    return {first, second};
}

// A disabled control without a "disabledtextcolor" shows the skin's grey.
std::string TextColorOf(const Json::Value& control) {
    if (control["enabled"].asBool()) return Attribute(control, "textcolor");
    const std::string disabled = Attribute(control, "disabledtextcolor");
    return disabled.empty() ? "#FF999999" : disabled;
}

// A pixel of the window off the screen, never a colour the screen shows.
constexpr std::uint32_t kOffScreen = 0xFF000000;

// How far the screen may be off where the layout paints its pixels.
constexpr int kTolerance = 24;
// Pixels of less coverage are left out of the window on a plain X server.
constexpr std::uint32_t kShown = 0x80;

std::uint32_t Blend(gfx::Color color, std::uint32_t under) {
    const double alpha = color.alpha();
    std::uint32_t out = 0;
    for (const int shift : {0, 8, 16}) {
        const double value = ((color.argb >> shift) & 0xFF) * alpha + ((under >> shift) & 0xFF) * (1 - alpha);
        out |= static_cast<std::uint32_t>(value + 0.5) << shift;
    }
    return out;
}

}  // namespace

WindowOnScreen::WindowOnScreen(const ScreenProbe& screen, Json::Value dump, const std::filesystem::path& skin,
                               std::uint32_t desktop, TextCover textCover)
    : _dump(std::move(dump)), _desktop(desktop), _textCover(textCover) {
    const Json::Value& w = _dump["window"];
    _place = Rect{w["x"].asInt(), w["y"].asInt(), w["width"].asInt(), w["height"].asInt()};
    // Only the part on the screen can be read; the rest stays kOffScreen.
    Display* display = screen.display();
    const Rect onScreen = Intersect(_place, Rect{0, 0, DisplayWidth(display, DefaultScreen(display)),
                                                 DisplayHeight(display, DefaultScreen(display))});
    if (_place.width > 0 && _place.height > 0) {
        _pixels.assign(static_cast<std::size_t>(_place.width) * static_cast<std::size_t>(_place.height), kOffScreen);
    }
    if (onScreen.width > 0 && onScreen.height > 0) {
        const std::vector<std::uint32_t> read = screen.pixels(onScreen.x, onScreen.y, onScreen.width, onScreen.height);
        for (int y = 0; y < onScreen.height && !read.empty(); ++y) {
            for (int x = 0; x < onScreen.width; ++x) {
                _pixels[static_cast<std::size_t>(onScreen.y - _place.y + y) * static_cast<std::size_t>(_place.width) +
                        static_cast<std::size_t>(onScreen.x - _place.x + x)] =
                    read[static_cast<std::size_t>(y) * static_cast<std::size_t>(onScreen.width) +
                         static_cast<std::size_t>(x)];
            }
        }
    }
    // Beside each corner: diagonally outside it, else (at the screen's
    // edge) right above or below it, else right left or right of it.
    const Rect screenArea{0, 0, DisplayWidth(display, DefaultScreen(display)),
                          DisplayHeight(display, DefaultScreen(display))};
    const int left = _place.x, top = _place.y;
    const int right = _place.x + _place.width - 1, bottom = _place.y + _place.height - 1;
    const int corners[4][4] = {{left, top, left - 1, top - 1},
                               {right, top, right + 1, top - 1},
                               {left, bottom, left - 1, bottom + 1},
                               {right, bottom, right + 1, bottom + 1}};
    for (int i = 0; i < 4; ++i) {
        const auto [x, y, outX, outY] = corners[i];
        _beside[i] = desktop;
        for (const auto& [bx, by] : {std::pair{outX, outY}, std::pair{x, outY}, std::pair{outX, y}}) {
            if (!Holds(screenArea, bx, by)) continue;
            _beside[i] = screen.pixel(bx, by);
            break;
        }
    }
    flatten(_dump["root"], {});
    markDrawing(skin);
    markCovered();
    for (std::size_t i = 0; i < _nodes.size() && _background == kNone; ++i) {
        const Json::Value& c = *_nodes[i].control;
        if (_nodes[i].shown && (!Attribute(c, "bkcolor").empty() || !Attribute(c, "bkimage").empty())) {
            _background = i;
        }
    }
    paintBackground(skin);
}

WindowOnScreen::~WindowOnScreen() = default;

void WindowOnScreen::flatten(const Json::Value& control, std::vector<std::size_t> ancestors) {
    if (control.isNull()) return;
    _nodes.push_back(
        Node{&control,
             Rect{control["x"].asInt(), control["y"].asInt(), control["width"].asInt(), control["height"].asInt()},
             ancestors,
             control["shown"].asBool(),
             Rect{},
             {}});
    ancestors.push_back(_nodes.size() - 1);
    for (const auto& child : control["children"]) flatten(child, ancestors);
}

// A text alone covers the box of its glyphs (the pixels of its colour), and
// the shades that blend their edges into what lies around; a text that
// shows none covers its whole rectangle.
Rect WindowOnScreen::glyphBox(const Node& node) const {
    const Json::Value& c = *node.control;
    const auto color = gfx::ParseColor(TextColorOf(c)).value_or(gfx::Color{0xFF000000});
    const Rect r = clipped(node.rect);
    int left = r.x + r.width, top = r.y + r.height, right = r.x - 1, bottom = r.y - 1;
    for (int y = r.y; y < r.y + r.height; ++y) {
        for (int x = r.x; x < r.x + r.width; ++x) {
            if (at(x, y) == kOffScreen || !Near(at(x, y), color.argb & 0xFFFFFF, 48)) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < left) return node.rect;
    constexpr int kEdge = 2;
    return Rect{left - kEdge, top - kEdge, right - left + 1 + 2 * kEdge, bottom - top + 1 + 2 * kEdge};
}

// A menu item lays out as the menu draws it: its icon and text keep off the
// menu's edge by half the item's height, the text after the icon; a
// separator is a line across its middle.
void WindowOnScreen::markDrawing(const std::filesystem::path& skin) {
    for (Node& node : _nodes) {
        const Json::Value& c = *node.control;
        node.text = node.rect;
        if (c["type"].asString() != "MenuElement") {
            if (DrawsOverItsBackground(c))
                node.drawn.push_back(_textCover == TextCover::Glyphs && OnlyText(c) ? glyphBox(node) : node.rect);
            continue;
        }
        const Rect& r = node.rect;
        if (Attribute(c, "linetype") == "true") {
            node.text = Rect{};
            node.drawn.push_back(Rect{r.x, r.y + r.height / 2 - 1, r.width, 3});
            continue;
        }
        const int indent = r.height / 2;
        int textLeft = r.x + indent;
        if (const auto form = gfx::ImageForm::parse(Attribute(c, "icon"))) {
            if (const auto image = gfx::ImageCache::shared().load(skin / form->file)) {
                auto [width, height] = PairOf(Attribute(c, "iconsize"));
                if (width <= 0) width = image->width();
                if (height <= 0) height = image->height();
                node.drawn.push_back(Rect{textLeft, r.y + (r.height - height) / 2, width, height});
                textLeft += width + indent / 2;
            }
        }
        node.text = Rect{textLeft, r.y, r.x + r.width - indent - textLeft, r.height};
        if (!c["text"].asString().empty()) node.drawn.push_back(node.text);
    }
}

bool WindowOnScreen::whollyOn(int screenWidth, int screenHeight) const {
    return _place.x >= 0 && _place.y >= 0 && _place.x + _place.width <= screenWidth &&
           _place.y + _place.height <= screenHeight;
}

std::uint32_t WindowOnScreen::at(int x, int y) const {
    const std::size_t index =
        static_cast<std::size_t>(y) * static_cast<std::size_t>(_place.width) + static_cast<std::size_t>(x);
    return index < _pixels.size() ? _pixels[index] : 0xFFFFFFFF;
}

std::pair<int, int> WindowOnScreen::backgroundSeen() const {
    if (_background == kNone || _pixels.empty()) return {0, 0};
    int compared = 0, same = 0;
    const Rect area = clipped(Rect{0, 0, _place.width, _place.height});
    for (int y = area.y; y < area.y + area.height; ++y) {
        for (int x = area.x; x < area.x + area.width; ++x) {
            if (covered(x, y)) continue;
            const auto agrees = laidOut(x, y);
            if (!agrees) continue;
            ++compared;
            same += *agrees;
        }
    }
    return {compared, same};
}

std::pair<int, int> WindowOnScreen::bordersSeen() const {
    int compared = 0, same = 0;
    for (const Node& node : _nodes) {
        const Json::Value& c = *node.control;
        const auto color = gfx::ParseColor(Attribute(c, "bordercolor"));
        const int size = std::atoi(Attribute(c, "bordersize").c_str());
        if (!node.shown || !color || size <= 0 || !Attribute(c, "borderround").empty()) continue;
        const Rect r = clipped(node.rect);
        for (int y = r.y; y < r.y + r.height; ++y) {
            for (int x = r.x; x < r.x + r.width; ++x) {
                const bool onBorder = x < node.rect.x + size || y < node.rect.y + size ||
                                      x >= node.rect.x + node.rect.width - size ||
                                      y >= node.rect.y + node.rect.height - size;
                if (!onBorder || at(x, y) == kOffScreen) continue;
                ++compared;
                same += Near(at(x, y), color->argb & 0xFFFFFF, kTolerance);
            }
        }
    }
    return {compared, same};
}

std::vector<std::string> WindowOnScreen::textsWithoutGlyphs() const {
    std::vector<std::string> missing;
    if (_pixels.empty()) return missing;
    for (const Node& node : _nodes) {
        const Json::Value& c = *node.control;
        if (!node.shown || c["text"].asString().empty()) continue;
        const Rect r = clipped(node.text);
        if (r.width < 4 || r.height < 4) continue;
        const auto color = gfx::ParseColor(TextColorOf(c)).value_or(gfx::Color{0xFF000000});
        int inked = 0;
        std::set<std::uint32_t> shades;
        for (int y = r.y; y < r.y + r.height; ++y) {
            for (int x = r.x; x < r.x + r.width; ++x) {
                if (at(x, y) == kOffScreen) continue;
                inked += Near(at(x, y), color.argb & 0xFFFFFF, 48);
                shades.insert(at(x, y));
            }
        }
        if (inked < 2 || shades.size() < 3) {
            missing.push_back(c["name"].asString() + " \"" + c["text"].asString() + "\"");
        }
    }
    return missing;
}

std::pair<int, std::vector<std::string>> WindowOnScreen::hiddenControlsSeen() const {
    std::vector<std::string> seen;
    int looked = 0;
    if (_background == kNone || _pixels.empty()) return {0, seen};
    for (const Node& node : _nodes) {
        if (node.shown || !Draws(*node.control)) continue;
        const Rect r = clipped(node.rect);
        if (r.width <= 0 || r.height <= 0 || overDrawing(r)) continue;
        int compared = 0, same = 0;
        for (int y = r.y; y < r.y + r.height; ++y) {
            for (int x = r.x; x < r.x + r.width; ++x) {
                const auto agrees = laidOut(x, y);
                if (!agrees) continue;
                ++compared;
                same += *agrees;
            }
        }
        if (compared == 0) continue;
        ++looked;
        if (same < compared * 98 / 100) seen.push_back((*node.control)["name"].asString());
    }
    return {looked, seen};
}

bool WindowOnScreen::rounded() const {
    return PairOf(_dump["window"]["attributes"]["roundcorner"].asString()).first >= 4;
}

bool WindowOnScreen::cornersShowTheDesktop() const {
    const int right = _place.width - 1, bottom = _place.height - 1;
    return at(0, 0) == _desktop && at(right, 0) == _desktop && at(0, bottom) == _desktop &&
           at(right, bottom) == _desktop;
}

bool WindowOnScreen::cornersShowWhatLiesUnder() const {
    const int right = _place.width - 1, bottom = _place.height - 1;
    return at(0, 0) == _beside[0] && at(right, 0) == _beside[1] && at(0, bottom) == _beside[2] &&
           at(right, bottom) == _beside[3];
}

void WindowOnScreen::write(const std::filesystem::path& file) const {
    if (_pixels.empty()) return;
    gfx::Canvas canvas(_place.width, _place.height);
    const platform::PaintTarget target = canvas.target();
    for (int y = 0; y < _place.height; ++y) {
        for (int x = 0; x < _place.width; ++x) {
            target.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(target.stride / 4) +
                          static_cast<std::size_t>(x)] = at(x, y) == kOffScreen ? 0 : 0xFF000000 | at(x, y);
        }
    }
    canvas.writePng(file);
}

void WindowOnScreen::keepForReview(const std::string& name) const {
    const char* folder = std::getenv("LUMO_SCREENSHOTS");
    if (folder == nullptr || *folder == '\0') return;
    std::filesystem::create_directories(folder);
    write(std::filesystem::path(folder) / (name + ".png"));
}

// A translucent pixel shows blended over black on a plain X server, over
// the desktop with a compositing manager: either will do.
std::optional<bool> WindowOnScreen::laidOut(int x, int y) const {
    const gfx::Color expected = _expected->pixel(x, y);
    if ((expected.argb >> 24) < kShown || at(x, y) == kOffScreen) return std::nullopt;
    return Near(at(x, y), Blend(expected, 0), kTolerance) || Near(at(x, y), Blend(expected, _desktop), kTolerance);
}

Rect WindowOnScreen::clipped(const Rect& r) const {
    const int left = std::max(0, r.x), top = std::max(0, r.y);
    const int right = std::min(_place.width, r.x + r.width), bottom = std::min(_place.height, r.y + r.height);
    return Rect{left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

// A shown control that puts more than its background on the screen.
bool WindowOnScreen::drawsOver(std::size_t node) const {
    return _nodes[node].shown && DrawsOverItsBackground(*_nodes[node].control);
}

bool WindowOnScreen::covered(int x, int y) const {
    const std::size_t index =
        static_cast<std::size_t>(y) * static_cast<std::size_t>(_place.width) + static_cast<std::size_t>(x);
    return index < _covered.size() && _covered[index] != 0;
}

// Once for the whole window: a big one has many controls and many pixels.
void WindowOnScreen::markCovered() {
    _covered.assign(
        static_cast<std::size_t>(std::max(0, _place.width)) * static_cast<std::size_t>(std::max(0, _place.height)), 0);
    for (std::size_t i = 0; i < _nodes.size(); ++i) {
        if (!drawsOver(i)) continue;
        for (const Rect& drawn : _nodes[i].drawn) {
            const Rect r = clipped(drawn);
            for (int y = r.y; y < r.y + r.height; ++y) {
                for (int x = r.x; x < r.x + r.width; ++x) {
                    _covered[static_cast<std::size_t>(y) * static_cast<std::size_t>(_place.width) +
                             static_cast<std::size_t>(x)] = 1;
                }
            }
        }
    }
}

bool WindowOnScreen::overDrawing(const Rect& r) const {
    for (std::size_t i = 0; i < _nodes.size(); ++i) {
        if (!drawsOver(i)) continue;
        for (const Rect& drawn : _nodes[i].drawn) {
            if (Meets(drawn, r)) return true;
        }
    }
    return false;
}

// The shown controls' colours and background images as the layout gives
// them, in the order they are painted, each inside the controls it lies in;
// the window's round corners cut.
void WindowOnScreen::paintBackground(const std::filesystem::path& skin) {
    _expected = std::make_unique<gfx::Canvas>(std::max(1, _place.width), std::max(1, _place.height));
    for (const Node& node : _nodes) {
        if (!node.shown || !HasBackground(*node.control)) continue;
        const Json::Value& c = *node.control;
        Rect inside = node.rect;
        for (const std::size_t ancestor : node.ancestors) inside = Intersect(inside, _nodes[ancestor].rect);
        if (inside.width <= 0 || inside.height <= 0) continue;
        gfx::Canvas::Clip clip(*_expected, inside);
        if (const auto color = gfx::ParseColor(Attribute(c, "bkcolor"))) {
            const auto [roundWidth, roundHeight] = PairOf(Attribute(c, "borderround"));
            _expected->fill(node.rect, *color, roundWidth, roundHeight);
        }
        if (const auto form = gfx::ImageForm::parse(Attribute(c, "bkimage"))) {
            if (const auto image = gfx::ImageCache::shared().load(skin / form->file)) {
                _expected->drawImage(*image, node.rect, *form);
            }
        }
    }
    const auto [width, height] = PairOf(_dump["window"]["attributes"]["roundcorner"].asString());
    const Rect all{0, 0, _place.width, _place.height};
    _expected->cutCorners(all, width, height, all);
}

}  // namespace lumo::test
