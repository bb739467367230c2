/*
 * Builds the AES lookup tables at compile time and runs the cipher by table lookup on four
 * big-endian state words. aesSetKey expands a key into two word schedules in the caller's context,
 * and the block functions walk one of them from front to back. The CBC functions sit on top of the
 * block functions and carry the chain in the caller's iv. A successful aesSetKey has to come
 * first, because the block functions use the context as it stands. The only writable shared state
 * is gKeyInverse, filled during the first supported key setup.
 */
#include "engine/data/Aes.h"

#include <cstring>

namespace {

// ---- Constant tables, computed at compile time from GF(2^8) arithmetic ----

struct Tables {
    uint8_t fsb[256];
    // Each entry joins the S-box result for one byte with the MixColumns multiples of it, so a
    // round needs just four lookups and XORs per output word.
    uint32_t ft[4][256];
    uint8_t rsb[256];
    uint32_t rt[4][256];
    uint32_t rcon[10];
};

// Doubles a in GF(2^8): when bit 7 is shifted out, the result is reduced with 0x1b, so 0x80
// becomes 0x1b.
constexpr uint8_t xtime(uint8_t a) { return uint8_t((a << 1) ^ ((a & 0x80) ? 0x1b : 0)); }

// Multiplies by shift and add: a doubles for each bit of b and is XORed in where that bit is set.
// With b = 3, 0x57 gives 0x57 ^ 0xae = 0xf9.
constexpr uint8_t gmul(uint8_t a, uint8_t b) {
    uint8_t r = 0;
    while (b) {
        if (b & 1) r ^= a;
        a = xtime(a);
        b >>= 1;
    }
    return r;
}

constexpr uint8_t rotl8(uint8_t x, int s) { return uint8_t((x << s) | (x >> (8 - s))); }
// Zero is handled apart because makeTables rotates by 0 for k = 0, and shifting a 32-bit value by
// 32 is undefined, which a constant expression rejects.
constexpr uint32_t rotr32(uint32_t x, int s) { return s == 0 ? x : (x >> s) | (x << (32 - s)); }

constexpr uint32_t word(uint8_t b3, uint8_t b2, uint8_t b1, uint8_t b0) {
    return (uint32_t(b3) << 24) | (uint32_t(b2) << 16) | (uint32_t(b1) << 8) | uint32_t(b0);
}

constexpr Tables makeTables() {
    Tables t{};
    // Powers and logarithms of the generator 3 give multiplicative inverses.
    uint8_t pow[256] = {};
    uint8_t log[256] = {};
    uint8_t x = 1;
    for (int i = 0; i < 255; ++i) {
        pow[i] = x;
        log[x] = uint8_t(i);
        // x ^ xtime(x) is x times 3, giving 1, 3, 5, 15 and so on. The 255 steps reach each
        // non-zero byte once, so only log[0] is left unset.
        x = uint8_t(x ^ xtime(x));
    }
    for (int i = 0; i < 256; ++i) {
        // The inverse of 3^n is 3^(255 - n). The % 255 matters for i = 1, whose log is 0: it
        // selects pow[0] instead of the unfilled pow[255]. Zero has no inverse and stands for
        // itself.
        uint8_t inv = i == 0 ? 0 : pow[(255 - log[i]) % 255];
        // The affine step of SubBytes: i = 0 gives 0x63, and i = 1 gives 0x1f ^ 0x63 = 0x7c.
        uint8_t s = uint8_t(inv ^ rotl8(inv, 1) ^ rotl8(inv, 2) ^ rotl8(inv, 3) ^ rotl8(inv, 4) ^ 0x63);
        t.fsb[i] = s;
        t.rsb[s] = uint8_t(i);
    }
    for (int i = 0; i < 256; ++i) {
        uint8_t s = t.fsb[i];
        uint8_t r = t.rsb[i];
        // One MixColumns column, top byte first. For i = 0, s is 0x63 and f becomes 0xc66363a5.
        uint32_t f = word(gmul(s, 2), s, s, gmul(s, 3));
        // The InvMixColumns column with factors 14, 9, 13 and 11, applied to the byte already sent
        // through the reverse S-box.
        uint32_t v = word(gmul(r, 14), gmul(r, 9), gmul(r, 13), gmul(r, 11));
        for (int k = 0; k < 4; ++k) {
            // Rotating by 8k bits moves the column to where a byte from row k contributes, so
            // ft[1][0] is 0xa5c66363.
            t.ft[k][i] = rotr32(f, 8 * k);
            t.rt[k][i] = rotr32(v, 8 * k);
        }
    }
    uint8_t rc = 1;
    for (int i = 0; i < 10; ++i) {
        // The constant sits in the top byte because key words are loaded big-endian. Ten entries
        // are enough: 128-bit keys use the most and reach rcon[9].
        t.rcon[i] = uint32_t(rc) << 24;
        rc = xtime(rc);
    }
    return t;
}

constexpr Tables kTables = makeTables();

// Spot checks that stop the build if a change to the arithmetic above alters these entries.
static_assert(kTables.fsb[0x00] == 0x63 && kTables.fsb[0x53] == 0xed && kTables.fsb[0xff] == 0x16, "forward S-box");
static_assert(kTables.rsb[0x63] == 0x00 && kTables.rcon[9] == 0x36000000u, "reverse S-box, Rcon");

#define FSB kTables.fsb
#define RSB kTables.rsb
#define FT0 kTables.ft[0]
#define FT1 kTables.ft[1]
#define FT2 kTables.ft[2]
#define FT3 kTables.ft[3]
#define RT0 kTables.rt[0]
#define RT1 kTables.rt[1]
#define RT2 kTables.rt[2]
#define RT3 kTables.rt[3]

// ---- Key-inverse tables: built once per process on the first key setup ----

uint32_t gKeyInverse[4][256];

// The rt tables apply the reverse S-box first, so indexing them through FSB cancels it and leaves
// InvMixColumns of byte i alone.
bool buildKeyInverse() {
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 256; ++i) gKeyInverse[k][i] = kTables.rt[k][FSB[i]];
    return true;
}

