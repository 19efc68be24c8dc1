#include <gtest/gtest.h>

#include "platform/gfx/Color.h"

namespace {

using platform::gfx::Color;
using platform::gfx::ParseColor;

TEST(GfxColor, ReadsTheSkinsForms) {
    struct Case {
        const char* text;
        std::optional<Color> expected;
    } cases[] = {
        {"#E62B2F3A", Color{0xE62B2F3A}},
        {"#FFFFFFFF", Color{0xFFFFFFFF}},
        {"#999999", Color{0xFF999999}},
        {"0x33000000", Color{0x33000000}},
        {"0XFF2D8CF0", Color{0xFF2D8CF0}},
        {"#ff2d8cf0", Color{0xFF2D8CF0}},
        {"", std::nullopt},
        {"#FFF", std::nullopt},
        {"0x999999", std::nullopt},
        {"FF333333", std::nullopt},
        {"#GG333333", std::nullopt},
        {"#FF3333331", std::nullopt},
        {"#FF33 333", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseColor(c.text), c.expected) << c.text;
    }
}

}  // namespace
