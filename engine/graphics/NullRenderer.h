/*
 * Implements the Renderer interface with inline bodies that draw nothing, so code that goes
 * through the current renderer can run without a window or a graphics context. The class adds no
 * data of its own: it uses just the base class's initialised flag and its shared view values.
 */
#pragma once
// Renderer that does nothing, for running logic without output.
#include "engine/graphics/Renderer.h"

class NullRenderer : public Renderer {
public:
    static NullRenderer* instance();

    NullRenderer() = default;
    ~NullRenderer() override;

    bool init() override { return true; }
    void shutdown() override { initialised = 0; }
    void beginFrame() override {}
    void endFrame() override {}
    void setViewport(int32_t, int32_t) override {}
    void setPerspective(float, float, float, float) override {}
    void pushMatrix() override { pushCameraMatrix(); }
    void pushCameraMatrix() override {}
    void translate(const ORVA_Float3&) override {}
    void rotate(const ORVA_Float3&) override {}
    void scale(const ORVA_Float3&) override {}
    void setShadeModel(uint8_t) override {}
    void setMaterial(const Material*) override {}
    void drawTriangles(const MeshVertex*, int32_t) override {}
    void popMatrix() override {}
    void drawMesh(const MeshVertex*, int32_t, const Material*, const Mesh*, const ORVA_Float3*, const ORVA_Float3*,
                  const ORVA_Float3*, uint8_t) override {}
    // Reads the value stored by Renderer::setFovy; the arguments of setPerspective are dropped
    // here, so they do not change it.
    float getFovy() override { return s_fovy; }
    float getAspect() override { return s_aspect; }
    // Makes no textures: a Texture stays loaded with its pixels.
    bool canMakeTextures() override { return false; }
    uint32_t makeTexture(const TextureImage&) override { return 0; }
    void deleteTexture(uint32_t) override {}
};