void ensureKeyInverse() {
    // A function-local static is initialised exactly once, also when several
    // threads set keys at the same time.
    static const bool built = buildKeyInverse();
    (void)built;
}

// InvMixColumns is linear, so the contributions of the four bytes can be looked up separately and
// XORed. ensureKeyInverse must have run, or the result is 0.
inline uint32_t invMixColumns(uint32_t w) {
    return gKeyInverse[0][w >> 24] ^ gKeyInverse[1][(w >> 16) & 0xff] ^ gKeyInverse[2][(w >> 8) & 0xff] ^
           gKeyInverse[3][w & 0xff];
}

inline uint32_t subWord(uint32_t w) {
    return word(FSB[w >> 24], FSB[(w >> 16) & 0xff], FSB[(w >> 8) & 0xff], FSB[w & 0xff]);
}

inline uint32_t loadBe32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

inline void storeBe32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// SubBytes, ShiftRows and MixColumns of one round, then the round key.
#define AES_FROUND(o0, o1, o2, o3, i0, i1, i2, i3, rk)                                              \
    o0 = (rk)[0] ^ FT0[i0 >> 24] ^ FT1[(i1 >> 16) & 0xff] ^ FT2[(i2 >> 8) & 0xff] ^ FT3[i3 & 0xff]; \
    o1 = (rk)[1] ^ FT0[i1 >> 24] ^ FT1[(i2 >> 16) & 0xff] ^ FT2[(i3 >> 8) & 0xff] ^ FT3[i0 & 0xff]; \
    o2 = (rk)[2] ^ FT0[i2 >> 24] ^ FT1[(i3 >> 16) & 0xff] ^ FT2[(i0 >> 8) & 0xff] ^ FT3[i1 & 0xff]; \
    o3 = (rk)[3] ^ FT0[i3 >> 24] ^ FT1[(i0 >> 16) & 0xff] ^ FT2[(i1 >> 8) & 0xff] ^ FT3[i2 & 0xff];

