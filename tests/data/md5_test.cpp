/*
 * Checks the MD5 routines through both the init/update/final context and the one-call md5Hex,
 * against fixed digests and against each other. digestOf drives the context path and returns
 * lower-case hex, so one message can be cut in different ways and compared as strings. md5Hex
 * answers in upper case, which is why expected digests pass through upper first. Later tests read
 * the context's bitCount and state directly and so depend on those fields too.
 */
#include "engine/data/Md5.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Feeds the pieces in order to one context and prints each digest byte high half first, so 0xd4
// becomes "d4". The pointers are only borrowed and must stay valid until the call returns.
std::string digestOf(const std::vector<std::pair<const uint8_t*, int32_t>>& pieces) {
    Md5Context ctx;
    md5Init(&ctx);
    for (const auto& p : pieces) md5Update(&ctx, p.first, p.second);
    uint8_t d[16];
    md5Final(&ctx, d);
    static const char kDigits[] = "0123456789abcdef";
    std::string s;
    for (uint8_t b : d) {
        s += kDigits[b >> 4];
        s += kDigits[b & 15];
    }
    return s;
}

const uint8_t* bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'f') c = char(c - 'a' + 'A');
    return s;
}

struct Vector {
    std::string message;
    const char* digest;
};

// RFC 1321, appendix A.5, then runs of 'a' around the padding boundaries
// (digests from md5sum).
const Vector kVectors[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
    {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
    {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
    {std::string(63, 'a'), "b06521f39153d618550606be297466d5"},
    {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
    {std::string(65, 'a'), "c743a45e0d2e6a95cb859adae0248435"},
};

TEST(Md5, KnownDigestsThroughContextAndHex) {
    for (const Vector& v : kVectors) {
        SCOPED_TRACE(v.message.size());
        EXPECT_EQ(digestOf({{bytes(v.message), int32_t(v.message.size())}}), v.digest);
        // md5Hex refuses an empty message, so that vector is checked through the context only.
        if (v.message.empty()) continue;
        std::string full, half;
        ASSERT_TRUE(md5Hex(v.message, &full, 0));
        EXPECT_EQ(full, upper(v.digest));
        ASSERT_TRUE(md5Hex(v.message, &half, 1));
        // The short form is the first half of the full one: for "abc" it is 900150983CD24FB0.
        EXPECT_EQ(half, upper(v.digest).substr(0, 16));
        // Only exactly 1 selects the short form.
        ASSERT_TRUE(md5Hex(v.message, &half, 2));
        EXPECT_EQ(half, full);
    }
}

TEST(Md5, SplitUpdatesEqualOneUpdate) {
    std::string m(1000000, 'a');
    const char* million = "7707d6ae4e027c70eea2a935c2296f21";
    EXPECT_EQ(digestOf({{bytes(m), int32_t(m.size())}}), million);
    // Every split point of a two-block message, and odd-sized pieces of a long one.
    std::string two(128, '\0');
    // The factor 7 is odd, so the 128 bytes all differ and a byte taken from the wrong place shows
    // up.
    for (size_t i = 0; i < two.size(); ++i) two[i] = char(i * 7 + 3);
    const std::string whole = digestOf({{bytes(two), 128}});
    // Cuts 0 and 128 make one piece empty, and cut 64 falls exactly between the two blocks.
    for (int32_t cut = 0; cut <= 128; ++cut)
        EXPECT_EQ(digestOf({{bytes(two), cut}, {bytes(two) + cut, 128 - cut}}), whole) << cut;

    Md5Context ctx;
    md5Init(&ctx);
    size_t at = 0;
    // The steps run 1, 4, 13, 40, 121, 167 and stay between 1 and 197, so pieces shorter and
    // longer than a 64-byte block are mixed; the last is trimmed to end at a million bytes.
    for (int32_t step = 1; at < m.size(); step = step * 3 % 197 + 1) {
        int32_t n = int32_t(std::min<size_t>(size_t(step), m.size() - at));
        md5Update(&ctx, bytes(m) + at, n);
        at += size_t(n);
    }
    uint8_t d[16], ref[16];
    md5Final(&ctx, d);
    md5Init(&ctx);
    md5Update(&ctx, bytes(m), int32_t(m.size()));
    md5Final(&ctx, ref);
    EXPECT_EQ(0, std::memcmp(d, ref, 16));

    EXPECT_EQ(digestOf({{bytes("a"), 1}, {bytes("b"), 1}, {bytes("c"), 1}}), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(Md5, UnalignedInputGivesSameDigest) {
    std::vector<uint8_t> buf(64 * 5 + 8);
    for (size_t i = 0; i < buf.size(); ++i) buf[i] = uint8_t(i * 31 + 1);
    // Offset 4 keeps four-byte alignment for the reference, while offsets 1 to 3 break it for the
    // same 320 bytes.
    const std::string ref = digestOf({{buf.data() + 4, 64 * 5}});
    for (size_t off : {1, 2, 3}) {
        std::vector<uint8_t> shifted(buf.size() + 4);
        std::memcpy(shifted.data() + off, buf.data() + 4, 64 * 5);
        EXPECT_EQ(digestOf({{shifted.data() + off, 64 * 5}}), ref) << off;
    }
}

TEST(Md5, FinalPadsToTheNextBoundaryAndKeepsTheContext) {
    // 55 bytes take 1 padding byte, 56 take 64: the bit count after the final
    // step shows how many bytes were added (message + padding + 8 length bytes).
    struct Row {
        int32_t length;
        uint32_t bitsAfter;
    } rows[] = {{0, 512}, {55, 512}, {56, 1024}, {63, 1024}, {64, 1024}, {119, 1024}, {120, 1536}};
    std::string m(200, 'x');
    // 119 bytes plus 1 of padding and 8 of length make 128, or 1024 bits; 120 no longer fit and
    // grow to 192, or 1536 bits.
    for (const Row& r : rows) {
        Md5Context ctx;
        md5Init(&ctx);
        md5Update(&ctx, bytes(m), r.length);
        uint8_t d[16];
        md5Final(&ctx, d);
        EXPECT_EQ(ctx.bitCount[0], r.bitsAfter) << r.length;
        EXPECT_EQ(ctx.bitCount[1], 0u);
        // The digest is the state the context still holds, little-endian.
        for (int i = 0; i < 16; ++i) EXPECT_EQ(d[i], uint8_t(ctx.state[i / 4] >> (8 * (i % 4))));
    }
}

TEST(Md5, RefusalsLeaveThingsUntouched) {
    Md5Context ctx;
    md5Init(&ctx);
    md5Update(&ctx, bytes("abc"), 3);
    Md5Context before = ctx;
    md5Update(&ctx, bytes("abc"), -5);
    md5Update(&ctx, bytes("abc"), 0);
    EXPECT_EQ(0, std::memcmp(&before, &ctx, sizeof ctx));

    std::string out = "keep";
    EXPECT_FALSE(md5Hex("", &out, 0));
    EXPECT_EQ(out, "keep");
    EXPECT_FALSE(md5Hex("abc", nullptr, 0));
}

TEST(Md5, BitCountCarriesIntoTheHighWord) {
    Md5Context ctx;
    md5Init(&ctx);
    // Setting the count by hand avoids hashing 512 MiB first. Two bytes add 16 bits, and
    // 0xFFFFFFF8 + 16 leaves 8 in the low word with 1 carried into the high one.
    ctx.bitCount[0] = 0xFFFFFFF8u;  // one byte short of 2^32 bits, index 63
    md5Update(&ctx, bytes("ab"), 2);
    EXPECT_EQ(ctx.bitCount[0], 8u);
    EXPECT_EQ(ctx.bitCount[1], 1u);
}

}  // namespace
