#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include <optional>
#include <vector>

#include "platform/gfx/Canvas.h"
#include "platform/gfx/ImageCache.h"
#include "tests/support/TestFolders.h"

namespace {

using platform::PaintTarget;
using platform::Rect;
using platform::gfx::Canvas;
using platform::gfx::Color;
using platform::gfx::ImageCache;
using platform::gfx::ImageForm;
using platform::gfx::TextStyle;

constexpr Color kRed{0xFFFF0000}, kGreen{0xFF00FF00}, kBlue{0xFF0000FF}, kWhite{0xFFFFFFFF};

// A 30 x 30 nine-slice picture: red 10 x 10 corners, green edges, a blue middle.
std::filesystem::path NineSlicePicture() {
    Canvas picture(30, 30);
    picture.fill(Rect{0, 0, 30, 30}, kGreen);
    picture.fill(Rect{10, 10, 10, 10}, kBlue);
    for (const auto& corner : {Rect{0, 0, 10, 10}, Rect{20, 0, 10, 10}, Rect{0, 20, 10, 10}, Rect{20, 20, 10, 10}}) {
        picture.fill(corner, kRed);
    }
    const auto file = lumo::test::TestRoot() / "nine.png";
    EXPECT_TRUE(picture.writePng(file));
    return file;
}

// The box around the pixels that are not transparent; width 0 when none.
Rect InkBox(const Canvas& canvas) {
    int left = canvas.width(), top = canvas.height(), right = -1, bottom = -1;
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            if ((canvas.pixel(x, y).argb >> 24) == 0) continue;
            left = std::min(left, x), top = std::min(top, y), right = std::max(right, x), bottom = std::max(bottom, y);
        }
    }
    return right < 0 ? Rect{} : Rect{left, top, right - left + 1, bottom - top + 1};
}

TEST(GfxCanvas, DrawsIntoTheCallersPixelsInsideTheClip) {
    std::vector<std::uint32_t> pixels(40 * 20, 0);
    {
        Canvas canvas(PaintTarget{pixels.data(), 40, 20, 40 * 4});
        Canvas::Clip clip(canvas, Rect{10, 5, 20, 10});
        canvas.fill(Rect{0, 0, 40, 20}, Color{0x80FF0000});
    }
    EXPECT_EQ(pixels[0], 0u) << "outside the clip";
    EXPECT_EQ(pixels[7 * 40 + 15] >> 24, 0x80u) << "premultiplied ARGB32 inside the clip";
    EXPECT_EQ(pixels[7 * 40 + 15] & 0xFFFFFF, 0x800000u);
    EXPECT_EQ(pixels[15 * 40 + 15], 0u) << "the clip's bottom edge";
}

TEST(GfxCanvas, NineSliceKeepsTheCornersAndStretchesTheRest) {
    auto image = ImageCache::shared().load(NineSlicePicture());
    ASSERT_TRUE(image);
    Canvas canvas(120, 70);
    canvas.drawImage(*image, Rect{5, 5, 110, 60}, *ImageForm::parse("file='nine.png' corner='10,10,10,10'"));
    struct Probe {
        int x, y;
        Color expected;
    } probes[] = {
        {5, 5, kRed},    {14, 14, kRed},    {105, 5, kRed},   {114, 64, kRed},     {5, 55, kRed},
        {15, 5, kGreen}, {104, 14, kGreen}, {5, 15, kGreen},  {114, 54, kGreen},   {15, 15, kBlue},
        {60, 35, kBlue}, {104, 54, kBlue},  {4, 4, Color{0}}, {115, 65, Color{0}},
    };
    for (const auto& p : probes) {
        EXPECT_EQ(canvas.pixel(p.x, p.y), p.expected) << p.x << "," << p.y;
    }

    // Without corners the whole picture stretches: the red corner grows.
    Canvas stretched(60, 60);
    stretched.drawImage(*image, Rect{0, 0, 60, 60}, *ImageForm::parse("nine.png"));
    EXPECT_EQ(stretched.pixel(17, 17), kRed);
}

