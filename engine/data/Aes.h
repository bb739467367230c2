#pragma once
// AES block cipher (FIPS-197) with 128-, 192- and 256-bit keys, one 16-byte
// block at a time, and CBC chaining over whole blocks. Table-driven: four
// lookup tables per direction, round loops written out.
#include <cstdint>

struct AesContext {
    uint32_t encryptKeys[64];  // 4 * (rounds + 1) used
    uint32_t decryptKeys[64];  // equivalent-inverse-cipher schedule, in use order
    int32_t rounds;            // 10, 12 or 14; 0 after an unsupported key size
};

// Sets both schedules for a key of bits / 8 bytes. An unsupported size (or a
// null key) leaves rounds 0 and both schedules zero; a null context is ignored.
void aesSetKey(AesContext* context, const uint8_t* key, int32_t bits);

// Input and output may be the same 16 bytes.
void aesEncryptBlock(const AesContext* context, const uint8_t* input, uint8_t* output);
void aesDecryptBlock(const AesContext* context, const uint8_t* input, uint8_t* output);

// CBC over length / 16 whole blocks; a trailing partial block is neither
// read nor written. The IV is updated so that a further call continues the
// chain. Input and output may be the same buffer.
void aesCbcEncrypt(const AesContext* context, uint8_t* iv, const uint8_t* input, uint8_t* output, int32_t length);
void aesCbcDecrypt(const AesContext* context, uint8_t* iv, const uint8_t* input, uint8_t* output, int32_t length);

// The cipher's tables. Forward/reverse tables k are table 0 rotated right by
// 8k bits. The key-inverse tables (InvMixColumns by lookup) are built on the
// first supported key setup and are zero before it.
const uint8_t* aesForwardSbox();
const uint32_t* aesForwardTable0();
const uint32_t* aesForwardTable1();
const uint32_t* aesForwardTable2();
const uint32_t* aesForwardTable3();
const uint8_t* aesReverseSbox();
const uint32_t* aesReverseTable0();
const uint32_t* aesReverseTable1();
const uint32_t* aesReverseTable2();
const uint32_t* aesReverseTable3();
const uint32_t* aesRoundConstants();
const uint32_t* aesKeyInverseTable0();
const uint32_t* aesKeyInverseTable1();
const uint32_t* aesKeyInverseTable2();
const uint32_t* aesKeyInverseTable3();
