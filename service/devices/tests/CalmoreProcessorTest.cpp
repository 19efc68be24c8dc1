// The noise kernel's wrapper against a kernel library that records its calls: how blocks
// become kernel frames, the caller's buffer never overrun, and libraries that are missing
// or are no kernel.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <vector>

#include "service/devices/CalmoreProcessor.h"
#include "tests/support/DebugOutputCapture.h"
#include "tests/support/LogCapture.h"

namespace {

// The stub as the processor loaded it (the same handle, so the same calls).
struct Stub {
    Stub() : handle(::dlopen(CALMORE_STUB, RTLD_NOW)) {
        appends = reinterpret_cast<int (*)()>(::dlsym(handle, "calmore_stub_appends"));
        frames = reinterpret_cast<const int16_t* (*)(int)>(::dlsym(handle, "calmore_stub_frames"));
        frameCount = reinterpret_cast<int (*)(int)>(::dlsym(handle, "calmore_stub_frame_count"));
        reset = reinterpret_cast<void (*)()>(::dlsym(handle, "calmore_stub_reset"));
    }
    ~Stub() { ::dlclose(handle); }
    void* handle;
    int (*appends)();
    const int16_t* (*frames)(int);
    int (*frameCount)(int);
    void (*reset)();
};

// Interleaved stereo: left 1000 + i, right -1000 - i for frame i.
std::vector<int16_t> stereo(int bytes) {
    std::vector<int16_t> samples(size_t(bytes) / 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] = int16_t(i % 2 == 0 ? 1000 + int(i / 2) : -1000 - int(i / 2));
    }
    return samples;
}

TEST(CalmoreProcessor, FeedsTheKernelWholeCallsOfFourChannelFrames) {
    CalmoreProcessor processor(CALMORE_STUB);
    ASSERT_TRUE(processor.usable());
    Stub stub;
    ASSERT_NE(stub.appends, nullptr);
    struct Case {
        int bytes;
        int calls;
        int filledFrames;  // of the last call; the rest are zero
    };
    const Case cases[] = {{1024, 2, 128}, {100, 1, 25}, {1100, 3, 19}};
    for (const Case& c : cases) {
        stub.reset();
        const std::vector<int16_t> in = stereo(c.bytes);
        std::vector<uint8_t> out(12800);
        const int produced = processor.Process(in.data(), c.bytes, out.data(), int(out.size()));
        ASSERT_EQ(stub.appends(), c.calls) << c.bytes;
        for (int call = 0; call < c.calls; ++call) {
            ASSERT_EQ(stub.frameCount(call), 128) << c.bytes;
            const int16_t* f = stub.frames(call);
            const int filled = call + 1 < c.calls ? 128 : c.filledFrames;
            for (int k = 0; k < 128; ++k) {
                const int frame = call * 128 + k;
                const std::vector<int16_t> expected =
                    k < filled ? std::vector<int16_t>{int16_t(-1000 - frame), int16_t(1000 + frame), 0, 0}
                               : std::vector<int16_t>{0, 0, 0, 0};
                ASSERT_EQ(std::vector<int16_t>(f + 4 * k, f + 4 * k + 4), expected)
                    << c.bytes << " call " << call << " frame " << k;
            }
        }
        // The stub hands back the left channel of every frame it got, zeros included.
        EXPECT_EQ(produced, c.calls * 128 * 2) << c.bytes;
    }
}

TEST(CalmoreProcessor, NeverWritesPastTheCallersBuffer) {
    CalmoreProcessor processor(CALMORE_STUB);
    lumo::test::LogCapture log;
    const std::vector<int16_t> in = stereo(1024);
    std::vector<uint8_t> out(300 + 16, 0xAB);
    EXPECT_EQ(processor.Process(in.data(), 1024, out.data(), 300), 300);
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 300, out.end()), std::vector<uint8_t>(16, 0xAB));
    EXPECT_TRUE(log.contains("降噪输出超过缓冲区大小")) << log.text();

    std::vector<uint8_t> mono(6, 0xAB);
    const uint8_t frames[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    EXPECT_EQ(CalmoreProcessor::ExtractMonoSamples(frames, 8, mono.data(), 6), 4);
    EXPECT_EQ(mono, (std::vector<uint8_t>{1, 2, 5, 6, 0xAB, 0xAB}));
    EXPECT_EQ(CalmoreProcessor::ExtractMonoSamples(frames, 12, mono.data(), 4), 4);
    EXPECT_EQ(CalmoreProcessor::ExtractMonoSamples(frames, 0, mono.data(), 6), -1);
    EXPECT_EQ(CalmoreProcessor::ExtractMonoSamples(nullptr, 8, mono.data(), 6), -1);
}

TEST(CalmoreProcessor, WithoutAKernelNothingIsCalled) {
    struct Case {
        const char* name;
        const char* library;
        const char* debugLine;
    };
    const Case cases[] = {
        {"missing", "/nonexistent/libCalmore.so", "加载的dll失败 返回值"},
        {"no kernel inside", NOT_A_KERNEL, ""},
    };
    for (const Case& c : cases) {
        lumo::test::DebugOutputCapture debug;
        lumo::test::LogCapture log;
        CalmoreProcessor processor(c.library);
        EXPECT_FALSE(processor.usable()) << c.name;
        EXPECT_TRUE(log.contains("Qorvane降噪库加载失败,返回码：")) << c.name << ": " << log.text();
        EXPECT_TRUE(debug.contains(c.debugLine)) << c.name;
        const std::vector<int16_t> in = stereo(1024);
        std::vector<uint8_t> out(12800);
        EXPECT_EQ(processor.Process(in.data(), 1024, out.data(), int(out.size())), -1) << c.name;
    }
    CalmoreProcessor processor(CALMORE_STUB);
    std::vector<uint8_t> out(16);
    EXPECT_EQ(processor.Process(nullptr, 8, out.data(), 16), -1);
    const int16_t one[2] = {1, 2};
    EXPECT_EQ(processor.Process(one, 0, out.data(), 16), -1);
}

}  // namespace
