/*
 * Checks AES against published vectors, against round trips and against arithmetic redone here.
 * hex() turns the vectors into bytes, and keyed() expands a key into the AesContext that the block
 * and CBC calls work with. The CBC calls also change the IV buffer they are given, so it is loaded
 * from kCbcIv again before each new chain. gmul() and referenceInvMixColumns() recompute what the
 * lookup tables hold. The key-inverse tables are shared by the whole process and filled by setting
 * keys, so their test needs a process of its own.
 */
#include "engine/data/Aes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<uint8_t> hex(const std::string& s) {
    std::vector<uint8_t> out;
    // Two digits make one byte, and an odd last digit is dropped: "abc" gives only 0xab. Writing
    // the test as i + 1 < size also keeps an empty string from underflowing.
    for (size_t i = 0; i + 1 < s.size(); i += 2) out.push_back(uint8_t(std::stoul(s.substr(i, 2), nullptr, 16)));
    return out;
}

std::string toHexLower(const uint8_t* p, size_t n) {
    static const char d[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += d[p[i] >> 4];
        s += d[p[i] & 15];
    }
    return s;
}

AesContext keyed(const std::vector<uint8_t>& key) {
    AesContext ctx;
    // The key length is passed in bits: 16 bytes become 128.
    aesSetKey(&ctx, key.data(), int32_t(key.size() * 8));
    return ctx;
}

struct BlockVector {
    const char* name;
    const char* key;
    const char* plain;
    const char* cipher;
};

// FIPS-197 appendix B and C.1 to C.3.
const BlockVector kBlockVectors[] = {
    {"B", "2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734", "3925841d02dc09fbdc118597196a0b32"},
    {"C.1", "000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a"},
    {"C.2", "000102030405060708090a0b0c0d0e0f1011121314151617", "00112233445566778899aabbccddeeff",
     "dda97ca4864cdfe06eaf70a0ec0d7191"},
    {"C.3", "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "00112233445566778899aabbccddeeff",
     "8ea2b7ca516745bfeafc49904b496089"},
};

TEST(Aes, StandardBlocksEncryptAndDecrypt) {
    for (const BlockVector& v : kBlockVectors) {
        SCOPED_TRACE(v.name);
        AesContext ctx = keyed(hex(v.key));
        std::vector<uint8_t> p = hex(v.plain), c(16);
        aesEncryptBlock(&ctx, p.data(), c.data());
        EXPECT_EQ(toHexLower(c.data(), 16), v.cipher);
        std::vector<uint8_t> back(16);
        aesDecryptBlock(&ctx, c.data(), back.data());
        EXPECT_EQ(back, p);
        // Same buffer for input and output.
        std::vector<uint8_t> inPlace = p;
        // The cipher has to read the whole block before it writes any of it, or this would differ
        // from c.
        aesEncryptBlock(&ctx, inPlace.data(), inPlace.data());
        EXPECT_EQ(inPlace, c);
        aesDecryptBlock(&ctx, inPlace.data(), inPlace.data());
        EXPECT_EQ(inPlace, p);
    }
}

