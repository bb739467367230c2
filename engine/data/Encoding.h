#pragma once
// Printable encodings of byte strings and whole-string compression:
// upper-case hex, eight hex digits as a 32-bit value, standard base64 with
// padding (no line breaks), base64 of a 32-bit value, and one-shot zlib
// compress/uncompress. Functions with an out pointer give false for a null out.
#include <cstdint>
#include <string>

// Two upper-case digits per byte, high nibble first. Empty in: false, out untouched.
bool toHex(const std::string& in, std::string* out);
// The first 8 characters as hex digits, most significant first; any character
// that is not a hex digit counts as 0. Fewer than 8 characters give 0.
uint32_t hexToU32(const std::string& s);

// "A-Za-z0-9+/", zero-terminated.
const char* base64Alphabet();
// ASCII letter, digit, '+' or '/' ('=' is not).
bool isBase64Char(unsigned char c);
// Clears out; empty in gives false.
bool base64Encode(const std::string& in, std::string* out);
// Clears out and decodes up to the first '=' (the rest is ignored). A character
// outside the alphabet makes the result false but decoding goes on with that
// character taken as 255. Empty in gives false; a leading '=' gives true, empty.
bool base64Decode(const std::string& in, std::string* out);
// The value's four bytes, most significant first, base64-encoded (8 characters).
std::string u32ToBase64(uint32_t value);
// Inverse of u32ToBase64; 0 when decoding fails or gives other than 4 bytes.
uint32_t base64ToU32(const std::string& s);

// zlib stream (RFC 1950) at the default level; out untouched on failure.
bool compressString(const std::string& in, std::string* out);
// Whole zlib stream of at most 500000 decompressed bytes; out untouched on failure.
bool uncompressString(const std::string& in, std::string* out);
