/*
 * Builds small PSF images in memory, writes them to a temporary file and checks what SfoReader
 * reports after loading them. le32 and psf assemble the bytes, and psf takes the count apart from
 * the entries so that a header can disagree with its table. The fixture's load writes and loads in
 * one step; next, seek and rewind then move the reader's cursor, and the value accessors describe
 * the entry under it.
 */
#include <string>

#include <gtest/gtest.h>

#include "engine/data/SfoReader.h"
#include "tests/data/DataTestUtil.h"

namespace {

// Least significant byte first on any host: 0x01020304 becomes 04 03 02 01.
std::string le32(uint32_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
}

struct Entry {
    uint8_t formatHigh;
    uint32_t length;
    uint32_t offset;  // within the data table
};

// Header, entry table, then the data table.
std::string psf(const std::vector<Entry>& entries, const std::string& data, uint32_t count) {
    // The header is five 4-byte fields and each entry takes 16 bytes, so two entries put the data
    // at 52. A false count does not move it.
    const uint32_t dataOffset = 20 + 16 * static_cast<uint32_t>(entries.size());
    // The explicit length 4 keeps the leading zero byte, which would otherwise end the literal at
    // once.
    std::string s = std::string("\0PSF", 4) + le32(0x0101) + le32(0) + le32(dataOffset) + le32(count);
    for (const Entry& e : entries) {
        s += std::string{'\0', '\0', '\x04', static_cast<char>(e.formatHigh)};
        s += le32(e.length) + le32(e.length) + le32(e.offset);
    }
    return s + data;
}

class SfoReaderTest : public ::testing::Test {
protected:
    datatest::TempDir dir;
    std::string path = dir / "PARAM.SFO";
    bool load(const std::string& bytes) {
        datatest::writeFile(path, bytes);
        return reader.load(path.c_str());
    }
    SfoReader reader;
};

TEST_F(SfoReaderTest, WalkSeekAndValueKinds) {
    // The values start at offsets 0, 6, 10 and 14, matching the entries below. Their formatHigh
    // bytes 2, 4, 0 and 7 must give kinds 0, 1, 2 and 3.
    const std::string data = std::string("TITLE\0", 6) + le32(0x01020304) + "RAW!" + "?";
    ASSERT_TRUE(load(psf({{2, 6, 0}, {4, 4, 6}, {0, 4, 10}, {7, 1, 14}}, data, 4)));
    EXPECT_EQ(reader.count(), 4);
    // Before the first next the accessors report entry 0.
    EXPECT_EQ(reader.valueType(), 0);
    const struct {
        int kind;
        std::string bytes;
    } expected[] = {{0, std::string("TITLE\0", 6)}, {1, le32(0x01020304)}, {2, "RAW!"}, {3, "?"}};
    for (const auto& e : expected) {
        ASSERT_TRUE(reader.next());
        EXPECT_EQ(reader.valueType(), e.kind);
        ASSERT_NE(reader.value(), nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(reader.value()), reader.valueLength()), e.bytes);
    }
    EXPECT_FALSE(reader.next());
    EXPECT_EQ(reader.valueType(), 3);  // still on the last entry
    EXPECT_EQ(reader.valueLength(), 1u);
    reader.rewind();
    // After a rewind the first next lands on entry 0, not on entry 1.
    ASSERT_TRUE(reader.next());
    EXPECT_EQ(reader.valueType(), 0);
    EXPECT_FALSE(reader.seek(4));
    EXPECT_EQ(reader.valueType(), 0);  // unchanged
    ASSERT_TRUE(reader.seek(2));
    EXPECT_EQ(reader.valueType(), 2);
    ASSERT_TRUE(reader.next());
    EXPECT_EQ(reader.valueType(), 3);
}

TEST_F(SfoReaderTest, EmptyTableLoads) {
    ASSERT_TRUE(load(psf({}, "", 0)));
    EXPECT_EQ(reader.count(), 0);
    EXPECT_FALSE(reader.next());
    EXPECT_EQ(reader.valueType(), 3);
    EXPECT_EQ(reader.value(), nullptr);
    EXPECT_EQ(reader.valueLength(), 0u);
    EXPECT_FALSE(reader.seek(0));
}

TEST_F(SfoReaderTest, RefusedFilesLeaveTheReaderEmpty) {
    const std::string good = psf({{2, 2, 0}}, "A", 1);
    // Two entries would need 20 + 32 = 52 bytes, but this file has 37. A count of 0x10000000 times
    // 16 is 2^32, which is 0 in 32 bits and would pass a narrow size check.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"no leading zero", "PSF" + good.substr(4)},
        {"short", good.substr(0, 19)},
        {"count past the end", psf({{2, 2, 0}}, "A", 2)},
        {"huge count", psf({{2, 2, 0}}, "A", 0xFFFFFFFFu)},
        {"count wrapping 32 bits", psf({{2, 2, 0}}, "A", 0x10000000u)},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Loading a good file first shows that a refused load also clears what was there before.
        ASSERT_TRUE(load(good));
        EXPECT_FALSE(load(c.bytes));
        EXPECT_EQ(reader.count(), 0);
        EXPECT_FALSE(reader.next());
        EXPECT_EQ(reader.value(), nullptr);
    }
    EXPECT_FALSE(reader.load((dir / "missing").c_str()));
    EXPECT_FALSE(reader.load(dir.path().c_str()));
    EXPECT_FALSE(reader.load(nullptr));
    // A load after a failure works normally.
    ASSERT_TRUE(load(good));
    EXPECT_EQ(reader.count(), 1);
}

// A value that does not lie inside the file is never handed out.
TEST_F(SfoReaderTest, ValuesOutsideTheFileAreWithheld) {
    // Entry 0 ends exactly at the last byte and entry 1 one byte past it. In the last two, offset
    // plus length wraps to 0 in 32 bits.
    ASSERT_TRUE(load(psf({{2, 4, 0}, {2, 5, 0}, {2, 1, 0xFFFFFFFFu}, {2, 0xFFFFFFFFu, 1}}, "ABCD", 4)));
    ASSERT_TRUE(reader.seek(0));
    EXPECT_NE(reader.value(), nullptr);
    EXPECT_EQ(reader.valueLength(), 4u);
    for (unsigned i = 1; i < 4; ++i) {
        ASSERT_TRUE(reader.seek(i));
        EXPECT_EQ(reader.value(), nullptr) << i;
        EXPECT_EQ(reader.valueLength(), 0u) << i;
        // The kind comes from the format alone, so it is reported even when the value is withheld.
        EXPECT_EQ(reader.valueType(), 0) << i;
    }
}

}  // namespace