// The inverse round of the equivalent inverse cipher (inverse ShiftRows order).
#define AES_RROUND(o0, o1, o2, o3, i0, i1, i2, i3, rk)                                              \
    o0 = (rk)[0] ^ RT0[i0 >> 24] ^ RT1[(i3 >> 16) & 0xff] ^ RT2[(i2 >> 8) & 0xff] ^ RT3[i1 & 0xff]; \
    o1 = (rk)[1] ^ RT0[i1 >> 24] ^ RT1[(i0 >> 16) & 0xff] ^ RT2[(i3 >> 8) & 0xff] ^ RT3[i2 & 0xff]; \
    o2 = (rk)[2] ^ RT0[i2 >> 24] ^ RT1[(i1 >> 16) & 0xff] ^ RT2[(i0 >> 8) & 0xff] ^ RT3[i3 & 0xff]; \
    o3 = (rk)[3] ^ RT0[i3 >> 24] ^ RT1[(i2 >> 16) & 0xff] ^ RT2[(i1 >> 8) & 0xff] ^ RT3[i0 & 0xff];

// The final round has no MixColumns, so it takes plain S-box bytes. The caller's order of a to d
// performs the row shift.
#define AES_FLAST(a, b, c, d, k) \
    (word(FSB[(a) >> 24], FSB[((b) >> 16) & 0xff], FSB[((c) >> 8) & 0xff], FSB[(d)&0xff]) ^ (k))
#define AES_RLAST(a, b, c, d, k) \
    (word(RSB[(a) >> 24], RSB[((b) >> 16) & 0xff], RSB[((c) >> 8) & 0xff], RSB[(d)&0xff]) ^ (k))

// Each byte is read before the same index is written, so dst may be a or b, as the CBC functions
// need.
void xorBlock(uint8_t* dst, const uint8_t* a, const uint8_t* b) {
    for (int i = 0; i < 16; ++i) dst[i] = uint8_t(a[i] ^ b[i]);
}

}  // namespace

void aesSetKey(AesContext* context, const uint8_t* key, int32_t bits) {
    if (context == nullptr) return;
    // Clearing comes before the checks so that a refused key leaves no old schedule behind. It
    // also zeroes the words a shorter key does not use.
    std::memset(context->encryptKeys, 0, sizeof context->encryptKeys);
    std::memset(context->decryptKeys, 0, sizeof context->decryptKeys);
    switch (bits) {
        case 128: context->rounds = 10; break;
        case 192: context->rounds = 12; break;
        case 256: context->rounds = 14; break;
        default: context->rounds = 0; return;
    }
    if (key == nullptr) {
        context->rounds = 0;
        return;
    }

    const int nk = bits / 32;
    // This is 44, 52 or 60 words, which fits the 64 in each schedule.
    const int total = 4 * (context->rounds + 1);
    uint32_t* w = context->encryptKeys;
    for (int i = 0; i < nk; ++i) w[i] = loadBe32(key + 4 * i);
    for (int i = nk; i < total; ++i) {
        uint32_t temp = w[i - 1];
        // At each multiple of nk the word is rotated left by one byte, substituted and given a
        // round constant; for 128 bits, i = 4 takes rcon[0] and i = 40 takes rcon[9]. The extra
        // substitution in the other branch applies to 256-bit keys only, where nk is 8.
        if (i % nk == 0) temp = subWord((temp << 8) | (temp >> 24)) ^ kTables.rcon[i / nk - 1];
        else if (nk > 6 && i % nk == 4) temp = subWord(temp);
        w[i] = w[i - nk] ^ temp;
    }

    // Has to run before the invMixColumns calls below, which would otherwise turn the inner round
    // keys into zeros.
    ensureKeyInverse();

    uint32_t* d = context->decryptKeys;
    const int r = context->rounds;
    // Decryption starts with the last round key. With 10 rounds, d[0..3] is w[40..43], d[4..7]
    // comes from w[36..39], and d[40..43] is w[0..3].
    for (int j = 0; j < 4; ++j) d[j] = w[4 * r + j];
    // AES_RROUND adds the key after the InvMixColumns built into its tables, so the inner round
    // keys must be transformed the same way. The first and last keys are added outside those
    // rounds and stay plain.
    for (int round = r - 1, at = 4; round >= 1; --round, at += 4)
        for (int j = 0; j < 4; ++j) d[at + j] = invMixColumns(w[4 * round + j]);
    for (int j = 0; j < 4; ++j) d[4 * r + j] = w[j];
}

