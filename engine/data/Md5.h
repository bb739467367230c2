#pragma once
// MD5 message digest (RFC 1321): init, update and final over byte arrays,
// and a one-call digest of a whole string printed as upper-case hex.
#include <cstdint>
#include <string>

struct Md5Context {
    uint32_t bitCount[2];  // message length in bits mod 2^64, low word first
    uint32_t state[4];     // chaining values A, B, C, D
    uint8_t buffer[64];    // bytes of the incomplete block: (bitCount / 8) mod 64 of them
};

void md5Init(Md5Context* context);
// A length of 0 or less does nothing.
void md5Update(Md5Context* context, const uint8_t* data, int32_t length);
// Compresses one 64-byte block into the chaining values.
void md5Transform(Md5Context* context, const uint8_t* block);
// Pads, appends the bit length and writes the 16-byte digest. The context
// is left as it stands; callers holding secrets wipe it themselves.
void md5Final(Md5Context* context, uint8_t* digest);

// Digest of data as 32 upper-case hex digits, or its first 16 when half is
// exactly 1. Empty data or a null out gives false and leaves out untouched.
bool md5Hex(const std::string& data, std::string* out, uint8_t half);
