// Coercion of the device's mix format to 16-bit PCM, and the format as a WAV file holds it.
#include <gtest/gtest.h>

#include "audio/sonvik/WaveFormat.h"

namespace lumo::sonvik {
namespace {

using lumo::audio::CaptureFormat;

CaptureFormat format(uint16_t tag, uint16_t subFormat, uint16_t bits, uint16_t channels, uint32_t rate) {
    CaptureFormat f;
    f.formatTag = tag;
    f.subFormat = subFormat;
    f.bitsPerSample = bits;
    f.validBitsPerSample = bits;
    f.channels = channels;
    f.samplesPerSec = rate;
    f.blockAlign = uint16_t(channels * bits / 8);
    f.avgBytesPerSec = f.blockAlign * rate;
    f.cbSize = tag == CaptureFormat::kExtensible ? CaptureFormat::kExtensionBytes : 0;
    return f;
}

TEST(WaveFormat, FloatFormatsBecome16BitPcm) {
    struct Case {
        const char* name;
        CaptureFormat in;
        bool coerced;
        uint16_t tag, subFormat, bits, blockAlign;
        uint32_t avgBytes;
    };
    const Case cases[] = {
        {"plain float", format(CaptureFormat::kIeeeFloat, 0, 32, 2, 48000), true, CaptureFormat::kPcm, 0, 16, 4,
         192000},
        {"extensible float", format(CaptureFormat::kExtensible, CaptureFormat::kIeeeFloat, 32, 6, 44100), true,
         CaptureFormat::kExtensible, CaptureFormat::kPcm, 16, 12, 529200},
        {"integer PCM passes", format(CaptureFormat::kPcm, 0, 24, 2, 48000), false, CaptureFormat::kPcm, 0, 24, 6,
         288000},
        {"extensible PCM passes", format(CaptureFormat::kExtensible, CaptureFormat::kPcm, 32, 1, 16000), false,
         CaptureFormat::kExtensible, CaptureFormat::kPcm, 32, 4, 64000},
    };
    for (Case c : cases) {
        EXPECT_EQ(CoerceFormat(c.in), c.coerced) << c.name;
        EXPECT_EQ(c.in.formatTag, c.tag) << c.name;
        EXPECT_EQ(c.in.subFormat, c.subFormat) << c.name;
        EXPECT_EQ(c.in.bitsPerSample, c.bits) << c.name;
        EXPECT_EQ(c.in.blockAlign, c.blockAlign) << c.name;
        EXPECT_EQ(c.in.avgBytesPerSec, c.avgBytes) << c.name;
    }
}

TEST(WaveFormat, BytesFollowTheWaveLayout) {
    CaptureFormat f = format(CaptureFormat::kExtensible, CaptureFormat::kIeeeFloat, 32, 2, 48000);
    f.channelMask = 3;
    ASSERT_TRUE(CoerceFormat(f));
    const std::vector<uint8_t> bytes = WaveFormatBytes(f);
    ASSERT_EQ(bytes.size(), 40u);
    const std::vector<uint8_t> expected{
        0xFE, 0xFF, 2, 0, 0x80, 0xBB, 0,    0, 0x00, 0xEE, 0x02, 0,    4, 0,    16,   0,    22, 0,  // basic description
        16,   0,    3, 0, 0,    0,                                                                  // valid bits, mask
        1,    0,    0, 0, 0,    0,    0x10, 0, 0x80, 0,    0,    0xAA, 0, 0x38, 0x9B, 0x71,         // PCM sub-format
    };
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(WaveFormatBytes(format(CaptureFormat::kPcm, 0, 16, 1, 16000)).size(), 18u);
}

}  // namespace
}  // namespace lumo::sonvik
