#pragma once
// Records what the side screens draw: per draw the mesh, its parent, the
// material's texture and alpha, the transform and a copy of the vertices,
// plus the placement of known sprites. Installs itself as the meshes'
// renderer and the manual clock for its lifetime.
#include <cstdint>
#include <set>
#include <vector>

#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/NullRenderer.h"
#include "engine/graphics/Sprite.h"
#include "engine/os/Clock.h"

namespace screentest {

struct Draw {
    const Mesh* mesh;
    const Mesh* parent;
    const Texture* texture;
    float alpha;
    ORVA_Float3 colour;
    ORVA_Float3 position;
    ORVA_Float3 rotation;
    std::vector<MeshVertex> vertices;
    // Placement of a known sprite (zero for other meshes).
    float left, top, width, height;

    float minU() const { return extreme(&MeshVertex::u, true); }
    float maxU() const { return extreme(&MeshVertex::u, false); }
    float minV() const { return extreme(&MeshVertex::v, true); }
    float maxV() const { return extreme(&MeshVertex::v, false); }
    float extreme(float MeshVertex::*field, bool lowest) const {
        float r = vertices.empty() ? 0 : vertices[0].*field;
        for (const MeshVertex& v : vertices) r = lowest ? (v.*field < r ? v.*field : r) : (v.*field > r ? v.*field : r);
        return r;
    }
};

class Recorder : public NullRenderer {
public:
    Recorder() {
        os::useManualClock(true);
        os::setManualCounter(10000000);
        os::setManualTicks(10000);
        Mesh::setDrawRenderer(this);
    }
    ~Recorder() override {
        Mesh::setDrawRenderer(nullptr);
        os::useManualClock(false);
    }
    void drawMesh(const MeshVertex* v, int32_t n, const Material* m, const Mesh* mesh, const ORVA_Float3* p,
                  const ORVA_Float3* r, const ORVA_Float3*, uint8_t) override {
        Draw d{mesh,
               mesh ? mesh->getParent() : nullptr,
               m ? m->getTexture() : nullptr,
               m ? m->getAlpha() : 1.0f,
               m ? m->getColour() : ORVA_Float3{1, 1, 1},
               *p,
               *r,
               std::vector<MeshVertex>(v, v + n),
               0,
               0,
               0,
               0};
        if (allSprites || sprites.count(mesh)) {
            const Sprite* s = static_cast<const Sprite*>(mesh);
            d.left = s->getLeft();
            d.top = s->getTop();
            d.width = s->getWidth();
            d.height = s->getHeight();
        }
        draws.push_back(d);
    }
    void advanceMs(uint32_t ms) { os::advanceManualClock(static_cast<int64_t>(ms) * 1000); }
    void knowSprite(const Sprite* s) { sprites.insert(s); }

    std::vector<Draw> draws;
    std::set<const Mesh*> sprites;
    bool allSprites = false;  // every mesh drawn is a Sprite
};

}  // namespace screentest
