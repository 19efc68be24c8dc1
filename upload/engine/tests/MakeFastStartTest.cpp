#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/FileContents.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolders.h"
#include "upload/engine/MakeFastStart.h"

namespace {

namespace fs = std::filesystem;

std::string Be32(std::uint64_t v) {
    std::string s(4, '\0');
    for (int i = 3; i >= 0; --i, v >>= 8) {
        s[static_cast<std::size_t>(i)] = static_cast<char>(v & 0xFF);
    }
    return s;
}

std::string Be64(std::uint64_t v) { return Be32(v >> 32) + Be32(v & 0xFFFFFFFF); }

std::string Atom(const std::string& type, const std::string& body) { return Be32(body.size() + 8) + type + body; }

std::string Atom64(const std::string& type, const std::string& body) {
    return Be32(1) + type + Be64(body.size() + 16) + body;
}

std::string Stco(const std::vector<std::uint64_t>& offsets, std::uint64_t shift = 0, std::uint32_t count = 0) {
    std::string body = Be32(0) + Be32(count != 0 ? count : offsets.size());
    for (std::uint64_t o : offsets) {
        body += Be32(o + shift);
    }
    return Atom("stco", body);
}

std::string Co64(const std::vector<std::uint64_t>& offsets, std::uint64_t shift = 0) {
    std::string body = Be32(0) + Be32(offsets.size());
    for (std::uint64_t o : offsets) {
        body += Be64(o + shift);
    }
    return Atom("co64", body);
}

std::string Trak(const std::string& table) {
    return Atom("trak", Atom("tkhd", std::string(84, '\0')) +
                            Atom("mdia", Atom("minf", Atom("stbl", Atom("stsd", std::string(8, '\0')) + table))));
}

std::string Moov(const std::string& children) { return Atom("moov", Atom("mvhd", std::string(100, '\0')) + children); }

const std::string kFtyp = Atom("ftyp", "isom" + Be32(512) + "isomiso2avc1mp41");

std::string ReadAll(const fs::path& path) { return platform::ReadFileContents(path).value_or(""); }

void WriteAll(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// The types of the file's top-level atoms, in order.
std::vector<std::string> TopLevel(const std::string& bytes) {
    std::vector<std::string> types;
    std::uint64_t pos = 0;
    while (bytes.size() - pos >= 8) {
        auto byte = [&](std::uint64_t i) { return static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[i])); };
        std::uint64_t size = (byte(pos) << 24) | (byte(pos + 1) << 16) | (byte(pos + 2) << 8) | byte(pos + 3);
        if (size == 1) {
            size = 0;
            for (int i = 0; i < 8; ++i) {
                size = (size << 8) | byte(pos + 8 + static_cast<std::uint64_t>(i));
            }
        }
        types.push_back(bytes.substr(pos + 4, 4));
        if (size < 8) {
            break;
        }
        pos += size;
    }
    return types;
}

struct Outcome {
    int result;
    std::string out;
    std::string err;
};

Outcome FastStart(const fs::path& in, const fs::path& out) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int result = MakeFastStart(in.string(), out.string());
    return {result, testing::internal::GetCapturedStdout(), testing::internal::GetCapturedStderr()};
}

// Nothing but the input is left in the folder.
void ExpectOnlyInput(const fs::path& dir, const fs::path& in, const std::string& bytes) {
    EXPECT_EQ(ReadAll(in), bytes);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{in.filename().string()});
}

