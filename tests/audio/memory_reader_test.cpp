// The music library's reader over a module held in memory.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <vector>

#include "engine/audio/MemoryReader.h"

namespace {

// Drives a reader over bytes in memory through the callback table a music library would call. The
// fixture assigns 20 bytes, 200 to 219, and the tests move a position through them with seek, read
// and get. The end flag is state of its own: a read or get that falls short sets it and a seek
// clears it, wherever the position is.
class MemoryReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Values above 127 expose a byte that comes back with its sign extended: 219 would read as
        // -37.
        for (int i = 0; i < 20; ++i) bytes_.push_back(static_cast<uint8_t>(200 + i));
        ASSERT_TRUE(r_.assign(bytes_.data(), static_cast<int32_t>(bytes_.size())));
    }
    MREADER* m() { return &r_.reader; }
    std::vector<uint8_t> bytes_;
    MemoryReader r_;
};

TEST(MemoryReaderAssign, RefusesNullEmptyAndNegativeSizesAndCopies) {
    MemoryReader r;
    uint8_t b[3] = {1, 2, 3};
    EXPECT_FALSE(r.assign(nullptr, 3));
    EXPECT_FALSE(r.assign(b, 0));
    EXPECT_FALSE(r.assign(b, -1));
    EXPECT_FALSE(r.assign(b, INT32_MIN));
    EXPECT_EQ(r.reader.Tell(&r.reader), -1);  // empty data
    EXPECT_EQ(r.reader.Seek(&r.reader, 0, SEEK_SET), -1);
    ASSERT_TRUE(r.assign(b, 3));
    b[0] = 9;  // the reader holds its own copy
    EXPECT_EQ(r.reader.Get(&r.reader), 1);
    // The callbacks sit first in the object, in the library's order.
    EXPECT_EQ(reinterpret_cast<void*>(&r), reinterpret_cast<void*>(&r.reader));
}

// The target is checked before it is stored: -8 from position 7 gives -1, and INT_MAX from 1
// leaves the 32-bit range, so both fail and the position stays. A target past the end is allowed,
// such as 120 with a size of 20.
TEST_F(MemoryReaderTest, SeekComputesIn64BitsAndAllowsPositionsPastTheEnd) {
    struct Case {
        long offset;
        int whence;
        int start;
        int result;
        int position;  // after the call
    } cases[] = {
        {5, SEEK_SET, 0, 0, 5},
        {-1, SEEK_SET, 7, -1, 7},
        {3, SEEK_CUR, 7, 0, 10},
        {-8, SEEK_CUR, 7, -1, 7},
        {-4, SEEK_END, 0, 0, 16},
        {120, SEEK_SET, 0, 0, 120},  // size + 100
        {0, 7, 3, -1, 3},            // unknown whence
        {INT_MAX, SEEK_SET, 0, 0, INT_MAX},
        {INT_MAX, SEEK_CUR, 1, -1, 1},  // beyond the 32-bit range
        {INT_MAX, SEEK_END, 0, -1, 0},
        {LONG_MAX, SEEK_SET, 2, -1, 2},
        {LONG_MIN, SEEK_END, 2, -1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        r_.position = c.start;
        // Set beforehand so that the check below sees the seek clear it, failed seeks included.
        r_.endFlag = -1;
        EXPECT_EQ(m()->Seek(m(), c.offset, c.whence), c.result);
        EXPECT_EQ(r_.position, c.position);
        EXPECT_EQ(m()->Tell(m()), c.position);
        EXPECT_EQ(r_.endFlag, 0);  // every seek clears the end flag
    }
    EXPECT_EQ(MemoryReader::seek(nullptr, 0, SEEK_SET), -1);
    EXPECT_EQ(MemoryReader::tell(nullptr), -1);
}

TEST_F(MemoryReaderTest, ReadCopiesWholeCountsAndZeroFillsAShortRead) {
    uint8_t out[10];
    EXPECT_EQ(m()->Read(m(), out, 4), 4);
    EXPECT_EQ(out[0], 200);
    EXPECT_EQ(out[3], 203);
    EXPECT_EQ(r_.position, 4);

    // Ten bytes at size - 4: four copied, six zeroed, end flag, result 0.
    ASSERT_EQ(m()->Seek(m(), 16, SEEK_SET), 0);
    // A filler other than zero tells written zeros from untouched bytes.
    std::fill(out, out + 10, 0xEE);
    EXPECT_EQ(m()->Read(m(), out, 10), 0);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 10), (std::vector<uint8_t>{216, 217, 218, 219, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(r_.position, 20);
    EXPECT_EQ(m()->Eof(m()), -1);

    // Beyond the end, after a seek past it.
    ASSERT_EQ(m()->Seek(m(), 50, SEEK_SET), 0);
    // Position 50 lies past the end, yet the flag stays 0 until a read falls short.
    EXPECT_EQ(m()->Eof(m()), 0);
    std::fill(out, out + 10, 0xEE);
    EXPECT_EQ(m()->Read(m(), out, 2), 0);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], 0xEE);
    EXPECT_EQ(m()->Eof(m()), -1);

    EXPECT_EQ(m()->Read(m(), nullptr, 3), 0);
    EXPECT_EQ(m()->Read(m(), out, 0), 0);
    EXPECT_EQ(MemoryReader::read(nullptr, out, 3), 0);
}

TEST_F(MemoryReaderTest, GetReturnsBytesThenMinusOneAtTheEnd) {
    ASSERT_EQ(m()->Seek(m(), 19, SEEK_SET), 0);
    EXPECT_EQ(m()->Get(m()), 219);
    // The last byte has been taken, but the flag waits for the get that finds nothing.
    EXPECT_EQ(m()->Eof(m()), 0);
    EXPECT_EQ(m()->Get(m()), -1);
    EXPECT_EQ(m()->Eof(m()), -1);
    EXPECT_EQ(MemoryReader::get(nullptr), -1);
    EXPECT_EQ(MemoryReader::eof(nullptr), -1);
}

}  // namespace
