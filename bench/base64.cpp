// base64Encode and base64Decode of 64 MiB, side by side with the system's
// base64 -w 0 and base64 -d run on the same data (whole processes reading
// the page-cached file and writing to /dev/null).
#include <benchmark/benchmark.h>

#include <string>

#include "bench/BenchUtil.h"
#include "engine/data/Encoding.h"

namespace {

// All four benchmarks work on one data set that the first call to data() builds, so encoders and
// decoders see the same bytes. Each calls data() before its loop, which keeps the setup out of the
// measured time. Wall-clock time is used because a child process's work would not show in this
// process's CPU time.
constexpr size_t kSize = size_t(64) << 20;

struct Data {
    // Must stay the first member: rawPath and encodedPath are built from it, and members are
    // initialised in declaration order.
    benchutil::ScratchDir dir;
    std::string raw = benchutil::randomBytes(kSize, 42);
    std::string encoded;
    std::string rawPath = dir / "raw.bin";
    std::string encodedPath = dir / "raw.b64";
    Data() {
        base64Encode(raw, &encoded);
        benchutil::writeFile(rawPath, raw);
        benchutil::writeFile(encodedPath, encoded);
    }
};

Data& data() {
    static Data d;
    return d;
}

void BM_Base64Encode(benchmark::State& state) {
    Data& d = data();
    std::string out;
    for (auto _ : state) {
        base64Encode(d.raw, &out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}
BENCHMARK(BM_Base64Encode)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SystemBase64Encode(benchmark::State& state) {
    Data& d = data();
    for (auto _ : state) {
        if (benchutil::run({"base64", "-w", "0", d.rawPath}) != 0) state.SkipWithError("base64 failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}
BENCHMARK(BM_SystemBase64Encode)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Base64Decode(benchmark::State& state) {
    Data& d = data();
    std::string out;
    for (auto _ : state) {
        if (!base64Decode(d.encoded, &out)) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(out.data());
    }
    // Counts the raw bytes produced, not the text read (64 MiB raw is about 85.3 MiB of base64),
    // so decode and encode rates share one scale.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}
BENCHMARK(BM_Base64Decode)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SystemBase64Decode(benchmark::State& state) {
    Data& d = data();
    for (auto _ : state) {
        if (benchutil::run({"base64", "-d", d.encodedPath}) != 0) state.SkipWithError("base64 -d failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}
BENCHMARK(BM_SystemBase64Decode)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