// Stretched pictures are kept once filtered; what is drawn from the kept
// pixels must be what filtering draws, wherever and however faded.
TEST(GfxCanvas, AStretchedPictureDrawnAgainIsTheSame) {
    Canvas shaded(30, 30);
    shaded.fillGradient(Rect{0, 0, 30, 30}, Color{0xFF20A0F0}, Color{0x40F02010});
    shaded.fill(Rect{8, 8, 14, 14}, Color{0xC0FFFFFF}, 6, 6);
    const auto file = lumo::test::TestRoot() / "shaded.png";
    ASSERT_TRUE(shaded.writePng(file));
    auto image = ImageCache::shared().load(file);
    ASSERT_TRUE(image);
    struct Case {
        Rect dest;
        const char* form;
    } cases[] = {{Rect{3, 4, 110, 60}, "file='shaded.png' corner='5,6,7,8'"},
                 {Rect{1, 2, 17, 13}, "file='shaded.png'"},
                 {Rect{5, 0, 47, 71}, "file='shaded.png' source='2,3,25,20' fade='128'"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        const ImageForm form = *ImageForm::parse(c.form);
        std::vector<std::vector<std::uint32_t>> drawn;
        for (int round = 0; round < 3; ++round) {
            Canvas canvas(120, 80);
            canvas.fill(Rect{0, 0, 120, 80}, Color{0xFF336699});
            canvas.drawImage(*image, c.dest, form);
            std::vector<std::uint32_t>& pixels = drawn.emplace_back();
            for (int y = 0; y < canvas.height(); ++y)
                for (int x = 0; x < canvas.width(); ++x) pixels.push_back(canvas.pixel(x, y).argb);
        }
        EXPECT_EQ(drawn[1], drawn[0]);
        EXPECT_EQ(drawn[2], drawn[0]);
    }
}

// Rectangles and unstretched pictures bypass Cairo while the clip is a
// rectangle: the pixels must be those Cairo sets for the same drawing,
// blended or replacing, inside a clip or reaching past the buffer.
TEST(GfxCanvas, RectanglesAndPicturesDrawnDirectlyAreCairos) {
    auto image = ImageCache::shared().load(NineSlicePicture());
    ASSERT_TRUE(image);
    struct Case {
        const char* what;
        std::optional<Rect> clip;
        bool replace;
        Color color;
        Rect fill;
        Rect picture;  // the whole nine.png, unstretched
    } cases[] = {
        {"opaque", std::nullopt, false, Color{0xFF2B2F3A}, Rect{3, 4, 30, 20}, Rect{20, 10, 30, 30}},
        {"translucent", std::nullopt, false, Color{0xE62B2F3A}, Rect{-5, 2, 50, 60}, Rect{-10, -10, 30, 30}},
        {"faint", Rect{5, 5, 30, 30}, false, Color{0x1AFF8040}, Rect{0, 0, 60, 40}, Rect{25, 15, 30, 30}},
        {"replacing", std::nullopt, true, Color{0x66FFFFFF}, Rect{10, 0, 40, 40}, Rect{35, 5, 30, 30}},
        {"replacing in a clip", Rect{0, 8, 50, 20}, true, Color{0x80102030}, Rect{0, 0, 60, 40}, Rect{2, 2, 30, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Canvas canvas(60, 40);
        canvas.fill(Rect{0, 0, 60, 40}, Color{0x80336699});
        {
            std::optional<Canvas::Clip> clip;
            if (c.clip) clip.emplace(canvas, *c.clip);
            std::optional<Canvas::Replace> replace;
            if (c.replace) replace.emplace(canvas);
            canvas.fill(c.fill, c.color);
            canvas.drawImage(*image, c.picture, *ImageForm::parse("nine.png"));
        }
        cairo_surface_t* expected = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 60, 40);
        cairo_t* cr = cairo_create(expected);
        cairo_set_source_rgba(cr, 0x33 / 255.0, 0x66 / 255.0, 0x99 / 255.0, 0x80 / 255.0);
        cairo_paint(cr);
        if (c.clip) {
            cairo_rectangle(cr, c.clip->x, c.clip->y, c.clip->width, c.clip->height);
            cairo_clip(cr);
        }
        if (c.replace) cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgba(cr, c.color.red(), c.color.green(), c.color.blue(), c.color.alpha());
        cairo_rectangle(cr, c.fill.x, c.fill.y, c.fill.width, c.fill.height);
        cairo_fill(cr);
        cairo_set_source_surface(cr, image->surface(), c.picture.x, c.picture.y);
        cairo_rectangle(cr, c.picture.x, c.picture.y, c.picture.width, c.picture.height);
        cairo_fill(cr);
        cairo_destroy(cr);
        cairo_surface_flush(expected);
        const unsigned char* data = cairo_image_surface_get_data(expected);
        const int stride = cairo_image_surface_get_stride(expected);
        const PaintTarget drawn = canvas.target();
        int differing = 0;
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 60; ++x) {
                const std::uint32_t want = reinterpret_cast<const std::uint32_t*>(data + y * stride)[x];
                const std::uint32_t got = reinterpret_cast<const std::uint32_t*>(
                    reinterpret_cast<const unsigned char*>(drawn.pixels) + y * drawn.stride)[x];
                if (got != want && differing++ == 0) ADD_FAILURE() << x << "," << y << ": " << got << " != " << want;
            }
        }
        EXPECT_EQ(differing, 0);
        cairo_surface_destroy(expected);
    }
}

