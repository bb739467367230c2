// Packing 200 files of 256 KiB and 20,000 files of 200 to 2000 bytes with the
// archive tool as a whole process, side by side with tar -cf on the same
// files, and with the writer alone; and one entry's read from archives of very
// different sizes.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "bench/BenchUtil.h"
#include "engine/data/ResourceReader.h"
#include "engine/data/ResourceWriter.h"

namespace {

// A folder of source files and the properties file that names them: count
// files with sizes spread from minSize to maxSize.
struct PackSet {
    benchutil::ScratchDir dir;
    std::string props = dir / "files.properties";
    int64_t bytes = 0;
    PackSet(int count, size_t minSize, size_t maxSize) {
        std::string list;
        if (mkdir((dir / "src").c_str(), 0700) != 0) return;
        for (int i = 0; i < count; ++i) {
            const std::string name = "file" + std::to_string(i) + ".bin";
            const size_t size = minSize + (maxSize - minSize) * static_cast<size_t>((i * 7919) % 1000) / 999;
            benchutil::writeFile(dir / ("src/" + name), benchutil::randomBytes(size, static_cast<uint32_t>(i)));
            list += name + "=" + (dir / ("src/" + name)) + "\n";
            bytes += static_cast<int64_t>(size);
        }
        benchutil::writeFile(props, list);
    }
};

// 200 files of 256 KiB, and 20,000 files of 200 to 2000 bytes.
PackSet& packSet(int which) {
    static PackSet large(200, 256 * 1024, 256 * 1024);
    static PackSet small(20000, 200, 2000);
    return which == 0 ? large : small;
}

// The archive tool as a whole process, packing into an empty file.
void BM_ResWriterPack(benchmark::State& state) {
    PackSet& set = packSet(static_cast<int>(state.range(0)));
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
    state.SetBytesProcessed(int64_t(state.iterations()) * set.bytes);
}
BENCHMARK(BM_ResWriterPack)->ArgName("set")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// tar -cf over the same folder, also as a whole process.
void BM_TarCreate(benchmark::State& state) {
    PackSet& set = packSet(static_cast<int>(state.range(0)));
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
    state.SetBytesProcessed(int64_t(state.iterations()) * set.bytes);
}
BENCHMARK(BM_TarCreate)->ArgName("set")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The writer alone, in this process: no start-up, no properties file.
void BM_WriterInProcess(benchmark::State& state) {
    PackSet& set = packSet(static_cast<int>(state.range(0)));
    const int count = state.range(0) == 0 ? 200 : 20000;
    const std::string archive = set.dir / "inproc.res";
    for (auto _ : state) {
        state.PauseTiming();
        benchutil::writeFile(archive, "");
        state.ResumeTiming();
        ResourceWriter w;
        w.open(archive);
        for (int i = 0; i < count; ++i)
            w.add("f" + std::to_string(i), set.dir / ("src/file" + std::to_string(i) + ".bin"));
        if (!w.writeQuiet()) {
            state.SkipWithError("write failed");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * set.bytes);
}
BENCHMARK(BM_WriterInProcess)->ArgName("set")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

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