// The whole input is loaded into s0 to s3 before any output is stored, which is what permits
// working in place.
void aesEncryptBlock(const AesContext* context, const uint8_t* input, uint8_t* output) {
    const uint32_t* rk = context->encryptKeys;
    uint32_t s0 = loadBe32(input) ^ rk[0];
    uint32_t s1 = loadBe32(input + 4) ^ rk[1];
    uint32_t s2 = loadBe32(input + 8) ^ rk[2];
    uint32_t s3 = loadBe32(input + 12) ^ rk[3];
    uint32_t t0, t1, t2, t3;

    // Nine rounds swap between the s and t words. The count is odd, so the state ends in t0 to t3.
    AES_FROUND(t0, t1, t2, t3, s0, s1, s2, s3, rk + 4)
    AES_FROUND(s0, s1, s2, s3, t0, t1, t2, t3, rk + 8)
    AES_FROUND(t0, t1, t2, t3, s0, s1, s2, s3, rk + 12)
    AES_FROUND(s0, s1, s2, s3, t0, t1, t2, t3, rk + 16)
    AES_FROUND(t0, t1, t2, t3, s0, s1, s2, s3, rk + 20)
    AES_FROUND(s0, s1, s2, s3, t0, t1, t2, t3, rk + 24)
    AES_FROUND(t0, t1, t2, t3, s0, s1, s2, s3, rk + 28)
    AES_FROUND(s0, s1, s2, s3, t0, t1, t2, t3, rk + 32)
    AES_FROUND(t0, t1, t2, t3, s0, s1, s2, s3, rk + 36)
    rk += 40;
    // Longer keys add rounds in pairs, two for 192 bits and four for 256, so the state is again in
    // t0 to t3 and rk points at the last round key.
    if (context->rounds > 10) {
        AES_FROUND(s0, s1, s2, s3, t0, t1, t2, t3, rk)
        AES_FROUND(t0, t1, t2, t3, s0, s1, s2, s3, rk + 4)
        rk += 8;
        if (context->rounds > 12) {
            AES_FROUND(s0, s1, s2, s3, t0, t1, t2, t3, rk)
            AES_FROUND(t0, t1, t2, t3, s0, s1, s2, s3, rk + 4)
            rk += 8;
        }
    }

    storeBe32(output, AES_FLAST(t0, t1, t2, t3, rk[0]));
    storeBe32(output + 4, AES_FLAST(t1, t2, t3, t0, rk[1]));
    storeBe32(output + 8, AES_FLAST(t2, t3, t0, t1, rk[2]));
    storeBe32(output + 12, AES_FLAST(t3, t0, t1, t2, rk[3]));
}

