#pragma once
// Fixed-function OpenGL renderer; its init makes the main window and the
// GL context.
#include "engine/graphics/Renderer.h"

namespace os {
struct GLContext;
}

class GLRenderer : public Renderer {
public:
    static GLRenderer* instance();

    GLRenderer() = default;
    ~GLRenderer() override;

    bool init() override;
    void shutdown() override;
    void beginFrame() override;
    void endFrame() override;
    void setViewport(int32_t width, int32_t height) override;
    void setPerspective(float fovy, float aspect, float zNear, float zFar) override;
    void pushMatrix() override;
    void pushCameraMatrix() override;
    void translate(const ORVA_Float3& position) override;
    void rotate(const ORVA_Float3& angles) override;
    void scale(const ORVA_Float3& factors) override;
    void setShadeModel(uint8_t smooth) override;
    void setMaterial(const Material* material) override;
    void drawTriangles(const MeshVertex* vertices, int32_t count) override;
    void popMatrix() override;
    void drawMesh(const MeshVertex* vertices, int32_t count, const Material* material, const Mesh* mesh,
                  const ORVA_Float3* position, const ORVA_Float3* angles, const ORVA_Float3* scale,
                  uint8_t smooth) override;
    float getFovy() override;
    float getAspect() override;
    // Textures need this thread's GL context current.
    bool canMakeTextures() override;
    uint32_t makeTexture(const TextureImage& image) override;
    void deleteTexture(uint32_t name) override;

    // The one GL context of the process, or null.
    static os::GLContext* getContext();

private:
    static void releaseContext();
};

// Applies the current camera to the current GL matrix.
void applyCamera();
// Applies a mesh's parent chain, root first.
void applyParentTransforms(const Mesh* mesh);
// Makes the GLRenderer current and initialises it.
bool initRenderer();
// Why the last GLRenderer init failed, in words for a user ("no display
// (DISPLAY is not set)"); "" when none has failed.
const char* rendererInitFailure();