TEST(GfxCanvas, SourcePartAndFade) {
    auto image = ImageCache::shared().load(NineSlicePicture());
    ASSERT_TRUE(image);
    Canvas canvas(20, 20);
    canvas.drawImage(*image, Rect{0, 0, 20, 20}, *ImageForm::parse("file='nine.png' source='10,10,20,20' fade='128'"));
    const Color c = canvas.pixel(10, 10);
    EXPECT_NEAR(c.argb >> 24, 128u, 1u);
    EXPECT_EQ(c.argb & 0xFFFFFF, 0x0000FFu) << "only the blue middle was taken";
    EXPECT_EQ(canvas.pixel(0, 0).argb & 0xFFFFFF, 0x0000FFu) << "its edge pads, no red bleeds in";
}

// Replacing draws only what sets every pixel of its place: a picture
// covers its place unless faded, outside the file, or stretched without
// pixels for a band.
TEST(GfxCanvas, ReplacingSetsThePixelsAndPicturesSayWhetherTheyCover) {
    auto image = ImageCache::shared().load(NineSlicePicture());
    ASSERT_TRUE(image);
    struct Case {
        Rect dest;
        const char* form;
        bool covers;
    } cases[] = {
        {Rect{0, 0, 30, 30}, "nine.png", true},
        {Rect{0, 0, 110, 60}, "file='nine.png' corner='10,10,10,10'", true},
        {Rect{0, 0, 110, 60}, "file='nine.png' corner='15,15,15,15'", false},  // no middle band to stretch
        {Rect{0, 0, 20, 20}, "file='nine.png' corner='15,15,15,15'", true},    // corners shrink to fit
        {Rect{0, 0, 110, 60}, "file='nine.png' fade='128'", false},
        {Rect{0, 0, 10, 10}, "file='nine.png' source='40,0,50,10'", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Canvas::ImageCovers(*image, c.dest, *ImageForm::parse(c.form)), c.covers) << c.form;
    }

    Canvas canvas(30, 30);
    canvas.fill(Rect{0, 0, 30, 30}, kWhite);
    {
        Canvas::Replace replace(canvas);
        canvas.fill(Rect{0, 0, 10, 10}, Color{0x80FF0000});
        canvas.drawImage(*image, Rect{10, 0, 20, 30}, *ImageForm::parse("file='nine.png' source='10,10,20,20'"));
    }
    canvas.fill(Rect{0, 20, 10, 10}, Color{0x80FF0000});
    EXPECT_EQ(canvas.pixel(5, 5), Color{0x80FF0000}) << "replaced, not blended over the white";
    EXPECT_EQ(canvas.pixel(20, 15), kBlue);
    EXPECT_EQ(canvas.pixel(5, 25).argb >> 24, 0xFFu) << "blended again once the scope ends";
}

// A text drawn again in the same box is painted from its kept coverage;
// the pixels are those its glyphs gave the first time, whatever the style,
// and a change of text, colour or box is drawn.
TEST(GfxCanvas, TextDrawnAgainIsTheSame) {
    TextStyle centred;
    centred.horizontal = TextStyle::Align::Center;
    centred.color = Color{0xFFFFFFFF};
    TextStyle wrapped;
    wrapped.wrap = true;
    wrapped.vertical = TextStyle::Align::Start;
    wrapped.color = Color{0xC0FF2010};
    TextStyle underlined;
    underlined.underline = true;
    underlined.bold = true;
    underlined.pixelSize = 20;
    underlined.vertical = TextStyle::Align::End;
    struct Case {
        const char* text;
        Rect area;
        TextStyle style;
    } cases[] = {
        {"开始/结束录制", Rect{3, 2, 90, 20}, centred},
        {"确定要结束录制吗？录制的内容将保存到本地缓存目录。", Rect{5, 4, 100, 60}, wrapped},
        {"Lumora update 12 of 30, cut at the end", Rect{0, 10, 80, 30}, underlined},
    };
    auto paint = [](const Case& c, const TextStyle& style, std::string_view text) {
        auto canvas = std::make_unique<Canvas>(120, 80);
        canvas->fill(Rect{0, 0, 120, 80}, Color{0xFF2B2F3A});
        {
            Canvas::Clip clip(*canvas, Rect{0, 0, 120, 70});
            canvas->drawText(text, c.area, style);
        }
        std::vector<std::uint32_t> pixels;
        for (int y = 0; y < canvas->height(); ++y)
            for (int x = 0; x < canvas->width(); ++x) pixels.push_back(canvas->pixel(x, y).argb);
        return pixels;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto first = paint(c, c.style, c.text);
        EXPECT_EQ(paint(c, c.style, c.text), first);
        EXPECT_EQ(paint(c, c.style, c.text), first);
        TextStyle recoloured = c.style;
        recoloured.color = Color{0xFF00FF00};
        EXPECT_NE(paint(c, recoloured, c.text), first);
        EXPECT_NE(paint(c, c.style, "A" + std::string(c.text)), first);
        Case moved = c;
        moved.area.x += 7;
        EXPECT_NE(paint(moved, c.style, c.text), first);
    }
}

