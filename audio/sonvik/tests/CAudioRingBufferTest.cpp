// The player's ring: its fill limit, reads and writes across the end of its data.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "audio/sonvik/CAudioRingBuffer.h"

namespace lumo::sonvik {
namespace {

std::vector<uint8_t> counting(int n, int first = 0) {
    std::vector<uint8_t> bytes(static_cast<size_t>(n));
    std::iota(bytes.begin(), bytes.end(), uint8_t(first));
    return bytes;
}

TEST(CAudioRingBuffer, HoldsAtMostCapacityLessOne) {
    struct Case {
        int held;
        int write;
        bool accepted;
    };
    const Case cases[] = {
        {0, 99, true},    // exactly capacity - 1
        {0, 100, false},  // a full ring would read as empty
        {40, 59, true},  {40, 60, false}, {99, 0, true},
    };
    for (const Case& c : cases) {
        CAudioRingBuffer ring(100);
        ASSERT_TRUE(ring.Write(counting(c.held).data(), c.held));
        EXPECT_EQ(ring.Write(counting(c.write).data(), c.write), c.accepted) << c.held << "+" << c.write;
        EXPECT_EQ(ring.Available(), c.held + (c.accepted ? c.write : 0));
    }
}

TEST(CAudioRingBuffer, KeepsOrderAcrossTheEnd) {
    CAudioRingBuffer ring(10);
    std::vector<uint8_t> out(7);
    ASSERT_TRUE(ring.Write(counting(7).data(), 7));
    ASSERT_EQ(ring.Read(out.data(), 7), CAudioRingBuffer::kReadDone);
    // Indexes at 7: the next 7 bytes wrap round.
    ASSERT_TRUE(ring.Write(counting(7, 50).data(), 7));
    EXPECT_EQ(ring.Read(out.data(), 8), CAudioRingBuffer::kReadShort);
    ASSERT_EQ(ring.Read(out.data(), 7), CAudioRingBuffer::kReadDone);
    EXPECT_EQ(out, counting(7, 50));
    EXPECT_EQ(ring.Available(), 0);
}

}  // namespace
}  // namespace lumo::sonvik
