#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace scrivo::test {

// One decoded picture of a recording as packed RGB, with its time in the file.
struct ScannedPicture {
    double seconds = 0;
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    uint32_t at(int x, int y) const;  // 0xRRGGBB
};

// Decodes every picture of the file's video stream in order; `onPicture` returns
// false to stop early.
void scanPictures(const std::string& path, const std::function<bool(const ScannedPicture&)>& onPicture);

// Colours within a tolerance per channel.
bool looksLike(uint32_t colour, uint32_t expected, int tolerance = 48);

}  // namespace scrivo::test