TEST(MakeFastStart, SyntheticFiles) {
    const std::string mdat = Atom("mdat", std::string(3000, 'm'));
    const std::vector<std::uint64_t> video = {kFtyp.size() + 8, kFtyp.size() + 1000};
    const std::vector<std::uint64_t> audio = {kFtyp.size() + 2000};
    // The letters "stco" and "co64" inside other atoms are no tables.
    const std::string decoy = Atom("udta", Atom("name", "stco" + Be32(0) + Be32(1) + Be32(7) + "co64"));
    auto moovOf = [&](std::uint64_t shift) {
        return Moov(Trak(Stco(video, shift)) + Trak(Co64(audio, shift)) + decoy);
    };
    const std::uint64_t moovSize = moovOf(0).size();

    struct Case {
        const char* name;
        std::string input;
        int result;
        std::vector<std::string> messages;  // on standard output, in order
        std::string output;                 // expected output; empty: none and the input untouched
    };
    const std::string mdat64 = Atom64("mdat", std::string(3000, 'w'));
    const std::string noFtypMoov = Moov(Trak(Stco({0, 100})));
    const Case cases[] = {
        {"ftyp, mdat, moov with stco, co64 and decoys",
         kFtyp + mdat + moovOf(0),
         0,
         {" patching stco atom...", " patching co64 atom...", " writing ftyp atom...", " writing moov atom...",
          " copying rest of file..."},
         kFtyp + moovOf(moovSize) + mdat},
        {"64-bit mdat",
         kFtyp + mdat64 + Moov(Trak(Stco({40}))),
         0,
         {" patching stco atom..."},
         kFtyp + Moov(Trak(Stco({40}, Moov(Trak(Stco({40}))).size()))) + mdat64},
        {"no ftyp",
         mdat + noFtypMoov,
         0,
         {" writing moov atom..."},
         Moov(Trak(Stco({0, 100}, noFtypMoov.size()))) + mdat},
        {"moov not last", kFtyp + moovOf(0) + mdat, 1, {"last atom in file was not a moov atom"}, ""},
        {"compressed moov",
         kFtyp + mdat + Atom("moov", Atom("cmov", std::string(20, 'c'))),
         1,
         {"this utility does not support compressed moov atoms yet"},
         ""},
        {"non-QuickTime atom",
         kFtyp + Atom("abcd", "x") + mdat + moovOf(0),
         1,
         {"encountered non-QT top-level atom (is this a QuickTime file?)", "last atom in file was not a moov atom"},
         ""},
        {"count past the table",
         kFtyp + mdat + Moov(Trak(Stco({1, 2}, 0, 1000))),
         1,
         {" patching stco atom...", " bad atom size/element count"},
         ""},
        {"child larger than its parent",
         kFtyp + mdat + Atom("moov", Be32(500) + "trak" + std::string(8, '\0')),
         1,
         {" bad atom size"},
         ""},
        {"stco that would overflow",
         kFtyp + mdat + Moov(Trak(Stco({0xFFFFFFF0ull}))),
         1,
         {" patching stco atom...", " stco offset would overflow 32 bits after moving the moov atom"},
         ""},
        {"co64 pointing past the media data",
         kFtyp + mdat + Moov(Trak(Co64({0xFFFFFFF0ull}))),
         1,
         {" patching co64 atom...", " samples of track 1 do not match the input"},
         ""},
        {"atom before ftyp",
         Atom("free", "pad!") + kFtyp + mdat + moovOf(0),
         1,
         {"ftyp atom is not the first atom in file"},
         ""},
        {"track whose table is not in a sample table",
         kFtyp + mdat + Moov(Atom("trak", Atom("mdia", Atom("minf", Atom("stbX", Stco(video)))))),
         1,
         {" track 1 has 0 chunk offset tables"},
         ""},
        {"table beside the tracks",
         kFtyp + mdat + Moov(Trak(Stco(video)) + Atom("udta", Stco(audio))),
         1,
         {" chunk offset table outside the sample tables of a track"},
         ""},
        {"two tables in one track",
         kFtyp + mdat + Moov(Trak(Stco(video) + Co64(audio))),
         1,
         {" track 1 has 2 chunk offset tables"},
         ""},
        {"moov cut short", kFtyp + mdat + Be32(5000) + "moov" + std::string(40, '\0'), 1, {" bad atom size"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = lumo::test::TestRoot() / "lesson";
        fs::remove_all(dir);
        fs::create_directories(dir);
        const fs::path in = dir / "video_.mp4";
        const fs::path out = dir / "video.mp4";
        WriteAll(in, c.input);
        const Outcome run = FastStart(in, out);
        EXPECT_EQ(run.result, c.result) << run.out;
        std::size_t from = 0;
        for (const std::string& message : c.messages) {
            const std::size_t at = run.out.find(message + "\n", from);
            EXPECT_NE(at, std::string::npos) << message << " in:\n" << run.out;
            from = at == std::string::npos ? from : at;
        }
        if (c.output.empty()) {
            ExpectOnlyInput(dir, in, c.input);
        } else {
            EXPECT_FALSE(fs::exists(in));
            EXPECT_EQ(ReadAll(out), c.output);
        }
    }
}

// The media data goes to the disk in blocks while the next one is copied: every byte
// lands in its place, the last and short block too.
TEST(MakeFastStart, MediaDataOfSeveralCopyBlocksArrivesWhole) {
    std::string media((64u << 20) + 4099, '\0');
    for (std::size_t i = 0; i < media.size(); ++i) {
        media[i] = static_cast<char>(i * 131 % 251);
    }
    const std::string mdat = Atom("mdat", media);
    const std::vector<std::uint64_t> chunks = {kFtyp.size() + 8, kFtyp.size() + 8 + (40u << 20)};
    const std::string moov = Moov(Trak(Stco(chunks)));
    const fs::path in = lumo::test::TestRoot() / "video_.mp4";
    const fs::path out = lumo::test::TestRoot() / "video.mp4";
    WriteAll(in, kFtyp + mdat + moov);
    const Outcome run = FastStart(in, out);
    ASSERT_EQ(run.result, 0) << run.out << run.err;
    EXPECT_FALSE(fs::exists(in));
    EXPECT_TRUE(ReadAll(out) == kFtyp + Moov(Trak(Stco(chunks, moov.size()))) + mdat) << "the output differs";
}

TEST(MakeFastStart, RefusesBadPaths) {
    const fs::path in = lumo::test::TestRoot() / "video_.mp4";
    Outcome run = FastStart(in, in);
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.err, "input and output files need to be different\n");

    run = FastStart(in, lumo::test::TestRoot() / "video.mp4");
    EXPECT_EQ(run.result, 1);
    EXPECT_NE(run.err.find(in.string() + ": No such file or directory"), std::string::npos) << run.err;

    // An output folder that does not exist: the input stays.
    WriteAll(in, kFtyp + Atom("mdat", "x") + Moov(Trak(Stco({16}))));
    run = FastStart(in, lumo::test::TestRoot() / "none" / "video.mp4");
    EXPECT_EQ(run.result, 1);
    EXPECT_TRUE(fs::exists(in));
}

int RunProgram(const std::vector<std::string>& argv, const fs::path& stdoutFile = {}) {
    lumo::test::ChildProcess::Options options;
    options.stdoutFile = stdoutFile.string();
    lumo::test::ChildProcess child(argv, options);
    return child.wait(120000).value_or(-1);
}

// The frames of every stream of the file, as FFmpeg decodes them.
std::string DecodedFrames(const fs::path& file) {
    const fs::path out = file.string() + ".framemd5";
    EXPECT_EQ(RunProgram({"/usr/bin/ffmpeg", "-v", "error", "-i", file.string(), "-map", "0", "-f", "framemd5", "-y",
                          out.string()}),
              0);
    return ReadAll(out);
}

// A 3 s recording as the recorder leaves it: H.264 and AAC, moov at the end.
void Record(const fs::path& file) {
    ASSERT_EQ(RunProgram({"/usr/bin/ffmpeg",
                          "-v",
                          "error",
                          "-f",
                          "lavfi",
                          "-i",
                          "testsrc=size=320x240:rate=25",
                          "-f",
                          "lavfi",
                          "-i",
                          "sine=frequency=440:sample_rate=48000",
                          "-t",
                          "3",
                          "-c:v",
                          "libx264",
                          "-preset",
                          "ultrafast",
                          "-pix_fmt",
                          "yuv420p",
                          "-c:a",
                          "aac",
                          "-y",
                          file.string()}),
              0);
    ASSERT_EQ(TopLevel(ReadAll(file)).back(), "moov");
}

TEST(MakeFastStart, RecordedVideoMatchesFfmpegFastStart) {
    const fs::path dir = lumo::test::TestRoot();
    const fs::path in = dir / "video_.mp4";
    Record(in);
    const fs::path reference = dir / "reference.mp4";
    ASSERT_EQ(RunProgram({"/usr/bin/ffmpeg", "-v", "error", "-i", in.string(), "-map", "0", "-c", "copy", "-movflags",
                          "+faststart", "-y", reference.string()}),
              0);

    const fs::path out = dir / "video.mp4";
    const Outcome run = FastStart(in, out);
    ASSERT_EQ(run.result, 0) << run.out << run.err;
    EXPECT_FALSE(fs::exists(in));
    const std::vector<std::string> order = TopLevel(ReadAll(out));
    ASSERT_GE(order.size(), 3u);
    EXPECT_EQ(order[0], "ftyp");
    EXPECT_EQ(order[1], "moov");
    EXPECT_NE(std::find(order.begin() + 2, order.end(), "mdat"), order.end());
    const std::string frames = DecodedFrames(out);
    EXPECT_GT(frames.size(), 1000u);
    EXPECT_EQ(frames, DecodedFrames(reference));
}

// Recordings damaged so that a player still finds every table, while a
// fast-start that followed only trak/mdia/minf/stbl, or that dropped what
// stands before ftyp, would write an output whose offsets miss the samples:
// each is refused and the input stays whole.
TEST(MakeFastStart, DamagedRecordingsKeepTheirInput) {
    const fs::path dir = lumo::test::TestRoot();
    const fs::path recorded = dir / "recorded.mp4";
    Record(recorded);
    const std::string bytes = ReadAll(recorded);

    auto renamed = [&bytes](const std::string& from, const std::string& to) {
        std::string damaged = bytes;
        const std::size_t at = damaged.find(from, damaged.size() / 2);  // in the moov atom at the end
        EXPECT_NE(at, std::string::npos) << from;
        damaged.replace(at, 4, to);
        return damaged;
    };
    struct Case {
        const char* name;
        std::string input;
        std::string message;
    };
    const Case cases[] = {
        {"first track's minf renamed udta", renamed("minf", "udta"), " track 1 has 0 chunk offset tables"},
        {"first track's stbl renamed edts", renamed("stbl", "edts"), " track 1 has 0 chunk offset tables"},
        {"free atom before ftyp", Atom("free", "") + bytes, "ftyp atom is not the first atom in file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path lesson = dir / "lesson";
        fs::remove_all(lesson);
        fs::create_directories(lesson);
        const fs::path in = lesson / "video_.mp4";
        WriteAll(in, c.input);
        std::string reason;
        testing::internal::CaptureStdout();
        EXPECT_EQ(MakeFastStart(in.string(), (lesson / "video.mp4").string(), &reason), 1);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(c.message + "\n"), std::string::npos) << out;
        EXPECT_EQ(reason, c.message.front() == ' ' ? c.message.substr(1) : c.message);
        ExpectOnlyInput(lesson, in, c.input);
    }
}

}  // namespace
