#pragma once
// Password-encrypted byte strings. Format: the plain length n as 4 bytes
// little-endian, then ceil(n / 16) AES-256 blocks, each encrypted on its own
// (no chaining, no IV), the last one filled up with zero bytes. The key is the
// 32-character upper-case MD5 hex of the password, used as 32 key bytes.
//
// This is obfuscation, not strong protection: the key comes from one unsalted
// MD5, equal blocks encrypt equally, and nothing detects a wrong password or
// tampering (decryption then yields n meaningless bytes).
#include <cstdint>
#include <string>

// direction 1 encrypts, any other value decrypts. Refused with out untouched:
// null out, empty password, empty data (encrypting), data of 4 bytes or fewer
// (decrypting), more plain bytes than the length field holds (encrypting).
// Refused with out empty: a stated length beyond the data, or a block part
// that is not a whole number of blocks (decrypting).
bool cryptString(std::string data, std::string password, std::string* out, uint8_t direction);
bool encryptString(const std::string& data, const std::string& password, std::string* out);
bool decryptString(const std::string& data, const std::string& password, std::string* out);
