// The WAV file as written: its header fields, a file that would pass 4 GiB, a folder
// that does not exist.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "audio/sonvik/CWaveFileWriter.h"
#include "audio/sonvik/WaveFormat.h"
#include "tests/support/DebugOutputCapture.h"
#include "tests/support/MediaProbe.h"
#include "tests/support/TestFolders.h"

namespace lumo::sonvik {
namespace {

using lumo::audio::CaptureFormat;

uint32_t le32(const std::vector<char>& file, size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, &file[at], 4);
    return v;
}

std::vector<uint8_t> stereo48k() {
    CaptureFormat f;
    f.formatTag = CaptureFormat::kExtensible;
    f.subFormat = CaptureFormat::kIeeeFloat;
    f.channels = 2;
    f.samplesPerSec = 48000;
    f.channelMask = 3;
    CoerceFormat(f);
    return WaveFormatBytes(f);
}

TEST(CWaveFileWriter, HeaderHoldsTheSizesAndFfprobeReadsIt) {
    const std::string path = (lumo::test::TestRoot() / "a.wav").string();
    const std::vector<uint8_t> data(96000, 0x11);
    CWaveFileWriter writer(path, stereo48k(), data.size());
    ASSERT_TRUE(writer.WriteHeader());
    ASSERT_TRUE(writer.WriteData(data.data(), data.size()));
    ASSERT_TRUE(writer.Close());

    std::ifstream in(path, std::ios::binary);
    const std::vector<char> file{std::istreambuf_iterator<char>(in), {}};
    ASSERT_EQ(file.size(), 96068u);
    EXPECT_EQ(std::string(&file[0], 4), "RIFF");
    EXPECT_EQ(le32(file, 4), 96060u);
    EXPECT_EQ(std::string(&file[8], 8), "WAVEfmt ");
    EXPECT_EQ(le32(file, 16), 40u);
    EXPECT_EQ(std::string(&file[60], 4), "data");
    EXPECT_EQ(le32(file, 64), 96000u);

    const lumo::test::MediaInfo info = lumo::test::Probe(path);
    const lumo::test::StreamInfo* audio = info.find("audio");
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->codec, "pcm_s16le");
    EXPECT_EQ(audio->sampleRate, 48000);
    EXPECT_EQ(audio->channels, 2);
}

TEST(CWaveFileWriter, RefusesWhatCannotBeWritten) {
    struct Case {
        const char* name;
        std::string path;
        uint64_t dataLength;
        const char* line;
    };
    const std::string root = lumo::test::TestRoot().string();
    const Case cases[] = {
        {"over 4 GiB", root + "/big.wav", 0xFFFFFFFFull - 40, "超过4GB"},
        {"no such folder", root + "/none/a.wav", 100, "创建音频文件失败"},
    };
    for (const Case& c : cases) {
        lumo::test::DebugOutputCapture debug;
        CWaveFileWriter writer(c.path, stereo48k(), c.dataLength);
        EXPECT_FALSE(writer.WriteHeader()) << c.name;
        EXPECT_FALSE(std::filesystem::exists(c.path)) << c.name;
        EXPECT_TRUE(debug.contains(c.line)) << c.name << ": " << debug.text();
    }
    // The largest data that still fits is accepted.
    CWaveFileWriter largest(root + "/largest.wav", stereo48k(), 0xFFFFFFFFull - 60);
    EXPECT_TRUE(largest.WriteHeader());
}

}  // namespace
}  // namespace lumo::sonvik
