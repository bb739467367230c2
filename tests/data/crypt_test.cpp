/*
 * Checks password-based string encryption against fixed vectors, against a block built by hand
 * from the MD5 and AES functions, and by round trips. An encrypted string is a four-byte
 * little-endian plain length followed by whole 16-byte blocks, so the length field alone tells
 * real trailing zeros from padding. The tests go from matching known bytes to lengths, then to how
 * the key is made, and finally to refused and unusual inputs. Each test builds its own strings, so
 * they can run in any order.
 */
#include "engine/data/CryptString.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/data/Aes.h"
#include "engine/data/Md5.h"

namespace {

// Turns each pair of hex digits into one byte, so "0300" gives the bytes 3 and 0. An odd last
// digit is dropped, and std::stoul throws if a pair does not start with a hex digit.
std::string unhex(const std::string& s) {
    std::string out;
    for (size_t i = 0; i + 1 < s.size(); i += 2) out += char(std::stoul(s.substr(i, 2), nullptr, 16));
    return out;
}

struct Golden {
    std::string password;
    std::string plain;
    // The first eight digits are the length field, and each block after it takes 32 more.
    const char* encrypted;  // hex
};

// Made with `openssl enc -aes-256-ecb -nopad -K <hex of the 32 md5 hex characters>`
// over the zero-padded plain text, the little-endian length put in front by hand.
const Golden kGolden[] = {
    {"password", "abc", "03f30957348686d952967a6b8c02f48fd5469416"},
    {"password", "x", "01af1f7dc75bf059e8d4b0e3252df79f724ae86b"},
    {"s3cret key", "fifteen bytes!!", "0f00000015ab4dc5045a5b544723840bc8b5ef26"},
    {"s3cret key", "sixteen bytes!!!", "100000007708273a3c4c8472c3cfa893b8217a18"},
    {"s3cret key", "seventeen bytes!!", "110000001eb42b978d71a93433f08065e17c5fab97d5f2811aee4edd2ddafb338153ba11"},
    {"p\xc3\xa4ssw\xc3\xb6rd", std::string("\0a\0b\0\0\0c\0\0", 10), "0a000000a72a6ac13aabadd2c3c0cf446f09496e"},
    {"p\xc3\xa4ssw\xc3\xb6rd", unhex("0001020300000000000000000000000000000000ff00"),
     "1600000032eaee4d9de5473b2d0db73f6e20c7155a5ff7f5d74fd21b8298fedf4e629118"},
};

TEST(CryptString, GoldenVectorsBothWays) {
    for (const Golden& g : kGolden) {
        SCOPED_TRACE(g.plain.size());
        const std::string expected = unhex(g.encrypted);
        std::string enc, dec;
        ASSERT_TRUE(encryptString(g.plain, g.password, &enc));
        EXPECT_EQ(enc, expected);
        // Rounds up to whole blocks after the length field: 17 bytes give (17 + 15) / 16 * 16 =
        // 32, plus 4 makes 36, while exactly 16 bytes get no extra block.
        EXPECT_EQ(enc.size(), 4 + (g.plain.size() + 15) / 16 * 16);
        ASSERT_TRUE(decryptString(enc, g.password, &dec));
        EXPECT_EQ(dec, g.plain);
        // cryptString with the direction byte is the same call.
        std::string viaCrypt;
        ASSERT_TRUE(cryptString(g.plain, g.password, &viaCrypt, 1));
        EXPECT_EQ(viaCrypt, expected);
    }
}

TEST(CryptString, OutputLengthsAndRoundTripWithTrailingZeros) {
    struct Row {
        size_t plain, encrypted;
    } rows[] = {{1, 20}, {15, 20}, {16, 20}, {17, 36}, {32, 36}, {33, 52}};
    for (const Row& r : rows) {
        std::string plain(r.plain, 'k');
        plain.back() = '\0';  // zero bytes at the end survive the trip
        std::string enc, dec;
        ASSERT_TRUE(encryptString(plain, "pw", &enc));
        EXPECT_EQ(enc.size(), r.encrypted);
        // One char can hold the low byte because the lengths here stay below 128; the other three
        // bytes of the field are then zero.
        EXPECT_EQ(enc.substr(0, 4), std::string({char(r.plain), 0, 0, 0}));
        ASSERT_TRUE(decryptString(enc, "pw", &dec));
        EXPECT_EQ(dec, plain);
    }
}

TEST(CryptString, KeyIsTheUpperCaseMd5HexOfThePassword) {
    std::string key;
    ASSERT_TRUE(md5Hex("password", &key, 0));
    EXPECT_EQ(key, "5F4DCC3B5AA765D61D8327DEB882CF99");
    AesContext ctx;
    // The 32 hex characters themselves are the 256-bit key (32 * 8), not the 16 digest bytes they
    // spell, so the letter case of the hex changes the result.
    aesSetKey(&ctx, reinterpret_cast<const uint8_t*>(key.data()), 256);
    // The elements not listed are zero, which is the same padding encryptString gives "abc".
    uint8_t block[16] = {'a', 'b', 'c'}, enc[16];
    aesEncryptBlock(&ctx, block, enc);
    std::string out;
    ASSERT_TRUE(encryptString("abc", "password", &out));
    EXPECT_EQ(out.substr(4), std::string(reinterpret_cast<char*>(enc), 16));
}

TEST(CryptString, WrongPasswordGivesRightLengthGarbage) {
    const std::string plain = "a secret message of some length";
    std::string enc, dec;
    ASSERT_TRUE(encryptString(plain, "right", &enc));
    for (const char* wrong : {"wrong", "Right", "right "}) {
        // Success means only that the lengths fit. The stated length does not depend on the
        // password, so the size is right and only the content differs.
        ASSERT_TRUE(decryptString(enc, wrong, &dec));
        EXPECT_EQ(dec.size(), plain.size());
        EXPECT_NE(dec, plain);
    }
}

TEST(CryptString, RefusedInputs) {
    const std::string oneBlock(16, '\x5a');
    struct Row {
        const char* what;
        std::string data;
        std::string password;
        uint8_t direction;
        bool outKept;  // false: out comes back empty
    } rows[] = {
        {"empty password", "abc", "", 1, true},
        {"empty data", "", "pw", 1, true},
        {"length field only", std::string("\x01\0\0\0", 4), "pw", 0, true},
        {"shorter than the field", std::string("\x01\0", 2), "pw", 0, true},
        {"stated 17, one block", std::string("\x11\0\0\0", 4) + oneBlock, "pw", 0, false},
        {"stated 2^32-1, one block", std::string("\xff\xff\xff\xff", 4) + oneBlock, "pw", 0, false},
        {"partial last block", std::string("\x01\0\0\0", 4) + oneBlock + "abc", "pw", 0, false},
        {"partial only block", std::string("\x01\0\0\0", 4) + "abcdefgh", "pw", 0, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        std::string out = "untouched";
        EXPECT_FALSE(cryptString(r.data, r.password, &out, r.direction));
        // Missing data or password, and data with nothing after the length field, are refused
        // before out is touched. A stated length beyond the blocks, or a block that is not whole,
        // leaves out empty.
        EXPECT_EQ(out, r.outKept ? "untouched" : "");
        EXPECT_FALSE(cryptString(r.data, r.password, nullptr, r.direction));
    }
}

TEST(CryptString, StatedLengthsUpToTheBlocksDecrypt) {
    const std::string block(16, '\x33');
    std::string out = "old";
    // A stated length of 0 is a success with an empty result, so callers must look at the return
    // value and not at whether out is empty.
    ASSERT_TRUE(decryptString(std::string("\0\0\0\0", 4) + block, "pw", &out));
    EXPECT_EQ(out, "");
    ASSERT_TRUE(decryptString(std::string("\x10\0\0\0", 4) + block, "pw", &out));
    EXPECT_EQ(out.size(), 16u);
    // More blocks than the length needs are accepted: 3 bytes would fit in one block, yet two are
    // given and the result is cut to 3.
    ASSERT_TRUE(decryptString(std::string("\x03\0\0\0", 4) + block + block, "pw", &out));
    EXPECT_EQ(out.size(), 3u);
}

TEST(CryptString, CallerStringsStayAsTheyWereAndOutMayAliasThem) {
    std::string data = "plain text here", password = "pw", enc;
    ASSERT_TRUE(encryptString(data, password, &enc));
    EXPECT_EQ(data, "plain text here");
    EXPECT_EQ(password, "pw");
    std::string inPlace = enc;
    // Input and output are the same string here, so the input must not be cleared or overwritten
    // before it has been used.
    ASSERT_TRUE(decryptString(inPlace, password, &inPlace));
    EXPECT_EQ(inPlace, data);
}

}  // namespace
