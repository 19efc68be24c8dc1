#include "recorder/capture/CvxText.h"

#include <cmath>
#include <cstring>
#include <cwchar>
#include <stdexcept>

namespace scrivo {

CvxText::CvxText(const char* fontFile) {
    if (fontFile == nullptr) {
        throw std::invalid_argument("freeType != NULL");
    }
    if (FT_Init_FreeType(&library_) != 0) {
        throw std::runtime_error("FreeType cannot start");
    }
    if (FT_New_Face(library_, fontFile, 0, &face_) != 0) {
        FT_Done_FreeType(library_);
        throw std::runtime_error(std::string("font '") + fontFile + "' cannot be opened");
    }
    FT_Set_Pixel_Sizes(face_, FT_UInt(fontSize_[0]), 0);
    // Narrow texts are UTF-8 on this system; the locale is kept to this object
    // instead of being set for the whole process.
    textLocale_ = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
}

CvxText::~CvxText() {
    if (textLocale_ != nullptr) {
        freelocale(textLocale_);
    }
    FT_Done_Face(face_);
    FT_Done_FreeType(library_);
}

void CvxText::setFont(int* type, TextScalar* size, bool* underline, float* diaphaneity) {
    if (type != nullptr) {
        fontType_ = *type;
    }
    if (size != nullptr) {
        for (int i = 0; i < 4; ++i) {
            fontSize_[i] = std::fabs(size->val[i]);
        }
    }
    if (underline != nullptr) {
        underline_ = *underline;
    }
    if (diaphaneity != nullptr) {
        diaphaneity_ = *diaphaneity;
    }
    FT_Set_Pixel_Sizes(face_, FT_UInt(fontSize_[0]), 0);
}

int CvxText::putText(GrabbedImage* image, const char* text, TextPoint pos, TextScalar color) {
    if (image == nullptr || text == nullptr) {
        return -1;
    }
    const locale_t previous = textLocale_ != nullptr ? uselocale(textLocale_) : nullptr;
    const size_t length = std::strlen(text);
    size_t i = 0;
    std::mbstate_t state{};
    while (i < length) {
        wchar_t wc = static_cast<unsigned char>(text[i]);
        size_t used = 1;
        if (static_cast<unsigned char>(text[i]) >= 0x80) {
            // A multi-byte character; an invalid sequence is drawn as its first byte.
            const size_t n = std::mbrtowc(&wc, text + i, length - i, &state);
            if (n == size_t(-1) || n == size_t(-2) || n == 0) {
                state = {};
                wc = static_cast<unsigned char>(text[i]);
            } else {
                used = n;
            }
        }
        putWChar(*image, wc, pos, color);
        i += used;
    }
    if (previous != nullptr) {
        uselocale(previous);
    }
    return int(i);
}

void CvxText::putWChar(GrabbedImage& image, wchar_t wc, TextPoint& pos, const TextScalar& color) {
    const FT_UInt index = FT_Get_Char_Index(face_, FT_ULong(wc));
    // A glyph that cannot be rendered takes the room of a space.
    int rows = 0, width = 0;
    if (FT_Load_Glyph(face_, index, FT_LOAD_DEFAULT) == 0 && FT_Render_Glyph(face_->glyph, FT_RENDER_MODE_MONO) == 0) {
        rows = int(face_->glyph->bitmap.rows);
        width = int(face_->glyph->bitmap.width);
    }
    const FT_Bitmap& bitmap = face_->glyph->bitmap;
    bool inked = false;
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < width; ++j) {
            const int offset = i * bitmap.pitch + j / 8;
            // 0xC0, as the glyphs have always been drawn: a pixel also counts when its
            // right neighbour in the same byte is set.
            if ((bitmap.buffer[offset] & (0xC0 >> (j % 8))) == 0) {
                continue;
            }
            inked = true;
            // Glyphs stand on the line: the bitmap's bottom row at pos.y.
            const int row = pos.y - (rows - 1 - i);
            const int col = pos.x + j;
            if (row < 0 || row >= image.height || col < 0 || col >= image.width) {
                continue;
            }
            uint8_t* pixel = image.pixels + ptrdiff_t(row) * image.stride + ptrdiff_t(col) * 4;
            for (int c = 0; c < 4; ++c) {
                pixel[c] = uint8_t(std::lround(pixel[c] * (1 - diaphaneity_) + color.val[c] * diaphaneity_));
            }
        }
    }
    // A glyph without pixels (a space, which FreeType renders as one blank pixel)
    // advances by the space ratio.
    const double advance = inked ? width : fontSize_[0] * fontSize_[1];
    pos.x += int(advance + fontSize_[0] * fontSize_[2]);
}

}  // namespace scrivo
