/*
 * Computes MD5 digests, either piece by piece through a context or in one call that gives hex
 * text. A context goes through md5Init, any number of md5Update calls and then md5Final; whole
 * 64-byte blocks are run through md5Transform, and a remainder waits in the buffer. The fill of
 * that buffer is not stored but derived from the bit count, so count and buffer must stay in step.
 * md5Final feeds its padding through md5Update too, which changes the context, so a new message
 * needs md5Init first.
 */
#include "engine/data/Md5.h"

#include <cstring>

#include "engine/data/Encoding.h"

namespace {

// One 0x80 byte and then zeros; the longest padding, 64 bytes, uses the whole table.
const uint8_t kPadding[64] = {0x80};

// Zeroes memory in a way the optimiser may not drop.
void wipe(void* p, size_t n) {
    volatile uint8_t* b = static_cast<volatile uint8_t*>(p);
    while (n--) *b++ = 0;
}

// Looks at the byte of the integer 1 that is stored first: it is 1 only when the low byte comes
// first in memory.
bool littleEndianHost() {
    const uint32_t one = 1;
    uint8_t first;
    std::memcpy(&first, &one, 1);
    return first == 1;
}

// s must lie between 1 and 31, since shifting a 32-bit value by 32 is undefined; the steps below
// use 4 to 23.
inline uint32_t rotl(uint32_t x, int s) { return (x << s) | (x >> (32 - s)); }

inline uint32_t loadLe32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

inline void storeLe32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// Runs 64 steps on copies of the four chaining values and adds the results back at the end, so the
// old state is an input to the new one. All sums wrap modulo 2^32, as MD5 requires.
void compress(uint32_t state[4], const uint32_t x[16]) {
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];

// F takes each bit from y where x has a 1 and from z where it has a 0; G does the same with z
// choosing between x and y.
#define MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define MD5_G(x, y, z) ((y) ^ ((z) & ((x) ^ (y))))
#define MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))
// Each step overwrites only its first variable. The calls rotate the argument order instead of
// moving values between variables, so the order of the steps matters.
#define MD5_STEP(f, a, b, c, d, k, s, t)          \
    (a) += f((b), (c), (d)) + x[k] + uint32_t(t); \
    (a) = rotl((a), (s)) + (b);

    // The first round takes the words in order; the later rounds start at word 1, 5 and 0 and
    // advance by 5, 3 and 7 modulo 16, so each round uses every word once.
    MD5_STEP(MD5_F, a, b, c, d, 0, 7, 0xd76aa478)
    MD5_STEP(MD5_F, d, a, b, c, 1, 12, 0xe8c7b756)
    MD5_STEP(MD5_F, c, d, a, b, 2, 17, 0x242070db)
    MD5_STEP(MD5_F, b, c, d, a, 3, 22, 0xc1bdceee)
    MD5_STEP(MD5_F, a, b, c, d, 4, 7, 0xf57c0faf)
    MD5_STEP(MD5_F, d, a, b, c, 5, 12, 0x4787c62a)
    MD5_STEP(MD5_F, c, d, a, b, 6, 17, 0xa8304613)
    MD5_STEP(MD5_F, b, c, d, a, 7, 22, 0xfd469501)
    MD5_STEP(MD5_F, a, b, c, d, 8, 7, 0x698098d8)
    MD5_STEP(MD5_F, d, a, b, c, 9, 12, 0x8b44f7af)
    MD5_STEP(MD5_F, c, d, a, b, 10, 17, 0xffff5bb1)
    MD5_STEP(MD5_F, b, c, d, a, 11, 22, 0x895cd7be)
    MD5_STEP(MD5_F, a, b, c, d, 12, 7, 0x6b901122)
    MD5_STEP(MD5_F, d, a, b, c, 13, 12, 0xfd987193)
    MD5_STEP(MD5_F, c, d, a, b, 14, 17, 0xa679438e)
    MD5_STEP(MD5_F, b, c, d, a, 15, 22, 0x49b40821)

