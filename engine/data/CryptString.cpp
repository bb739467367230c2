/*
 * Encrypts or decrypts a string with a key derived from a password. encryptString and
 * decryptString pass through cryptString, which checks the arguments that run relies on; run then
 * handles the length field, the key and the blocks. Key material and block buffers are overwritten
 * once the block loop is done.
 */
#include "engine/data/CryptString.h"

#include <cstring>

#include "engine/data/Aes.h"
#include "engine/data/Md5.h"

namespace {

// Zeroes memory in a way the optimiser may not drop.
void wipe(void* p, size_t n) {
    volatile uint8_t* b = static_cast<volatile uint8_t*>(p);
    while (n--) *b++ = 0;
}

void wipe(std::string& s) {
    if (!s.empty()) wipe(&s[0], s.size());
}

bool run(const std::string& data, const std::string& password, std::string* out, bool encrypting) {
    size_t at = 0;
    uint32_t n = 0;
    out->clear();
    if (encrypting) {
        n = uint32_t(data.size());
        // Low byte first: a length of 300 is stored as 2c 01 00 00.
        const char length[4] = {char(n), char(n >> 8), char(n >> 16), char(n >> 24)};
        out->append(length, 4);
        out->reserve(4 + (data.size() + 15) / 16 * 16);
    } else {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(data.data());
        // Reading four bytes here relies on cryptString having refused data of 4 bytes or fewer.
        n = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
        at = 4;
        const uint64_t blockBytes = uint64_t(data.size()) - 4;
        if (uint64_t(n) > blockBytes || blockBytes % 16 != 0) return false;
        out->reserve(size_t(blockBytes));
    }

    std::string key;
    if (!md5Hex(password, &key, 0)) return false;
    AesContext aes;
    aesSetKey(&aes, reinterpret_cast<const uint8_t*>(key.data()), 256);
    wipe(key);

    uint8_t in[16], result[16];
    for (; at < data.size(); at += 16) {
        // Only encryption can meet a short last block, which the memset pads with zeros; for
        // decryption the size check above guarantees full blocks.
        const size_t take = data.size() - at < 16 ? data.size() - at : 16;
        std::memset(in, 0, sizeof in);
        std::memcpy(in, data.data() + at, take);
        if (encrypting) aesEncryptBlock(&aes, in, result);
        else aesDecryptBlock(&aes, in, result);
        out->append(reinterpret_cast<const char*>(result), 16);
    }
    wipe(in, sizeof in);
    wipe(result, sizeof result);
    wipe(&aes, sizeof aes);

    // Drops the zero padding: n = 20 decrypts to 32 bytes and is cut back to 20.
    if (!encrypting && out->size() > n) out->resize(n);
    return true;
}

}  // namespace

// The password is taken by value so that the wipe at the end clears this copy and not the caller's
// string.
bool cryptString(std::string data, std::string password, std::string* out, uint8_t direction) {
    const bool encrypting = direction == 1;
    bool ok = false;
    if (out != nullptr && !password.empty()) {
        if (encrypting) ok = !data.empty() && uint64_t(data.size()) <= UINT32_MAX;
        else ok = data.size() > 4;
        if (ok) ok = run(data, password, out, encrypting);
    }
    wipe(password);
    return ok;
}

bool encryptString(const std::string& data, const std::string& password, std::string* out) {
    return cryptString(data, password, out, 1);
}

bool decryptString(const std::string& data, const std::string& password, std::string* out) {
    return cryptString(data, password, out, 0);
}
