/*
 * Checks the hex, base64 and zlib helpers of Encoding.h against fixed examples, then decodes the
 * encoders' own output and hand-made bad input. Output strings often start with a marker such as
 * "junk" or "previous", because the helpers differ in what they leave there on refusal: toHex
 * keeps the old text for an empty input, while base64Encode clears it.
 */
#include <string>

#include <gtest/gtest.h>

#include "engine/data/Encoding.h"
#include "tests/data/DataTestUtil.h"

using datatest::patternBytes;

namespace {

TEST(Hex, EncodesUpperCaseHighNibbleFirst) {
    std::string out = "previous";
    EXPECT_FALSE(toHex("", &out));
    EXPECT_EQ(out, "previous");
    EXPECT_FALSE(toHex("x", nullptr));
    ASSERT_TRUE(toHex("\x01\xAB", &out));
    EXPECT_EQ(out, "01AB");
    std::string all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
    ASSERT_TRUE(toHex(all, &out));
    ASSERT_EQ(out.size(), 512u);
    EXPECT_EQ(out.substr(0, 8), "00010203");
    // Byte i sits at text position 2*i, so this slice runs from 0x7F into 0x80, where a signed
    // char turns negative and sign extension would spoil the digits.
    EXPECT_EQ(out.substr(2 * 0x7F, 6), "7F8081");
    EXPECT_EQ(out.substr(504), "FCFDFEFF");
}

TEST(Hex, ReadsEightDigits) {
    const struct {
        const char* text;
        uint32_t value;
    } cases[] = {
        {"FF00FF00", 0xFF00FF00u},
        {"ff00ff", 0},
        {"12345678AB", 0x12345678u},
        {"12G45678", 0x12045678u},
        {"deadBEEF", 0xDEADBEEFu},
        {"-1234567", 0x01234567u},
        {"", 0},
        {"00000000", 0},
        {"ffffffff", 0xFFFFFFFFu},
        {"1234567", 0},
        {"99999999", 0x99999999u},
    };
    // Fewer than eight characters give 0, and more are cut after the eighth. A character that is
    // no hex digit counts as a zero nibble in its place, so 0 alone does not tell bad text from
    // "00000000".
    for (const auto& c : cases) EXPECT_EQ(hexToU32(c.text), c.value) << c.text;
}

TEST(Base64, Rfc4648Vectors) {
    const struct {
        const char* plain;
        const char* encoded;
    } cases[] = {{"f", "Zg=="},        {"fo", "Zm8="},        {"foo", "Zm9v"},
                 {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
    for (const auto& c : cases) {
        std::string out = "junk";
        ASSERT_TRUE(base64Encode(c.plain, &out));
        EXPECT_EQ(out, c.encoded);
        ASSERT_TRUE(base64Decode(c.encoded, &out));
        EXPECT_EQ(out, c.plain);
    }
}

TEST(Base64, DecoderCases) {
    const struct {
        std::string in;
        bool ok;
        std::string out;
    } cases[] = {
        {"", false, ""},
        {"Zm9v=Zm9v", true, "foo"},  // everything after the first '=' is ignored
        {"=Zm9v", true, ""},
        {"Zm9v!", false, "foo"},  // a single leftover character gives no byte
        {"Z", true, ""},
        {"Zm9vYg", true, "foob"},  // padding is not required
        {"Zm9vYmE", true, "fooba"},
        {"Zm!v", false, "fo\xEF"},                 // '!' enters its group as 255
        {"Zm9v\nYmFy", false, "foo\xFD\x89\x85"},  // no line breaks; the lone y gives nothing
        {"////", true, "\xFF\xFF\xFF"},
        {"++++", true, "\xFB\xEF\xBE"},
    };
    // Result and output are checked apart, since a failed decode still hands over bytes. In "Zm!v"
    // the six-bit values are 25, 38, 255 and 47, so the third byte is the low two bits of 255
    // followed by 47: 0xC0 | 0x2F = 0xEF. A line break likewise takes a place in its group and
    // shifts the characters after it.
    for (const auto& c : cases) {
        std::string out = "junk";
        EXPECT_EQ(base64Decode(c.in, &out), c.ok) << c.in;
        EXPECT_EQ(out, c.out) << c.in;
    }
    EXPECT_FALSE(base64Decode("Zm9v", nullptr));
}

TEST(Base64, EncoderEdgesAndRoundTrips) {
    std::string out = "junk";
    EXPECT_FALSE(base64Encode("", &out));
    EXPECT_EQ(out, "");
    EXPECT_FALSE(base64Encode("x", nullptr));
    EXPECT_STREQ(base64Alphabet(), "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
    int count = 0;
    for (int c = 0; c < 256; ++c) count += isBase64Char(static_cast<unsigned char>(c)) ? 1 : 0;
    EXPECT_EQ(count, 64);
    EXPECT_FALSE(isBase64Char('='));
    // Each started group of three bytes costs four characters, so 4 bytes give (4 + 2) / 3 * 4 =
    // 8. The lengths cover the three padding cases.
    for (size_t n = 1; n <= 70; ++n) {
        const std::string in = patternBytes(n, static_cast<uint32_t>(n));
        std::string enc, dec;
        ASSERT_TRUE(base64Encode(in, &enc));
        EXPECT_EQ(enc.size(), (n + 2) / 3 * 4);
        ASSERT_TRUE(base64Decode(enc, &dec)) << n;
        EXPECT_EQ(dec, in) << n;
    }
}

TEST(Base64, U32Values) {
    EXPECT_EQ(u32ToBase64(0x01020304u), "AQIDBA==");
    EXPECT_EQ(u32ToBase64(0), "AAAAAA==");
    for (uint32_t v : {0u, 1u, 0x01020304u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0xDEADBEEFu}) {
        EXPECT_EQ(u32ToBase64(v).size(), 8u);
        EXPECT_EQ(base64ToU32(u32ToBase64(v)), v) << v;
    }
    for (uint32_t v = 1; v != 0 && v < 0xF0000000u; v = v * 3 + 7) EXPECT_EQ(base64ToU32(u32ToBase64(v)), v);
    // Exactly four decoded bytes are required. Otherwise 0 comes back, which is also the value of
    // "AAAAAA==", so the result alone does not show a failure.
    EXPECT_EQ(base64ToU32("AQID"), 0u);      // three bytes
    EXPECT_EQ(base64ToU32("AQIDBAU="), 0u);  // five bytes
    EXPECT_EQ(base64ToU32("AQ!DBA=="), 0u);  // not base64
    EXPECT_EQ(base64ToU32(""), 0u);
}

TEST(Compression, RoundTripsAndEmptyStream) {
    std::string out = "junk";
    ASSERT_TRUE(compressString("", &out));
    // 78 9C is the zlib header, 03 00 an empty final deflate block, and 00 00 00 01 the Adler-32
    // checksum of no data. The explicit length is needed because the literal holds zero bytes.
    EXPECT_EQ(out, std::string("\x78\x9C\x03\x00\x00\x00\x00\x01", 8));
    std::string back = "junk";
    ASSERT_TRUE(uncompressString(out, &back));
    EXPECT_EQ(back, "");
    EXPECT_FALSE(compressString("x", nullptr));
    EXPECT_FALSE(uncompressString(out, nullptr));

    const std::string inputs[] = {"a", std::string(100000, 'z'), patternBytes(100000, 1), std::string("\0\0\x01", 3)};
    for (const std::string& in : inputs) {
        std::string packed, unpacked;
        ASSERT_TRUE(compressString(in, &packed));
        ASSERT_TRUE(uncompressString(packed, &unpacked));
        EXPECT_EQ(unpacked, in);
    }
    std::string packed;
    ASSERT_TRUE(compressString(patternBytes(100000, 1), &packed));
    EXPECT_GT(packed.size(), 100000u);  // random bytes do not shrink
    EXPECT_LT(packed.size(), 100100u);
}

TEST(Compression, UncompressRefusesBadStreamsAndTheLimit) {
    std::string atLimit, overLimit;
    ASSERT_TRUE(compressString(std::string(500000, 'q'), &atLimit));
    ASSERT_TRUE(compressString(std::string(500001, 'q'), &overLimit));
    std::string good;
    ASSERT_TRUE(compressString("hello hello hello", &good));
    std::string corrupt = good;
    corrupt[5] = static_cast<char>(corrupt[5] ^ 0x55);
    const struct {
        const char* what;
        std::string in;
    } bad[] = {
        {"empty", ""},        {"over the limit", overLimit}, {"truncated", good.substr(0, good.size() - 3)},
        {"corrupt", corrupt}, {"not zlib", "plain text"},
    };
    // A refused stream leaves the output alone, where base64Decode overwrites it even on failure.
    // The limit counts unpacked bytes: 500000 pass and 500001 do not, though both pack to far
    // less. The truncated stream loses three of its four checksum bytes.
    for (const auto& c : bad) {
        std::string out = "untouched";
        EXPECT_FALSE(uncompressString(c.in, &out)) << c.what;
        EXPECT_EQ(out, "untouched") << c.what;
    }
    std::string out;
    ASSERT_TRUE(uncompressString(atLimit, &out));
    EXPECT_EQ(out, std::string(500000, 'q'));
}

}  // namespace
