// IniDocument::load of a 1 MB file holding 100,000 keys in one section, and
// of 40,000 sections of one key each; lookups of every key afterwards.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/BenchUtil.h"
#include "engine/data/IniDocument.h"

namespace {

// Generates two INI texts once in a scratch folder, then times loading each of them and looking up
// the keys of the first. The load benchmarks create a new IniDocument per iteration, so its
// construction and destruction count too, while the lookup benchmark loads once ahead of its loop.
// The folder member has to precede the two paths derived from it.
struct Files {
    benchutil::ScratchDir dir;
    std::string oneSection = dir / "keys.ini";
    std::string manySections = dir / "sections.ini";
    Files() {
        std::string text = "[Big]\n";
        for (int i = 0; i < 100000; ++i) text += "key" + std::to_string(i) + "=value\n";
        benchutil::writeFile(oneSection, text);
        text.clear();
        for (int i = 0; i < 40000; ++i) text += "[S" + std::to_string(i) + "]\nk=v\n";
        benchutil::writeFile(manySections, text);
    }
};

Files& files() {
    static Files f;
    return f;
}

void BM_IniLoad100kKeys(benchmark::State& state) {
    for (auto _ : state) {
        IniDocument ini;
        benchmark::DoNotOptimize(ini.load(files().oneSection.c_str()));
    }
}
BENCHMARK(BM_IniLoad100kKeys)->Unit(benchmark::kMillisecond);

void BM_IniLoad40kSections(benchmark::State& state) {
    for (auto _ : state) {
        IniDocument ini;
        benchmark::DoNotOptimize(ini.load(files().manySections.c_str()));
    }
}
BENCHMARK(BM_IniLoad40kSections)->Unit(benchmark::kMillisecond);

void BM_IniGetEveryKey(benchmark::State& state) {
    IniDocument ini;
    ini.load(files().oneSection.c_str());
    for (auto _ : state) {
        // One iteration is 100,000 lookups, key0 to key99999, including building each name; the
        // bound must match the count written by Files.
        for (int i = 0; i < 100000; ++i)
            benchmark::DoNotOptimize(ini.get("Big", ("key" + std::to_string(i)).c_str(), ""));
    }
}
BENCHMARK(BM_IniGetEveryKey)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