TEST(Aes, KeyExpansionMatchesTheStandardSchedules) {
    // FIPS-197 appendix A: rounds, and the first expanded and the last word.
    struct Row {
        const char* key;
        int32_t rounds;
        // Equals the number of 32-bit words in the key (4, 6 or 8), because those come first in
        // the schedule and the next one is the first computed word.
        int first;
        uint32_t firstWord, lastWord;
    } rows[] = {
        {"2b7e151628aed2a6abf7158809cf4f3c", 10, 4, 0xa0fafe17, 0xb6630ca6},
        {"8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b", 12, 6, 0xfe0c91f7, 0x01002202},
        {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4", 14, 8, 0x9ba35411, 0x706c631e},
    };
    for (const Row& r : rows) {
        AesContext ctx = keyed(hex(r.key));
        ASSERT_EQ(ctx.rounds, r.rounds);
        // One round key of four words per round plus the initial one: 10 rounds give 44 words, the
        // last at index 43. With 14 rounds it is 59, and the rest of the 64 words must be zero.
        const int last = 4 * (r.rounds + 1) - 1;
        EXPECT_EQ(ctx.encryptKeys[r.first], r.firstWord);
        EXPECT_EQ(ctx.encryptKeys[last], r.lastWord);
        for (int i = last + 1; i < 64; ++i) EXPECT_EQ(ctx.encryptKeys[i], 0u);
        // The decryption schedule starts with the last round key and ends with round 0.
        for (int j = 0; j < 4; ++j) {
            // For 10 rounds, decryptKeys[0] is encryptKeys[40] and decryptKeys[40] is
            // encryptKeys[0].
            EXPECT_EQ(ctx.decryptKeys[j], ctx.encryptKeys[4 * r.rounds + j]);
            EXPECT_EQ(ctx.decryptKeys[4 * r.rounds + j], ctx.encryptKeys[j]);
        }
        // A second context with the same key gets the same schedules.
        AesContext again = keyed(hex(r.key));
        // The byte comparison takes in the unused tail words as well, so it relies on their being
        // zeroed.
        EXPECT_EQ(0, std::memcmp(&again, &ctx, sizeof ctx));
    }
}

TEST(Aes, UnsupportedKeySizesLeaveZeroSchedules) {
    // 64 bytes is enough for the largest size tried, 512 bits.
    const std::vector<uint8_t> key(64, 0x5a);
    for (int32_t bits : {64, 0, -128, 127, 160, 512}) {
        AesContext ctx;
        // Filled with 0xEE first, so the zeros found below must have been written by aesSetKey.
        std::memset(&ctx, 0xEE, sizeof ctx);
        aesSetKey(&ctx, key.data(), bits);
        // Zero rounds is the mark of a refused key size that a caller can check.
        EXPECT_EQ(ctx.rounds, 0) << bits;
        for (int i = 0; i < 64; ++i) {
            EXPECT_EQ(ctx.encryptKeys[i], 0u);
            EXPECT_EQ(ctx.decryptKeys[i], 0u);
        }
    }
    aesSetKey(nullptr, key.data(), 128);  // ignored
}

TEST(Aes, DecryptionInvertsEncryptionForEveryKeySize) {
    std::srand(7);
    for (int bits : {128, 192, 256}) {
        std::vector<uint8_t> key(size_t(bits / 8));
        for (auto& b : key) b = uint8_t(std::rand());
        AesContext ctx = keyed(key);
        for (int n = 0; n < 200; ++n) {
            uint8_t block[16], enc[16], dec[16];
            for (auto& b : block) b = uint8_t(std::rand());
            aesEncryptBlock(&ctx, block, enc);
            // A cipher that merely copied its input would pass the round trip, so the encrypted
            // block must differ.
            EXPECT_NE(0, std::memcmp(enc, block, 16));
            aesDecryptBlock(&ctx, enc, dec);
            ASSERT_EQ(0, std::memcmp(dec, block, 16)) << bits;
        }
    }
}

const char kCbcIv[] = "000102030405060708090a0b0c0d0e0f";
const char kCbcPlain[] =
    "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";

struct CbcVector {
    const char* name;
    const char* key;
    const char* cipher;
};

// NIST SP 800-38A F.2.1/F.2.2 (AES-128) and F.2.5/F.2.6 (AES-256): the
// decryption vectors are the encryption ones read backwards.
const CbcVector kCbcVectors[] = {
    {"F.2.1-2", "2b7e151628aed2a6abf7158809cf4f3c",
     "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
     "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"},
    {"F.2.5-6", "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
     "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
     "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b"},
};

TEST(AesCbc, StandardVectorsBothWays) {
    for (const CbcVector& v : kCbcVectors) {
        SCOPED_TRACE(v.name);
        AesContext ctx = keyed(hex(v.key));
        const std::vector<uint8_t> plain = hex(kCbcPlain), cipher = hex(v.cipher);

        std::vector<uint8_t> iv = hex(kCbcIv), out(64);
        aesCbcEncrypt(&ctx, iv.data(), plain.data(), out.data(), 64);
        EXPECT_EQ(out, cipher);
        // After the call iv holds the last cipher block, bytes 48 to 63, so a further call goes on
        // with the same chain.
        EXPECT_EQ(0, std::memcmp(iv.data(), cipher.data() + 48, 16));  // chain continues from here

        iv = hex(kCbcIv);
        aesCbcDecrypt(&ctx, iv.data(), cipher.data(), out.data(), 64);
        EXPECT_EQ(out, plain);
        // Decryption leaves the last cipher block in iv too, not the last plain block.
        EXPECT_EQ(0, std::memcmp(iv.data(), cipher.data() + 48, 16));

        // In place, both directions.
        std::vector<uint8_t> buf = plain;
        iv = hex(kCbcIv);
        aesCbcEncrypt(&ctx, iv.data(), buf.data(), buf.data(), 64);
        EXPECT_EQ(buf, cipher);
        iv = hex(kCbcIv);
        // In place, each cipher block is overwritten by its plain text but is still needed for the
        // XOR of the next block, so it has to be saved first.
        aesCbcDecrypt(&ctx, iv.data(), buf.data(), buf.data(), 64);
        EXPECT_EQ(buf, plain);
    }
}

TEST(AesCbc, OneCallEqualsChainedBlockCalls) {
    AesContext ctx = keyed(hex(kCbcVectors[0].key));
    const std::vector<uint8_t> plain = hex(kCbcPlain);
    std::vector<uint8_t> ivA = hex(kCbcIv), ivB = ivA, outA(48), outB(48);
    aesCbcEncrypt(&ctx, ivA.data(), plain.data(), outA.data(), 48);
    // ivB is not reset between the calls; it carries the chain from one block to the next.
    for (int i = 0; i < 3; ++i) aesCbcEncrypt(&ctx, ivB.data(), plain.data() + 16 * i, outB.data() + 16 * i, 16);
    EXPECT_EQ(outA, outB);
    EXPECT_EQ(ivA, ivB);

    std::vector<uint8_t> backA(48), backB(48);
    // Encryption has moved both IVs on, so they go back to the start before decrypting.
    ivA = hex(kCbcIv);
    ivB = ivA;
    aesCbcDecrypt(&ctx, ivA.data(), outA.data(), backA.data(), 48);
    for (int i = 0; i < 3; ++i) aesCbcDecrypt(&ctx, ivB.data(), outA.data() + 16 * i, backB.data() + 16 * i, 16);
    EXPECT_EQ(backA, backB);
    EXPECT_EQ(ivA, ivB);
    EXPECT_EQ(0, std::memcmp(backA.data(), plain.data(), 48));
}

TEST(AesCbc, PartialAndNonPositiveLengthsTouchOnlyWholeBlocks) {
    AesContext ctx = keyed(hex(kCbcVectors[0].key));
    const std::vector<uint8_t> plain = hex(kCbcPlain);
    const std::vector<uint8_t> cipher = hex(kCbcVectors[0].cipher);
    for (int32_t length : {0, -16, 15, 40}) {
        SCOPED_TRACE(length);
        // A length of 40 covers two whole blocks, 32 bytes; 15, 0 and -16 cover none.
        const size_t whole = length > 0 ? size_t(length / 16) * 16 : 0;
        // Buffers of exactly `length` bytes on the heap: a read or write past
        // them shows under the address sanitizer.
        std::vector<uint8_t> in(plain.begin(), plain.begin() + (length > 0 ? length : 0));
        // The filler shows which bytes were written: for length 40, bytes 32 to 39 must still be
        // 0xAB.
        std::vector<uint8_t> out(in.size(), 0xAB);
        std::vector<uint8_t> iv = hex(kCbcIv);
        aesCbcEncrypt(&ctx, iv.data(), in.data(), out.data(), length);
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + long(whole), cipher.begin()));
        for (size_t i = whole; i < out.size(); ++i) EXPECT_EQ(out[i], 0xAB);
        if (whole == 0) {
            // Without a whole block the chain does not advance, so iv must stay as it was.
            EXPECT_EQ(iv, hex(kCbcIv));
        }

        std::vector<uint8_t> enc(cipher.begin(), cipher.begin() + long(in.size()));
        std::vector<uint8_t> dec(in.size(), 0xCD);
        iv = hex(kCbcIv);
        aesCbcDecrypt(&ctx, iv.data(), enc.data(), dec.data(), length);
        EXPECT_TRUE(std::equal(dec.begin(), dec.begin() + long(whole), plain.begin()));
        for (size_t i = whole; i < dec.size(); ++i) EXPECT_EQ(dec[i], 0xCD);
    }
}

