/*
 * Converts byte strings to and from hex and base64 and wraps one-shot zlib calls. The base64
 * functions work through lookup tables built on first use: the encoder turns 12 bits into two
 * characters, and the decoder ORs four placed values into a 24-bit group. The 32-bit value helpers
 * go through the same base64 functions. The zlib functions fill a temporary buffer and assign out
 * only after success.
 */
#include "engine/data/Encoding.h"

#include <zlib.h>

#include <cstring>
#include <memory>
#include <new>

namespace {

const char kHexDigits[] = "0123456789ABCDEF";
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Size of the fixed output buffer in uncompressString, and so the largest result it can give.
constexpr size_t kUncompressLimit = 500000;
// Bit 31 lies above the 24-bit group, so it survives the OR of four placed values and one test
// finds a bad character in any position.
constexpr uint32_t kInvalid = 0x80000000u;

// Twelve input bits -> two output characters, for the encoder's inner loop.
struct EncodeTable {
    char pairs[4096][2];
    EncodeTable() {
        for (int i = 0; i < 4096; ++i) {
            // The upper six bits choose the first character and the lower six the second.
            pairs[i][0] = kAlphabet[i >> 6];
            pairs[i][1] = kAlphabet[i & 63];
        }
    }
};

// Per position in a group of four: the character's bits placed in the 24-bit
// group, or kInvalid for a character outside the alphabet.
struct DecodeTable {
    uint8_t value[256];
    uint32_t placed[4][256];
    DecodeTable() {
        for (int c = 0; c < 256; ++c) {
            // 255 cannot be confused with a real position, since those end at 63.
            value[c] = 255;
            placed[0][c] = placed[1][c] = placed[2][c] = placed[3][c] = kInvalid;
        }
        for (uint32_t i = 0; i < 64; ++i) {
            const auto c = static_cast<unsigned char>(kAlphabet[i]);
            value[c] = static_cast<uint8_t>(i);
            placed[0][c] = i << 18;
            placed[1][c] = i << 12;
            placed[2][c] = i << 6;
            placed[3][c] = i;
        }
    }
};

const EncodeTable& encodeTable() {
    // A function-local static is built once, on the first call, even when threads arrive together.
    static const EncodeTable table;
    return table;
}

const DecodeTable& decodeTable() {
    static const DecodeTable table;
    return table;
}

// One group of four alphabet positions, where a character outside the
// alphabet enters as 255 and every byte is taken modulo 256.
void decodeGroup(const uint32_t c[4], unsigned char* out) {
    // The casts drop the bits that belong to the previous byte. "TWFu" has positions 19, 22, 5,
    // 46: 76 + 1 = 77, 352 + 1 = 353 which becomes 97, and 320 + 46 = 366 which becomes 110, so
    // "Man".
    out[0] = static_cast<unsigned char>((c[0] << 2) + ((c[1] & 0x30) >> 4));
    out[1] = static_cast<unsigned char>((c[1] << 4) + ((c[2] & 0x3C) >> 2));
    out[2] = static_cast<unsigned char>((c[2] << 6) + c[3]);
}

}  // namespace

bool toHex(const std::string& in, std::string* out) {
    if (!out || in.empty()) return false;
    out->assign(in.size() * 2, '\0');
    char* dst = &(*out)[0];
    for (unsigned char b : in) {
        *dst++ = kHexDigits[b >> 4];
        *dst++ = kHexDigits[b & 15];
    }
    return true;
}

uint32_t hexToU32(const std::string& s) {
    if (s.size() < 8) return 0;
    uint32_t v = 0;
    for (size_t i = 0; i < 8; ++i) {
        const char c = s[i];
        // Stays 0 for '0' as well as for characters that are not hex digits, so "0000001F" gives
        // 31.
        uint32_t d = 0;
        if (c >= '1' && c <= '9') d = static_cast<uint32_t>(c - '0');
        else if (c >= 'A' && c <= 'F') d = static_cast<uint32_t>(c - 'A' + 10);
        else if (c >= 'a' && c <= 'f') d = static_cast<uint32_t>(c - 'a' + 10);
        v = (v << 4) | d;
    }
    return v;
}

const char* base64Alphabet() { return kAlphabet; }

