#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "recorder/base/ByteBuffer.h"
#include "recorder/base/CCmThread.h"
#include "recorder/base/CMemoryBuffer.h"

namespace scrivo {
namespace {

TEST(ByteBufferTest, HoldsATerminatedCopy) {
    ByteBuffer text("abc", -1);
    ASSERT_EQ(3, text.size());
    EXPECT_STREQ("abc", text.data());
    text.assign(ByteBuffer());  // an empty buffer changes nothing
    EXPECT_STREQ("abc", text.data());
    text.resize(5);
    EXPECT_EQ(5, text.size());
    EXPECT_STREQ("abc", text.data());
    text.resize(2);
    EXPECT_STREQ("ab", text.data());
}

TEST(CMemoryBufferTest, ReadsFromTheFront) {
    CMemoryBuffer queue;
    queue.Write("abcdef", 6);
    char out[8] = {};
    EXPECT_EQ(4, queue.Read(out, 4));
    EXPECT_EQ(std::string("abcd"), std::string(out, 4));
    EXPECT_EQ(2, queue.Read(out, 8));
    EXPECT_EQ(0, queue.Read(out, 8));
}

TEST(CMemoryBufferTest, KeepsOrderAcrossTheRingsEndAndGrowth) {
    CMemoryBuffer queue;
    std::string written, read;
    char out[7000];
    // Writes and reads of odd sizes walk the ring round its end many times; a burst in
    // the middle makes it grow while its content wraps.
    for (int round = 0; round < 400; ++round) {
        const int n = round == 200 ? 9000 : 1000 + round % 7;
        std::string piece(size_t(n), '\0');
        for (int i = 0; i < n; ++i) {
            piece[size_t(i)] = char('a' + (written.size() + size_t(i)) % 26);
        }
        queue.Write(piece.data(), n);
        written += piece;
        const int got = queue.Read(out, 997 + round % 5);
        read.append(out, size_t(got));
    }
    while (const int got = queue.Read(out, sizeof out)) {
        read.append(out, size_t(got));
    }
    EXPECT_EQ(written, read);
    EXPECT_EQ(0, queue.length());
}

TEST(CMemoryBufferTest, SteadyTrafficDoesNotReallocate) {
    CMemoryBuffer queue;
    char block[3200] = {};
    queue.Write(block, sizeof block);
    queue.Write(block, 1600);
    queue.Write(block, 1600);
    EXPECT_EQ(3200, queue.Read(block, sizeof block));
    // The depth stays the same from here on, and so does the block.
    const int capacity = queue.capacity();
    for (int i = 0; i < 1000; ++i) {
        queue.Write(block, 1600);
        queue.Write(block, 1600);
        EXPECT_EQ(3200, queue.Read(block, sizeof block));
    }
    EXPECT_EQ(capacity, queue.capacity());
    queue.Clear();
    EXPECT_EQ(0, queue.capacity());
    EXPECT_EQ(0, queue.Read(block, 1));
}

class CountingThread : public CCmThread {
public:
    ~CountingThread() override { joinThread(); }
    std::atomic<int> runs{0};

protected:
    int run() override {
        ++runs;
        while (!stopRequested()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return 0;
    }
};

TEST(CCmThreadTest, StopWaitsForEachRun) {
    CountingThread thread;
    EXPECT_TRUE(thread.stop(CCmThread::kInfinite)) << "never started";
    ASSERT_TRUE(thread.start());
    EXPECT_TRUE(thread.stop(CCmThread::kInfinite));
    ASSERT_TRUE(thread.start());
    EXPECT_TRUE(thread.stop(CCmThread::kInfinite));
    EXPECT_EQ(2, thread.runs);
}

}  // namespace
}  // namespace scrivo