TEST(GfxImageCache, DecodesEachFileOnceAndRemembersMissingOnes) {
    const auto file = NineSlicePicture();
    auto first = ImageCache::shared().load(file);
    const auto count = ImageCache::shared().decodedCount();
    auto again = ImageCache::shared().load(file.parent_path() / "." / file.filename());
    EXPECT_EQ(first.get(), again.get());
    EXPECT_EQ(ImageCache::shared().decodedCount(), count);

    const auto missing = lumo::test::TestRoot() / "missing.png";
    EXPECT_FALSE(ImageCache::shared().load(missing));
    EXPECT_FALSE(ImageCache::shared().load(missing));
    EXPECT_EQ(ImageCache::shared().decodedCount(), count + 1);
}

TEST(GfxCanvas, TheDefaultFamilyHasTheChineseGlyphs) {
    Canvas canvas(10, 10);
    PangoFontMap* map = pango_cairo_font_map_get_default();
    PangoContext* context = pango_font_map_create_context(map);
    PangoLayout* layout = pango_layout_new(context);
    PangoFontDescription* font = pango_font_description_from_string(TextStyle::kDefaultFamily);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, "开始录制 暂停录制 故障检测", -1);
    EXPECT_EQ(pango_layout_get_unknown_glyphs_count(layout), 0);
    pango_font_description_free(font);
    g_object_unref(layout);
    g_object_unref(context);
}

TEST(GfxCanvas, TextStaysInItsRectangleAsAlignedAndWrapped) {
    struct Case {
        const char* what;
        TextStyle::Align horizontal;
        TextStyle::Align vertical;
        bool wrap;
    } cases[] = {
        {"start, centre", TextStyle::Align::Start, TextStyle::Align::Center, false},
        {"centre, top", TextStyle::Align::Center, TextStyle::Align::Start, false},
        {"end, bottom", TextStyle::Align::End, TextStyle::Align::End, false},
    };
    const Rect area{20, 10, 160, 40};
    for (const auto& c : cases) {
        Canvas canvas(200, 60);
        TextStyle style;
        style.color = kWhite;
        style.pixelSize = 16;
        style.horizontal = c.horizontal;
        style.vertical = c.vertical;
        canvas.drawText("开始录制", area, style);
        const Rect ink = InkBox(canvas);
        ASSERT_GT(ink.width, 30) << c.what << ": glyphs drawn";
        EXPECT_GE(ink.x, area.x) << c.what;
        EXPECT_LE(ink.x + ink.width, area.x + area.width) << c.what;
        EXPECT_GE(ink.y, area.y) << c.what;
        EXPECT_LE(ink.y + ink.height, area.y + area.height) << c.what;
        const int middleX = ink.x + ink.width / 2, middleY = ink.y + ink.height / 2;
        if (c.horizontal == TextStyle::Align::Start) {
            EXPECT_LT(ink.x, area.x + 4) << c.what;
        }
        if (c.horizontal == TextStyle::Align::Center) {
            EXPECT_NEAR(middleX, area.x + area.width / 2, 4) << c.what;
        }
        if (c.horizontal == TextStyle::Align::End) {
            EXPECT_GT(ink.x + ink.width, area.x + area.width - 4) << c.what;
        }
        if (c.vertical == TextStyle::Align::Start) {
            EXPECT_LT(ink.y, area.y + 8) << c.what;
        }
        if (c.vertical == TextStyle::Align::Center) {
            EXPECT_NEAR(middleY, area.y + area.height / 2, 4) << c.what;
        }
        if (c.vertical == TextStyle::Align::End) {
            EXPECT_GT(ink.y + ink.height, area.y + area.height - 8) << c.what;
        }
    }

    // A long text: one line cut with an ellipsis, or several wrapped lines.
    const std::string longText = "当前没有文件上传哦，请稍后再试一次，或者检查网络连接是否正常";
    Canvas single(200, 100), wrapped(200, 100);
    TextStyle style;
    style.pixelSize = 14;
    single.drawText(longText, Rect{0, 0, 120, 100}, style);
    style.wrap = true;
    wrapped.drawText(longText, Rect{0, 0, 120, 100}, style);
    EXPECT_LE(InkBox(single).height, 20) << "one line";
    EXPECT_LE(InkBox(single).x + InkBox(single).width, 120);
    EXPECT_GT(InkBox(wrapped).height, 40) << "several lines";
    EXPECT_LE(InkBox(wrapped).x + InkBox(wrapped).width, 120);
}

}  // namespace
