// MD5 throughput over a 256 MiB buffer and AES-256 single-block encryption,
// for comparison with md5sum and the software path of the system's cipher tool.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/data/Aes.h"
#include "engine/data/CryptString.h"
#include "engine/data/Md5.h"

namespace {

const std::vector<uint8_t>& bigBuffer() {
    static const std::vector<uint8_t> buf = [] {
        std::vector<uint8_t> b(size_t(256) << 20);
        uint32_t x = 12345;
        for (auto& v : b) {
            x = x * 1103515245u + 12345u;
            v = uint8_t(x >> 24);
        }
        return b;
    }();
    return buf;
}

void BM_Md5Update256MiB(benchmark::State& state) {
    const std::vector<uint8_t>& buf = bigBuffer();
    for (auto _ : state) {
        Md5Context ctx;
        md5Init(&ctx);
        md5Update(&ctx, buf.data(), int32_t(buf.size()));
        uint8_t digest[16];
        md5Final(&ctx, digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buf.size()));
}
BENCHMARK(BM_Md5Update256MiB)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Arguments: key bits, buffer bytes (the cipher tool's speed test uses the
// same buffer sizes).
void BM_AesEncryptBlock(benchmark::State& state) {
    const int bits = int(state.range(0));
    uint8_t key[32];
    for (int i = 0; i < 32; ++i) key[i] = uint8_t(i * 13 + 7);
    AesContext ctx;
    aesSetKey(&ctx, key, bits);
    // Blocks of the buffer, one call each (the same shape as an ECB pass).
    std::vector<uint8_t> buf(size_t(state.range(1)), 0x5c);
    for (auto _ : state) {
        for (size_t at = 0; at < buf.size(); at += 16) aesEncryptBlock(&ctx, &buf[at], &buf[at]);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buf.size()));
}
BENCHMARK(BM_AesEncryptBlock)->Args({128, 16384})->Args({256, 1024})->Args({256, 16384});

void BM_AesDecryptBlock256(benchmark::State& state) {
    uint8_t key[32] = {1, 2, 3};
    AesContext ctx;
    aesSetKey(&ctx, key, 256);
    std::vector<uint8_t> buf(16384, 0xa3);
    for (auto _ : state) {
        for (size_t at = 0; at < buf.size(); at += 16) aesDecryptBlock(&ctx, &buf[at], &buf[at]);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buf.size()));
}
BENCHMARK(BM_AesDecryptBlock256);

void BM_EncryptString64KiB(benchmark::State& state) {
    const std::string plain(65536, 'q');
    std::string out;
    for (auto _ : state) {
        encryptString(plain, "password", &out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(plain.size()));
}
BENCHMARK(BM_EncryptString64KiB);

}  // namespace

BENCHMARK_MAIN();
