/*
 * Stands in for a real renderer by storing the arguments of drawMesh, translate and rotate in
 * vectors and answering the other calls with nothing or a fixed result. A test makes it the
 * current or the draw renderer, draws, then reads the vectors, which grow in call order until the
 * test clears them.
 */
#pragma once
// A renderer that records what meshes hand it, for tests that check the
// draw calls rather than pixels.
#include <vector>

#include "engine/graphics/MeshVertex.h"
#include "engine/graphics/Renderer.h"

namespace meshtest {

// Records every drawMesh call with copies of what it was given.
class RecordingRenderer : public Renderer {
public:
    struct Call {
        // The pointer is stored, not the vertices behind it, so read through it while the mesh
        // still holds that array.
        const MeshVertex* vertices;
        int32_t count;
        const Material* material;
        const Mesh* mesh;
        ORVA_Float3 position, angles, scale;
        uint8_t smooth;
    };
    std::vector<Call> calls;
    std::vector<char> ops;  // 't' translate, 'r' rotate
    // Runs parallel to ops: opValues[i] is the argument of the call noted in ops[i], so both must
    // be pushed together.
    std::vector<ORVA_Float3> opValues;

    bool init() override { return true; }
    void shutdown() override {}
    void beginFrame() override {}
    void endFrame() override {}
    void setViewport(int32_t, int32_t) override {}
    void setPerspective(float, float, float, float) override {}
    void pushMatrix() override {}
    void pushCameraMatrix() override {}
    void translate(const ORVA_Float3& p) override {
        ops.push_back('t');
        opValues.push_back(p);
    }
    void rotate(const ORVA_Float3& a) override {
        ops.push_back('r');
        opValues.push_back(a);
    }
    void scale(const ORVA_Float3&) override {}
    void setShadeModel(uint8_t) override {}
    void setMaterial(const Material*) override {}
    void drawTriangles(const MeshVertex*, int32_t) override {}
    void popMatrix() override {}
    void drawMesh(const MeshVertex* v, int32_t n, const Material* m, const Mesh* mesh, const ORVA_Float3* p,
                  const ORVA_Float3* a, const ORVA_Float3* s, uint8_t smooth) override {
        // Position, angles and scale are dereferenced here, so a caller must pass all three;
        // material may be null.
        calls.push_back(Call{v, n, m, mesh, *p, *a, *s, smooth});
    }
    float getFovy() override { return s_fovy; }
    float getAspect() override { return s_aspect; }
    bool canMakeTextures() override { return false; }
    uint32_t makeTexture(const TextureImage&) override { return 0; }
    void deleteTexture(uint32_t) override {}
};

}  // namespace meshtest
