#include "audio/sonvik/WaveFormat.h"

namespace lumo::sonvik {
namespace {

using lumo::audio::CaptureFormat;

void put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, uint16_t(v));
    put16(out, uint16_t(v >> 16));
}

void toPcm16(CaptureFormat& format) {
    format.bitsPerSample = 16;
    format.blockAlign = uint16_t(format.channels * 16 / 8);
    format.avgBytesPerSec = uint32_t(format.blockAlign) * format.samplesPerSec;
}

}  // namespace

bool CoerceFormat(CaptureFormat& format) {
    if (format.formatTag == CaptureFormat::kIeeeFloat) {
        format.formatTag = CaptureFormat::kPcm;
        toPcm16(format);
        return true;
    }
    if (format.formatTag == CaptureFormat::kExtensible && format.subFormat == CaptureFormat::kIeeeFloat) {
        format.subFormat = CaptureFormat::kPcm;
        format.validBitsPerSample = 16;
        toPcm16(format);
        return true;
    }
    return false;
}

std::vector<uint8_t> WaveFormatBytes(const CaptureFormat& format) {
    const bool extensible = format.formatTag == CaptureFormat::kExtensible;
    std::vector<uint8_t> out;
    put16(out, format.formatTag);
    put16(out, format.channels);
    put32(out, format.samplesPerSec);
    put32(out, format.avgBytesPerSec);
    put16(out, format.blockAlign);
    put16(out, format.bitsPerSample);
    put16(out, extensible ? CaptureFormat::kExtensionBytes : 0);
    if (extensible) {
        put16(out, format.validBitsPerSample);
        put32(out, format.channelMask);
        // The sub-format GUID: the format tag in the first field, then the fixed tail
        // that all such GUIDs share.
        put32(out, format.subFormat);
        put16(out, 0x0000);
        put16(out, 0x0010);
        for (const uint8_t b : {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}) {
            out.push_back(b);
        }
    }
    return out;
}

}  // namespace lumo::sonvik