    MD5_STEP(MD5_G, a, b, c, d, 1, 5, 0xf61e2562)
    MD5_STEP(MD5_G, d, a, b, c, 6, 9, 0xc040b340)
    MD5_STEP(MD5_G, c, d, a, b, 11, 14, 0x265e5a51)
    MD5_STEP(MD5_G, b, c, d, a, 0, 20, 0xe9b6c7aa)
    MD5_STEP(MD5_G, a, b, c, d, 5, 5, 0xd62f105d)
    MD5_STEP(MD5_G, d, a, b, c, 10, 9, 0x02441453)
    MD5_STEP(MD5_G, c, d, a, b, 15, 14, 0xd8a1e681)
    MD5_STEP(MD5_G, b, c, d, a, 4, 20, 0xe7d3fbc8)
    MD5_STEP(MD5_G, a, b, c, d, 9, 5, 0x21e1cde6)
    MD5_STEP(MD5_G, d, a, b, c, 14, 9, 0xc33707d6)
    MD5_STEP(MD5_G, c, d, a, b, 3, 14, 0xf4d50d87)
    MD5_STEP(MD5_G, b, c, d, a, 8, 20, 0x455a14ed)
    MD5_STEP(MD5_G, a, b, c, d, 13, 5, 0xa9e3e905)
    MD5_STEP(MD5_G, d, a, b, c, 2, 9, 0xfcefa3f8)
    MD5_STEP(MD5_G, c, d, a, b, 7, 14, 0x676f02d9)
    MD5_STEP(MD5_G, b, c, d, a, 12, 20, 0x8d2a4c8a)

    MD5_STEP(MD5_H, a, b, c, d, 5, 4, 0xfffa3942)
    MD5_STEP(MD5_H, d, a, b, c, 8, 11, 0x8771f681)
    MD5_STEP(MD5_H, c, d, a, b, 11, 16, 0x6d9d6122)
    MD5_STEP(MD5_H, b, c, d, a, 14, 23, 0xfde5380c)
    MD5_STEP(MD5_H, a, b, c, d, 1, 4, 0xa4beea44)
    MD5_STEP(MD5_H, d, a, b, c, 4, 11, 0x4bdecfa9)
    MD5_STEP(MD5_H, c, d, a, b, 7, 16, 0xf6bb4b60)
    MD5_STEP(MD5_H, b, c, d, a, 10, 23, 0xbebfbc70)
    MD5_STEP(MD5_H, a, b, c, d, 13, 4, 0x289b7ec6)
    MD5_STEP(MD5_H, d, a, b, c, 0, 11, 0xeaa127fa)
    MD5_STEP(MD5_H, c, d, a, b, 3, 16, 0xd4ef3085)
    MD5_STEP(MD5_H, b, c, d, a, 6, 23, 0x04881d05)
    MD5_STEP(MD5_H, a, b, c, d, 9, 4, 0xd9d4d039)
    MD5_STEP(MD5_H, d, a, b, c, 12, 11, 0xe6db99e5)
    MD5_STEP(MD5_H, c, d, a, b, 15, 16, 0x1fa27cf8)
    MD5_STEP(MD5_H, b, c, d, a, 2, 23, 0xc4ac5665)

    MD5_STEP(MD5_I, a, b, c, d, 0, 6, 0xf4292244)
    MD5_STEP(MD5_I, d, a, b, c, 7, 10, 0x432aff97)
    MD5_STEP(MD5_I, c, d, a, b, 14, 15, 0xab9423a7)
    MD5_STEP(MD5_I, b, c, d, a, 5, 21, 0xfc93a039)
    MD5_STEP(MD5_I, a, b, c, d, 12, 6, 0x655b59c3)
    MD5_STEP(MD5_I, d, a, b, c, 3, 10, 0x8f0ccc92)
    MD5_STEP(MD5_I, c, d, a, b, 10, 15, 0xffeff47d)
    MD5_STEP(MD5_I, b, c, d, a, 1, 21, 0x85845dd1)
    MD5_STEP(MD5_I, a, b, c, d, 8, 6, 0x6fa87e4f)
    MD5_STEP(MD5_I, d, a, b, c, 15, 10, 0xfe2ce6e0)
    MD5_STEP(MD5_I, c, d, a, b, 6, 15, 0xa3014314)
    MD5_STEP(MD5_I, b, c, d, a, 13, 21, 0x4e0811a1)
    MD5_STEP(MD5_I, a, b, c, d, 4, 6, 0xf7537e82)
    MD5_STEP(MD5_I, d, a, b, c, 11, 10, 0xbd3af235)
    MD5_STEP(MD5_I, c, d, a, b, 2, 15, 0x2ad7d2bb)
    MD5_STEP(MD5_I, b, c, d, a, 9, 21, 0xeb86d391)

#undef MD5_STEP
#undef MD5_I
#undef MD5_H
#undef MD5_G
#undef MD5_F

    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

}  // namespace

