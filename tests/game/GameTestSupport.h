#pragma once
// Helpers of the game's headless tests: a renderer that records what is
// drawn, a scripted random source and the manual clock.
#include <cstdint>
#include <vector>

#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/NullRenderer.h"
#include "engine/os/Clock.h"
#include "game/Random.h"

namespace gametest {

struct Draw {
    const Mesh* mesh;
    const Texture* texture;
    float alpha;
    ORVA_Float3 position;
    ORVA_Float3 rotation;
};

class RecordingRenderer : public NullRenderer {
public:
    void drawMesh(const MeshVertex*, int32_t, const Material* m, const Mesh* mesh, const ORVA_Float3* p,
                  const ORVA_Float3* r, const ORVA_Float3*, uint8_t) override {
        draws.push_back(Draw{mesh, m ? m->getTexture() : nullptr, m ? m->getAlpha() : 1.0f, *p, *r});
    }
    std::vector<Draw> draws;
};

// Draws come from a fixed list, round and round; counts the draws.
struct ScriptedRandom {
    std::vector<uint32_t> values;
    size_t next = 0;
    uint32_t calls = 0;
    static uint32_t source(void* self) {
        auto* s = static_cast<ScriptedRandom*>(self);
        ++s->calls;
        if (s->values.empty()) return 0;
        const uint32_t v = s->values[s->next % s->values.size()];
        ++s->next;
        return v;
    }
    void install() { setRandomSource(&ScriptedRandom::source, this); }
};

// The projection the GL renderer sets up for the 480 by 272 window.
inline void useGameProjection() {
    Renderer::setFovy(75.0f);
    Renderer::setAspect(480.0f / 272.0f);
}

// Manual clock from 0 for the life of the object; the renderer records.
class HeadlessScope {
public:
    HeadlessScope() {
        os::useManualClock(true);
        os::setManualCounter(1000000);
        os::setManualTicks(1000);
        Mesh::setDrawRenderer(&renderer);
        useGameProjection();
    }
    ~HeadlessScope() {
        Mesh::setDrawRenderer(nullptr);
        setRandomSource(nullptr, nullptr);
        os::useManualClock(false);
    }
    void advanceMs(uint32_t ms) { os::advanceManualClock(static_cast<int64_t>(ms) * 1000); }
    RecordingRenderer renderer;
};

}  // namespace gametest
