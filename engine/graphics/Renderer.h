#pragma once
// The engine's abstract rendering device, through which meshes, sprites and
// textures draw and textures are made. GLRenderer, in the platform layer,
// draws with the fixed-function GL pipeline and makes the window;
// NullRenderer does nothing.
#include <cstdint>

#include "engine/core/Float3.h"

struct MeshVertex;
class Material;
class Mesh;

class Renderer {
public:
    Renderer() = default;
    virtual ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    virtual bool init() = 0;
    virtual void shutdown() = 0;
    virtual void beginFrame() = 0;
    virtual void endFrame() = 0;
    virtual void setViewport(int32_t width, int32_t height) = 0;
    virtual void setPerspective(float fovy, float aspect, float zNear, float zFar) = 0;
    virtual void pushMatrix() = 0;
    virtual void pushCameraMatrix() = 0;
    virtual void translate(const ORVA_Float3& position) = 0;
    virtual void rotate(const ORVA_Float3& angles) = 0;
    virtual void scale(const ORVA_Float3& factors) = 0;
    virtual void setShadeModel(uint8_t smooth) = 0;
    // Null stands for a default Material.
    virtual void setMaterial(const Material* material) = 0;
    virtual void drawTriangles(const MeshVertex* vertices, int32_t count) = 0;
    virtual void popMatrix() = 0;
    virtual void drawMesh(const MeshVertex* vertices, int32_t count, const Material* material, const Mesh* mesh,
                          const ORVA_Float3* position, const ORVA_Float3* angles, const ORVA_Float3* scale,
                          uint8_t smooth) = 0;
    virtual float getFovy() = 0;
    virtual float getAspect() = 0;

    // The pixels of a texture to make: rows from the bottom (t = 0) up, 4
    // bytes a pixel (R, G, B, A), or one 16-bit word R4 G4 B4 A4 a pixel
    // when rgba4444 is set.
    struct TextureImage {
        const void* pixels;
        uint32_t width;
        uint32_t height;
        int32_t filter;  // 0 nearest, 2 mipmaps, any other value linear
        bool rgba4444;
    };
    // Whether makeTexture can run now, on the calling thread.
    virtual bool canMakeTextures() = 0;
    // Name of a new texture holding the pixels, left bound; 0 when none
    // could be made.
    virtual uint32_t makeTexture(const TextureImage& image) = 0;
    // Deletes a texture that makeTexture made; nothing for 0, or when the
    // texture cannot be reached from the calling thread (its name is then
    // dropped with its context).
    virtual void deleteTexture(uint32_t name) = 0;

    uint8_t isInitialised() const { return initialised; }

    // Shared by every renderer; stored without touching GL.
    static void setFovy(float fovy);
    static void setAspect(float aspect);

    // The engine-wide current renderer (what App::getRenderer returns).
    static Renderer* getCurrent();
    static void setCurrent(Renderer* renderer);

protected:
    uint8_t initialised = 0;
    static float s_fovy;
    static float s_aspect;
};