// Multiplies in the AES field GF(2^8): a doubles each round and is added by XOR for every set bit
// of b. When doubling pushes out the top bit, 0x1b reduces the result, so gmul(0x80, 2) is 0x1b.
uint8_t gmul(uint8_t a, uint8_t b) {
    uint8_t r = 0;
    for (; b; b >>= 1) {
        if (b & 1) r ^= a;
        a = uint8_t((a << 1) ^ ((a & 0x80) ? 0x1b : 0));
    }
    return r;
}

// Treats w as one column with its top byte as row 0 and multiplies it by the InvMixColumns matrix.
// 0x01000000 picks out the first matrix column and gives 0x0e090d0b.
uint32_t referenceInvMixColumns(uint32_t w) {
    uint8_t a[4] = {uint8_t(w >> 24), uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w)};
    static const uint8_t m[4][4] = {{14, 11, 13, 9}, {9, 14, 11, 13}, {13, 9, 14, 11}, {11, 13, 9, 14}};
    uint32_t r = 0;
    for (int row = 0; row < 4; ++row) {
        uint8_t v = 0;
        for (int c = 0; c < 4; ++c) v ^= gmul(m[row][c], a[c]);
        r = (r << 8) | v;
    }
    return r;
}

TEST(AesTables, ConstantTablesAreConsistent) {
    const uint8_t* s = aesForwardSbox();
    const uint8_t* rs = aesReverseSbox();
    // These fixed values tie the S-boxes to the standard; the inverse check in the loop would
    // accept any permutation.
    EXPECT_EQ(s[0x00], 0x63);
    EXPECT_EQ(s[0x53], 0xed);
    EXPECT_EQ(rs[0x00], 0x52);
    const uint32_t* f[4] = {aesForwardTable0(), aesForwardTable1(), aesForwardTable2(), aesForwardTable3()};
    const uint32_t* r[4] = {aesReverseTable0(), aesReverseTable1(), aesReverseTable2(), aesReverseTable3()};
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(rs[s[i]], i);
        const uint8_t x = s[i], y = rs[i];
        // Each entry joins the S-box lookup with MixColumns: for i = 0, x is 0x63, doubled 0xc6
        // and tripled 0xa5, so the entry is 0xc66363a5.
        EXPECT_EQ(f[0][i], (uint32_t(gmul(x, 2)) << 24) | (uint32_t(x) << 16) | (uint32_t(x) << 8) | gmul(x, 3));
        EXPECT_EQ(r[0][i], (uint32_t(gmul(y, 14)) << 24) | (uint32_t(gmul(y, 9)) << 16) | (uint32_t(gmul(y, 13)) << 8) |
                               gmul(y, 11));
        for (int k = 1; k < 4; ++k) {
            // Table k is table 0 rotated right by k bytes: 0xc66363a5 becomes 0xa5c66363 in table
            // 1. k starts at 1 because a shift by 32 is undefined.
            EXPECT_EQ(f[k][i], (f[0][i] >> (8 * k)) | (f[0][i] << (32 - 8 * k)));
            EXPECT_EQ(r[k][i], (r[0][i] >> (8 * k)) | (r[0][i] << (32 - 8 * k)));
        }
    }
    // Each constant is double the previous one in the field, so 0x80 is followed by 0x1b. The
    // tables keep them in the top byte.
    const uint32_t rcon[10] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x1b, 0x36};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(aesRoundConstants()[i], rcon[i] << 24);
}

