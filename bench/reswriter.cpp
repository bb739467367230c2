// Packing 200 files of 256 KiB with the archive tool as a whole process,
// side by side with tar -cf on the same files; and one entry's read from
// archives of very different sizes.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "bench/BenchUtil.h"
#include "engine/data/ResourceReader.h"
#include "engine/data/ResourceWriter.h"

namespace {

constexpr int kFiles = 200;
constexpr size_t kFileSize = 256 * 1024;

struct PackSet {
    benchutil::ScratchDir dir;
    std::string props = dir / "files.properties";
    PackSet() {
        std::string list;
        if (mkdir((dir / "src").c_str(), 0700) != 0) return;
        for (int i = 0; i < kFiles; ++i) {
            const std::string name = "file" + std::to_string(i) + ".bin";
            benchutil::writeFile(dir / ("src/" + name), benchutil::randomBytes(kFileSize, static_cast<uint32_t>(i)));
            list += name + "=" + (dir / ("src/" + name)) + "\n";
        }
        benchutil::writeFile(props, list);
    }
};

PackSet& packSet() {
    static PackSet set;
    return set;
}

void BM_ResWriterPack200Files(benchmark::State& state) {
    PackSet& set = packSet();
    const std::string archive = set.dir / "out.res";
    for (auto _ : state) {
        state.PauseTiming();
        benchutil::writeFile(archive, "");
        state.ResumeTiming();
        if (benchutil::run({QUILL_EXE_PATH, "/resWriter", "-f=" + archive, "-a=" + set.props}) != 0) {
            state.SkipWithError("the archive tool failed");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFiles * int64_t(kFileSize));
}
BENCHMARK(BM_ResWriterPack200Files)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TarCreate200Files(benchmark::State& state) {
    PackSet& set = packSet();
    const std::string archive = set.dir / "out.tar";
    for (auto _ : state) {
        state.PauseTiming();
        unlink(archive.c_str());
        state.ResumeTiming();
        if (benchutil::run({"tar", "-cf", archive, "-C", set.dir.path(), "src"}) != 0) {
            state.SkipWithError("tar failed");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFiles * int64_t(kFileSize));
}
BENCHMARK(BM_TarCreate200Files)->Unit(benchmark::kMillisecond)->UseRealTime();

// One 64 KiB entry read from archives that differ in size by orders of
// magnitude (a sparse lead-in of up to 3 GiB, or many other entries): the
// read is one seek and one read, so its time stays the same.
void BM_ReaderReadOneEntry(benchmark::State& state) {
    const int64_t leadIn = state.range(0);
    const int others = static_cast<int>(state.range(1));
    benchutil::ScratchDir dir;
    const std::string archive = dir / "a.res";
    benchutil::writeFile(archive, "");
    if (leadIn > 0 && truncate(archive.c_str(), leadIn) != 0) {
        state.SkipWithError("truncate failed");
        return;
    }
    benchutil::writeFile(dir / "target", benchutil::randomBytes(64 * 1024, 1));
    benchutil::writeFile(dir / "other", benchutil::randomBytes(4096, 2));
    ResourceWriter w;
    w.open(archive);
    for (int i = 0; i < others; ++i) w.add("o" + std::to_string(i), dir / "other");
    w.add("target", dir / "target");
    if (!w.writeQuiet()) {
        state.SkipWithError("write failed");
        return;
    }
    ResourceReader r;
    if (!r.open(archive)) {
        state.SkipWithError("open failed");
        return;
    }
    std::string out;
    for (auto _ : state) {
        if (!r.read("target", &out)) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 64 * 1024);
    state.counters["archive_MiB"] = double(leadIn + others * 4096 + 65536) / (1 << 20);
}
BENCHMARK(BM_ReaderReadOneEntry)
    ->Args({0, 0})
    ->Args({64 << 20, 0})
    ->Args({int64_t(3) << 30, 0})
    ->Args({0, 20000})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
