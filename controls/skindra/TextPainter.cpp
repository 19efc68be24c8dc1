#include "controls/skindra/TextPainter.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <mutex>

#include "common/log/LogLine.h"
#include "common/runtime/TextConversion.h"

namespace skindra {
namespace {

constexpr const char* kRegularFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kBoldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// One FreeType library and face per weight, made at the first text; the controls
// paint on their window's thread, the lock keeps two windows' threads apart.
struct Fonts {
    std::mutex mutex;
    FT_Library library = nullptr;
    FT_Face faces[2] = {nullptr, nullptr};

    FT_Face face(bool bold) {
        if (library == nullptr && FT_Init_FreeType(&library) != 0) return nullptr;
        FT_Face& f = faces[bold ? 1 : 0];
        if (f == nullptr && FT_New_Face(library, bold ? kBoldFont : kRegularFont, 0, &f) != 0) {
            WriteLogLine(2, std::string("Skindra: cannot load the font ") + (bold ? kBoldFont : kRegularFont));
            f = nullptr;
        }
        return f;
    }
};

Fonts& TheFonts() {
    static Fonts fonts;
    return fonts;
}

}  // namespace

bool DrawCentredText(Bitmap& target, const Rect& box, const std::string& text, const TextStyle& style,
                     COLORREF colour) {
    Fonts& fonts = TheFonts();
    std::lock_guard lock(fonts.mutex);
    FT_Face face = fonts.face(style.bold);
    if (face == nullptr) return false;
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(std::max(1, style.height)));
    const std::wstring codes = lumo::text::Utf8ToWide(text);
    int width = 0;
    for (const wchar_t code : codes) {
        if (FT_Load_Char(face, code, FT_LOAD_DEFAULT) == 0) width += static_cast<int>(face->glyph->advance.x >> 6);
    }
    const int ascender = static_cast<int>(face->size->metrics.ascender >> 6);
    const int descender = static_cast<int>(face->size->metrics.descender >> 6);
    const int lineHeight = ascender - descender;
    int penX = box.left + (box.width() - width) / 2;
    const int baseline = box.top + (box.height() - lineHeight) / 2 + ascender;
    const Pixel ink = ToPixel(colour);
    const auto blend = [&](int x, int y, unsigned coverage) {
        if (!target.bounds().contains(x, y) || coverage == 0) return;
        const Pixel under = target.at(x, y);
        Pixel p = 0xFF000000;
        for (int shift = 0; shift < 24; shift += 8) {
            const unsigned a = (ink >> shift) & 0xFF, b = (under >> shift) & 0xFF;
            p |= ((a * coverage + b * (255 - coverage)) / 255) << shift;
        }
        target.set(x, y, p);
    };
    const int startX = penX;
    for (const wchar_t code : codes) {
        if (FT_Load_Char(face, code, FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot g = face->glyph;
        for (unsigned row = 0; row < g->bitmap.rows; ++row) {
            for (unsigned col = 0; col < g->bitmap.width; ++col) {
                blend(penX + g->bitmap_left + int(col), baseline - g->bitmap_top + int(row),
                      g->bitmap.buffer[row * g->bitmap.pitch + col]);
            }
        }
        penX += static_cast<int>(g->advance.x >> 6);
    }
    if (style.underline) {
        for (int x = startX; x < penX; ++x) blend(x, baseline + 1, 255);
    }
    return true;
}

}  // namespace skindra