// Runs in a freshly started copy of this program (threadsafe death-test
// style), so no key has been set before: the key-inverse tables start at
// zero, and eight threads setting keys at once build them exactly right.
void keyInverseTablesBuiltOnceUnderThreads() {
    const uint32_t* ki[4] = {aesKeyInverseTable0(), aesKeyInverseTable1(), aesKeyInverseTable2(),
                             aesKeyInverseTable3()};
    // The parent sees only the exit code, so each step has its own: 2 for tables not zero at the
    // start, 3 for differing contexts, 4 for a wrong entry, 5 for a wrong word.
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 256; ++i)
            if (ki[k][i] != 0) std::exit(2);

    const std::vector<uint8_t> key = hex(kBlockVectors[3].key);
    // Sized before the threads start and never resized, so the references they capture stay valid.
    // Each thread writes its own context; only the tables are shared.
    std::vector<AesContext> ctx(8);
    std::vector<std::thread> threads;
    for (auto& c : ctx) threads.emplace_back([&c, &key] { aesSetKey(&c, key.data(), 256); });
    for (auto& t : threads) t.join();
    for (auto& c : ctx)
        if (std::memcmp(&c, &ctx[0], sizeof c) != 0) std::exit(3);

    // The reverse tables apply the reverse S-box first, so indexing them with the forward S-box
    // cancels it and leaves the multiplication alone: entry 1 of table 0 is 0x0e090d0b.
    const uint32_t* rt[4] = {aesReverseTable0(), aesReverseTable1(), aesReverseTable2(), aesReverseTable3()};
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 256; ++i)
            if (ki[k][i] != rt[k][aesForwardSbox()[i]]) std::exit(4);
    // Together they compute InvMixColumns of any word.
    for (uint32_t w : {0x00000000u, 0x01020304u, 0xdeadbeefu, 0x8e4da1bcu, 0xffffffffu}) {
        uint32_t v = ki[0][w >> 24] ^ ki[1][(w >> 16) & 0xff] ^ ki[2][(w >> 8) & 0xff] ^ ki[3][w & 0xff];
        if (v != referenceInvMixColumns(w)) std::exit(5);
    }
    // EXPECT_EXIT needs the process to end here; returning from the function would count as a
    // failure.
    std::exit(0);
}

TEST(AesTables, KeyInverseTablesStartZeroAndAreBuiltOnce) {
    // A plainly forked child would inherit tables already filled by earlier tests and leave with
    // code 2.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(keyInverseTablesBuiltOnceUnderThreads(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
