#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "recorder/capture/ScreenGrab.h"

namespace scrivo {

// A small picture with alpha drawn over the screen: an effect icon or the cursor.
// Pixels are 0xAARRGGBB, row by row; the hot spot is the point that sits on the
// cursor's position.
struct IconImage {
    int width = 0;
    int height = 0;
    int hotX = 0;
    int hotY = 0;
    // Colour already multiplied by alpha (the X server's cursors), or plain.
    bool premultiplied = false;
    std::vector<uint32_t> pixels;
};

// The first picture of an icon file (".ico", or any picture FFmpeg reads), its hot
// spot in its middle as for every icon; empty when the file cannot be read.
std::optional<IconImage> loadIcon(const std::filesystem::path& path);

// Blends `icon`, stretched to width x height, over the image with its top left at
// (x, y); what falls outside the image is left out.
void drawIcon(GrabbedImage& image, const IconImage& icon, int x, int y, int width, int height);

}  // namespace scrivo
