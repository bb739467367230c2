// Hot math paths: quaternion product, matrix from quaternion, interpolation.
// All three work on plain values and locals; none allocates.
#include <benchmark/benchmark.h>

#include "engine/core/MathUtil.h"
#include "engine/core/Matrix4.h"
#include "engine/core/Quaternion.h"

namespace {

// Each benchmark times one small operation per iteration, with DoNotOptimize keeping unread
// results from being discarded. The product is fed back into its left operand, so every
// multiplication depends on the one before.
void BM_QuaternionProduct(benchmark::State& state) {
    Math::Quaternion a(10.0f, 20.0f, 30.0f);
    const Math::Quaternion b(-5.0f, 1.0f, 2.5f);
    for (auto _ : state) {
        a *= b;
        benchmark::DoNotOptimize(a);
    }
}
BENCHMARK(BM_QuaternionProduct);

void BM_MatrixFromQuaternion(benchmark::State& state) {
    Math::Quaternion q(10.0f, 20.0f, 30.0f);
    Math::Matrix4 m;
    for (auto _ : state) {
        // Treats q as possibly changed, so the conversion cannot be computed once and reused.
        benchmark::DoNotOptimize(q);
        q.toMatrix(&m);
        benchmark::DoNotOptimize(m);
    }
}
BENCHMARK(BM_MatrixFromQuaternion);

void BM_Interpolate(benchmark::State& state) {
    uint32_t elapsed = 0;
    for (auto _ : state) {
        double v = Math::interpolate(750, elapsed, -90.0, 90.0);
        benchmark::DoNotOptimize(v);
        // Wraps 1023 to 0, so the input passes through values below and above 750.
        elapsed = (elapsed + 1) & 1023;
    }
}
BENCHMARK(BM_Interpolate);

}  // namespace

BENCHMARK_MAIN();
