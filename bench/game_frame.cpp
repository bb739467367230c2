// One frame of play headless: the four boards updated with a 16 ms step,
// the background, the tower and the front board drawn through the null
// renderer. Reports the heap allocations a warm frame makes (none).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/graphics/Mesh.h"
#include "engine/graphics/NullRenderer.h"
#include "engine/graphics/Renderer.h"
#include "game/GameFlow.h"
#include "game/GameWorld.h"
#include "game/SplashShow.h"

namespace {
std::atomic<uint64_t> g_allocations{0};
}

// Counting replacements of the global allocation functions.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    ++g_allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    ++g_allocations;
    return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return operator new(n, std::nothrow); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

void frame(GameWorld& world) {
    world.clearActionCache();
    playStep(16);
}

void BM_PlayFrame(benchmark::State& state) {
    Renderer::setFovy(75.0f);
    Renderer::setAspect(1.7777778f);
    Mesh::setDrawRenderer(NullRenderer::instance());
    GameWorld& world = gameWorld();
    world.loadWorld();
    // Pictures with pixels, so that every draw has a texture to hand over.
    for (Texture* t : {&wallTexture, &blocksTexture, &backgroundTexture, &background1Texture}) {
        uint8_t* px = new uint8_t[64 * 64 * 4]();
        t->setPixels(px, 64, 64);
    }
    BackgroundLayers::setPair(&backgroundTexture, &background1Texture);
    for (int i = 0; i < 2000; ++i) frame(world);  // warm: past the crossfade, boards in play
    const uint64_t before = g_allocations.load();
    uint64_t frames = 0;
    for (auto _ : state) {
        frame(world);
        ++frames;
    }
    const uint64_t allocations = g_allocations.load() - before;
    state.counters["allocs_per_frame"] = frames ? static_cast<double>(allocations) / frames : 0.0;
    state.counters["allocs_total"] = static_cast<double>(allocations);
    Mesh::setDrawRenderer(nullptr);
}
BENCHMARK(BM_PlayFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