void aesDecryptBlock(const AesContext* context, const uint8_t* input, uint8_t* output) {
    // This schedule is already stored in order of use, so rk moves forward here just as in
    // encryption.
    const uint32_t* rk = context->decryptKeys;
    uint32_t s0 = loadBe32(input) ^ rk[0];
    uint32_t s1 = loadBe32(input + 4) ^ rk[1];
    uint32_t s2 = loadBe32(input + 8) ^ rk[2];
    uint32_t s3 = loadBe32(input + 12) ^ rk[3];
    uint32_t t0, t1, t2, t3;

    AES_RROUND(t0, t1, t2, t3, s0, s1, s2, s3, rk + 4)
    AES_RROUND(s0, s1, s2, s3, t0, t1, t2, t3, rk + 8)
    AES_RROUND(t0, t1, t2, t3, s0, s1, s2, s3, rk + 12)
    AES_RROUND(s0, s1, s2, s3, t0, t1, t2, t3, rk + 16)
    AES_RROUND(t0, t1, t2, t3, s0, s1, s2, s3, rk + 20)
    AES_RROUND(s0, s1, s2, s3, t0, t1, t2, t3, rk + 24)
    AES_RROUND(t0, t1, t2, t3, s0, s1, s2, s3, rk + 28)
    AES_RROUND(s0, s1, s2, s3, t0, t1, t2, t3, rk + 32)
    AES_RROUND(t0, t1, t2, t3, s0, s1, s2, s3, rk + 36)
    rk += 40;
    if (context->rounds > 10) {
        AES_RROUND(s0, s1, s2, s3, t0, t1, t2, t3, rk)
        AES_RROUND(t0, t1, t2, t3, s0, s1, s2, s3, rk + 4)
        rk += 8;
        if (context->rounds > 12) {
            AES_RROUND(s0, s1, s2, s3, t0, t1, t2, t3, rk)
            AES_RROUND(t0, t1, t2, t3, s0, s1, s2, s3, rk + 4)
            rk += 8;
        }
    }

    // The words run backwards (t0, t3, t2, t1) compared with encryption, because the row shift is
    // undone.
    storeBe32(output, AES_RLAST(t0, t3, t2, t1, rk[0]));
    storeBe32(output + 4, AES_RLAST(t1, t0, t3, t2, rk[1]));
    storeBe32(output + 8, AES_RLAST(t2, t1, t0, t3, rk[2]));
    storeBe32(output + 12, AES_RLAST(t3, t2, t1, t0, rk[3]));
}

void aesCbcEncrypt(const AesContext* context, uint8_t* iv, const uint8_t* input, uint8_t* output, int32_t length) {
    for (; length >= 16; length -= 16, input += 16, output += 16) {
        // Mixing the chain value into output and encrypting there needs no scratch block and
        // leaves input intact unless the two are the same buffer.
        xorBlock(output, iv, input);
        aesEncryptBlock(context, output, output);
        std::memcpy(iv, output, 16);
    }
}

void aesCbcDecrypt(const AesContext* context, uint8_t* iv, const uint8_t* input, uint8_t* output, int32_t length) {
    uint8_t kept[16];
    for (; length >= 16; length -= 16, input += 16, output += 16) {
        // The ciphertext is saved first because it is the next chain value, and decrypting in
        // place overwrites it.
        std::memcpy(kept, input, 16);
        aesDecryptBlock(context, input, output);
        xorBlock(output, output, iv);
        std::memcpy(iv, kept, 16);
    }
}

const uint8_t* aesForwardSbox() { return kTables.fsb; }
const uint32_t* aesForwardTable0() { return kTables.ft[0]; }
const uint32_t* aesForwardTable1() { return kTables.ft[1]; }
const uint32_t* aesForwardTable2() { return kTables.ft[2]; }
const uint32_t* aesForwardTable3() { return kTables.ft[3]; }
const uint8_t* aesReverseSbox() { return kTables.rsb; }
const uint32_t* aesReverseTable0() { return kTables.rt[0]; }
const uint32_t* aesReverseTable1() { return kTables.rt[1]; }
const uint32_t* aesReverseTable2() { return kTables.rt[2]; }
const uint32_t* aesReverseTable3() { return kTables.rt[3]; }
const uint32_t* aesRoundConstants() { return kTables.rcon; }
// The pointer itself does not depend on key setup: the table is filled in place, so a pointer
// taken earlier sees the entries afterwards.
const uint32_t* aesKeyInverseTable0() { return gKeyInverse[0]; }
const uint32_t* aesKeyInverseTable1() { return gKeyInverse[1]; }
const uint32_t* aesKeyInverseTable2() { return gKeyInverse[2]; }
const uint32_t* aesKeyInverseTable3() { return gKeyInverse[3]; }
