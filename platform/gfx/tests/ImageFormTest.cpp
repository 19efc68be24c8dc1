#include <gtest/gtest.h>

#include "platform/gfx/ImageForm.h"

namespace {

using platform::Rect;
using platform::gfx::ImageForm;
using platform::gfx::Insets;

TEST(GfxImageForm, ReadsBareNamesAndTheListForm) {
    struct Case {
        const char* attribute;
        std::optional<ImageForm> expected;
    } cases[] = {
        {"S10\\suc.png", ImageForm{"S10/suc.png", std::nullopt, {}, 255}},
        {"S20/zm_h.png", ImageForm{"S20/zm_h.png", std::nullopt, {}, 255}},
        {"file='S20\\logo_bk.png'", ImageForm{"S20/logo_bk.png", std::nullopt, {}, 255}},
        {"file='S20\\hottip.png' corner='20,20,20,20'",
         ImageForm{"S20/hottip.png", std::nullopt, {20, 20, 20, 20}, 255}},
        {"file='a.png' source='10,0,40,30' corner='2,3,4,5' fade='128'",
         ImageForm{"a.png", Rect{10, 0, 30, 30}, Insets{2, 3, 4, 5}, 128}},
        {"file='a.png' fade='999'", ImageForm{"a.png", std::nullopt, {}, 255}},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"source='0,0,1,1'", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ImageForm::parse(c.attribute), c.expected) << c.attribute;
    }
}

}  // namespace