void md5Init(Md5Context* context) {
    context->bitCount[0] = 0;
    context->bitCount[1] = 0;
    context->state[0] = 0x67452301;
    context->state[1] = 0xefcdab89;
    context->state[2] = 0x98badcfe;
    context->state[3] = 0x10325476;
}

void md5Transform(Md5Context* context, const uint8_t* block) {
    static const bool little = littleEndianHost();
    uint32_t x[16];
    if (little) {
        // Word loads straight from the block, aligned or not; no block copy.
        for (int i = 0; i < 16; ++i) std::memcpy(&x[i], block + 4 * i, 4);
    } else {
        // MD5 reads its words low byte first, so a host with another byte order has to assemble
        // them from single bytes.
        for (int i = 0; i < 16; ++i) x[i] = loadLe32(block + 4 * i);
    }
    compress(context->state, x);
}

void md5Update(Md5Context* context, const uint8_t* data, int32_t length) {
    if (length <= 0) return;
    uint32_t len = uint32_t(length);
    // Bytes already waiting in the buffer, taken before the count moves on: a count of 560 bits is
    // 70 bytes, which leaves 6 in the buffer.
    uint32_t index = (context->bitCount[0] >> 3) & 63;

    uint32_t low = context->bitCount[0] + (len << 3);
    // A sum smaller than the old low word means it wrapped, so one is carried into the high word.
    if (low < context->bitCount[0]) context->bitCount[1] += 1;
    context->bitCount[0] = low;
    // The shift by 3 above loses the top three bits of len, and they are added here. For a length
    // of 2^30 the low word gains 0 and the high word gains 2, together 2^33 bits.
    context->bitCount[1] += len >> 29;

    // A partly filled block has to be completed and compressed first, because the bytes of the
    // message must be taken in order.
    if (index != 0) {
        uint32_t take = 64 - index;
        if (len < take) {
            std::memcpy(context->buffer + index, data, len);
            return;
        }
        std::memcpy(context->buffer + index, data, take);
        md5Transform(context, context->buffer);
        data += take;
        len -= take;
    }
    for (; len >= 64; len -= 64, data += 64) md5Transform(context, data);
    // The buffer is empty at this point, so the remainder of at most 63 bytes goes to its start.
    if (len > 0) std::memcpy(context->buffer, data, len);
}

void md5Final(Md5Context* context, uint8_t* digest) {
    uint8_t bits[8];
    // The length is saved before padding, because the md5Update calls below also advance bitCount.
    storeLe32(bits, context->bitCount[0]);
    storeLe32(bits + 4, context->bitCount[1]);

    // True modulo: for an index of 56 to 63, 55 - index is negative.
    int32_t index = int32_t((context->bitCount[0] >> 3) & 63);
    // Pads to 56 bytes modulo 64, leaving room for the length. With 3 bytes waiting it adds 53;
    // with 56 waiting it adds 64, which spills into one more block.
    int32_t padLength = ((55 - index) % 64 + 64) % 64 + 1;
    md5Update(context, kPadding, padLength);
    // These 8 bytes complete the last block, so it is compressed before the state is written out.
    md5Update(context, bits, 8);

    for (int i = 0; i < 4; ++i) storeLe32(digest + 4 * i, context->state[i]);
}

bool md5Hex(const std::string& data, std::string* out, uint8_t half) {
    if (data.empty() || out == nullptr) return false;

    Md5Context context;
    md5Init(&context);
    // The update takes a signed 32-bit length: feed longer strings in pieces.
    const uint8_t* p = reinterpret_cast<const uint8_t*>(data.data());
    size_t left = data.size();
    // 2^30 fits the signed length and is a multiple of 64, so full pieces leave nothing in the
    // buffer.
    const size_t piece = size_t(1) << 30;
    while (left > 0) {
        size_t n = left < piece ? left : piece;
        md5Update(&context, p, int32_t(n));
        p += n;
        left -= n;
    }
    uint8_t digest[16];
    md5Final(&context, digest);

    std::string raw(reinterpret_cast<const char*>(digest), sizeof digest);
    toHex(raw, out);
    if (half == 1) out->resize(16);
    // The string's own destructor would free its memory without clearing it, so the digest bytes
    // are overwritten first.
    wipe(&raw[0], raw.size());

    wipe(&context, sizeof context);
    wipe(digest, sizeof digest);
    return true;
}