bool isBase64Char(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

bool base64Encode(const std::string& in, std::string* out) {
    if (!out) return false;
    out->clear();
    if (in.empty()) return false;
    const size_t n = in.size();
    const size_t whole = n / 3;
    const size_t rest = n % 3;
    // A partial group still takes four characters: 4 input bytes give 8.
    out->resize((whole + (rest ? 1 : 0)) * 4);
    const auto* src = reinterpret_cast<const unsigned char*>(in.data());
    char* dst = &(*out)[0];
    const auto& pairs = encodeTable().pairs;
    for (size_t g = 0; g < whole; ++g, src += 3, dst += 4) {
        // Three bytes form 24 bits that split into two table indexes. "Man" is 0x4d616e; its upper
        // half 0x4d6 holds positions 19 and 22, which are "TW".
        const uint32_t v = (uint32_t(src[0]) << 16) | (uint32_t(src[1]) << 8) | src[2];
        std::memcpy(dst, pairs[v >> 12], 2);
        std::memcpy(dst + 2, pairs[v & 0xFFF], 2);
    }
    // One or two bytes are left; missing bits count as zero and '=' fills the group. A single "M"
    // becomes "TQ==".
    if (rest) {
        const uint32_t b0 = src[0];
        const uint32_t b1 = rest == 2 ? src[1] : 0;
        dst[0] = kAlphabet[b0 >> 2];
        dst[1] = kAlphabet[((b0 & 3) << 4) + (b1 >> 4)];
        dst[2] = rest == 2 ? kAlphabet[(b1 & 15) << 2] : '=';
        dst[3] = '=';
    }
    return true;
}

bool base64Decode(const std::string& in, std::string* out) {
    if (!out) return false;
    out->clear();
    if (in.empty()) return false;
    const char* begin = in.data();
    const void* eq = std::memchr(begin, '=', in.size());
    const size_t n = eq ? static_cast<size_t>(static_cast<const char*>(eq) - begin) : in.size();
    if (n == 0) return true;

    const size_t whole = n / 4;
    const size_t rest = n % 4;
    // Two leftover characters carry one byte and three carry two; a single one adds nothing.
    out->resize(whole * 3 + (rest ? rest - 1 : 0));
    const auto& t = decodeTable();
    const auto* src = reinterpret_cast<const unsigned char*>(begin);
    auto* dst = reinterpret_cast<unsigned char*>(&(*out)[0]);
    bool ok = true;
    for (size_t g = 0; g < whole; ++g, src += 4, dst += 3) {
        const uint32_t v = t.placed[0][src[0]] | t.placed[1][src[1]] | t.placed[2][src[2]] | t.placed[3][src[3]];
        if (!(v & kInvalid)) {
            dst[0] = static_cast<unsigned char>(v >> 16);
            dst[1] = static_cast<unsigned char>(v >> 8);
            dst[2] = static_cast<unsigned char>(v);
        } else {
            // The slow path recomputes the group from plain positions, because the placed values
            // hold only the marker for a bad character.
            ok = false;
            const uint32_t c[4] = {t.value[src[0]], t.value[src[1]], t.value[src[2]], t.value[src[3]]};
            decodeGroup(c, dst);
        }
    }
    if (rest) {
        // The group is completed with zero bytes, which enter as 255; only
        // the first rest - 1 bytes are kept.
        uint32_t c[4] = {255, 255, 255, 255};
        for (size_t i = 0; i < rest; ++i) {
            c[i] = t.value[src[i]];
            if (c[i] == 255) ok = false;
        }
        unsigned char bytes[3];
        decodeGroup(c, bytes);
        std::memcpy(dst, bytes, rest - 1);
    }
    return ok;
}

std::string u32ToBase64(uint32_t value) {
    const char bytes[4] = {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                           static_cast<char>(value >> 8), static_cast<char>(value)};
    std::string out;
    base64Encode(std::string(bytes, 4), &out);
    return out;
}

uint32_t base64ToU32(const std::string& s) {
    std::string bytes;
    // A result of 0 can also be the real value, as "AAAAAA==" decodes to 0, so callers cannot tell
    // failure from zero.
    if (!base64Decode(s, &bytes) || bytes.size() != 4) return 0;
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
}

bool compressString(const std::string& in, std::string* out) {
    if (!out) return false;
    const uLong srcLen = static_cast<uLong>(in.size());
    // uLong can be narrower than size_t, so a length that does not survive the cast is refused
    // instead of being cut.
    if (static_cast<size_t>(srcLen) != in.size()) return false;
    // compressBound gives the worst-case size, so incompressible input fits too.
    uLongf destLen = compressBound(srcLen);
    std::unique_ptr<Bytef[]> buf(new (std::nothrow) Bytef[destLen ? destLen : 1]);
    if (!buf) return false;
    if (compress(buf.get(), &destLen, reinterpret_cast<const Bytef*>(in.data()), srcLen) != Z_OK) return false;
    out->assign(reinterpret_cast<const char*>(buf.get()), destLen);
    return true;
}

bool uncompressString(const std::string& in, std::string* out) {
    if (!out) return false;
    const uLong srcLen = static_cast<uLong>(in.size());
    if (static_cast<size_t>(srcLen) != in.size()) return false;
    std::unique_ptr<Bytef[]> buf(new (std::nothrow) Bytef[kUncompressLimit]);
    if (!buf) return false;
    // destLen is the capacity going in and the real size coming out. A stream that needs more room
    // makes uncompress fail.
    uLongf destLen = kUncompressLimit;
    if (uncompress(buf.get(), &destLen, reinterpret_cast<const Bytef*>(in.data()), srcLen) != Z_OK) return false;
    out->assign(reinterpret_cast<const char*>(buf.get()), destLen);
    return true;
}
