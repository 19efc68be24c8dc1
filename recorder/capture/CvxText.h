#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include <locale.h>

#include "recorder/capture/ScreenGrab.h"

namespace scrivo {

struct TextPoint {
    int x = 0, y = 0;
};

// Four channel values in the image's own order (blue, green, red, spare).
struct TextScalar {
    double val[4] = {0, 0, 0, 0};
};

// Draws a line of text into a captured picture: each character rendered by FreeType
// as a monochrome glyph, its pixels blended into the picture with a fixed opacity.
// Texts are narrow strings in the system's encoding (UTF-8). One thread uses it.
class CvxText {
public:
    // Opens face 0 of the font file; throws std::runtime_error when FreeType cannot
    // start or the font cannot be opened.
    explicit CvxText(const char* fontFile);
    virtual ~CvxText();
    CvxText(const CvxText&) = delete;
    CvxText& operator=(const CvxText&) = delete;

    // Each non-null argument replaces its setting: size holds the pixel size, the space
    // ratio, the separator ratio and a fourth value that drawing does not use (absolute
    // values are kept); diaphaneity is the opacity (1 opaque).
    void setFont(int* type, TextScalar* size, bool* underline, float* diaphaneity);

    // Draws text with its first character's lower left corner at pos; the number of
    // bytes consumed, or -1 for a null image or text.
    int putText(GrabbedImage* image, const char* text, TextPoint pos, TextScalar color);

private:
    void putWChar(GrabbedImage& image, wchar_t wc, TextPoint& pos, const TextScalar& color);

    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
    int fontType_ = 0;
    double fontSize_[4] = {20.0, 0.5, 0.1, 0.0};
    bool underline_ = false;
    float diaphaneity_ = 1.0f;
    // The locale multi-byte text is read in, for this object's thread only.
    locale_t textLocale_ = nullptr;
};

}  // namespace scrivo
