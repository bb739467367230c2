#pragma once
// The engine's drawable: a triangle list with a transform, an optional
// parent (applied first) at an offset, and a material. Drawing goes through
// the current renderer.
#include <cstdint>
#include <vector>

#include "engine/core/Float3.h"
#include "engine/graphics/MeshVertex.h"

class Material;
class PhysicsBody;
class Renderer;
struct UvRect;

class Mesh {
public:
    Mesh();
    ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    // Frees the vertices; every field back to its default (scale 1, smooth
    // = the default, no parent, material or body).
    void clear();

    // Null array or count 0: false, Mesh unchanged. Otherwise the Mesh is
    // cleared and takes a copy (copy == 1) or adopts the array (an array
    // allocation of count MeshVertex that the Mesh frees later). The Mesh's
    // own array may be given: it is copied before being freed, or kept when
    // adopted; a count past its end is refused (false, Mesh unchanged).
    bool setVertices(MeshVertex* array, uint32_t count, uint8_t copy);
    bool copyVertices(const MeshVertex* array, uint32_t count);
    uint32_t getVertexCount() const { return vertexCount; }
    const MeshVertex* getVertices() const { return vertices; }
    // Vertex i, or a shared all-zero vertex past the end (read only).
    MeshVertex* getVertex(uint32_t i) const;

    // Bounds from the vertex positions; (0, 0, 0) without vertices.
    void computeBounds();
    // Scales positions and bounds so that the largest absolute bound becomes
    // 1 on each axis, times target; nothing when the bounds are all 0.
    void normalizeSize(const ORVA_Float3& target = ORVA_Float3{1, 1, 1});
    void normalizeSizeUniform(float size);

    // The "Olvane3D - Model" format: a triangle list with bounds, centre
    // and extent. Any fault clears the Mesh and returns false. loadModel
    // keeps the Mesh's material and transform; loadModelFile clears first.
    bool loadModel(const unsigned char* data, uint32_t size);
    bool loadModelFile(const char* path);

    // An axis-aligned box of 36 vertices between corners a and b, after a
    // clear. faces, when it holds exactly six entries, maps face f (+Z, -Z,
    // +X, -X, +Y, -Y) to the rectangle at f; null entries keep 0..1.
    bool buildBox(const ORVA_Float3& a, const ORVA_Float3& b, const std::vector<UvRect*>* faces);
    bool buildBoxFromCorners(const ORVA_Float3& a, const ORVA_Float3& b);
    bool buildCenteredBox(const ORVA_Float3& half);
    bool buildUnitBox();

    // A null parent changes nothing.
    void attach(Mesh* parent, const ORVA_Float3& offset);
    void detach() { parent = nullptr; }
    Mesh* getParent() const { return parent; }
    ORVA_Float3 getOffset() const { return offset; }

    void setMaterial(Material* m) { material = m; }
    Material* getMaterial() const { return material; }

    void setSmooth(uint8_t s) { smooth = s; }
    uint8_t getSmooth() const { return smooth; }

    void setPosition(const ORVA_Float3& p) { position = p; }
    void setPosition(const ORVA_Float3& p, uint8_t add);
    ORVA_Float3 getPosition() const { return position; }
    void setRotation(const ORVA_Float3& r) { rotation = r; }
    void setRotation(const ORVA_Float3& r, uint8_t add);
    ORVA_Float3 getRotation() const { return rotation; }
    // Components equal to 0 or not a number become 1, in value itself too.
    void setScale(ORVA_Float3& value);
    void setScale(float s);
    ORVA_Float3 getScale() const { return scale; }

    void setPhysicsBody(PhysicsBody* body) { physicsBody = body; }
    PhysicsBody* getPhysicsBody() const { return physicsBody; }
    // 1 when a body is linked and created, else 0.
    uint8_t hasCreatedBody() const;

    ORVA_Float3 getBoundsMin() const { return boundsMin; }
    ORVA_Float3 getBoundsMax() const { return boundsMax; }
    ORVA_Float3 getCentre() const { return centre; }
    float getExtent() const { return extent; }

    // Hands vertices, material, parent chain and transform to the renderer
    // found on the first draw; nothing without vertices or when the
    // material's alpha is below 0.05 (or not a number). A created physics
    // body gives position and rotation first (renderer's rotation order).
    void draw();

    // The parent chain of mesh, root first, through the current renderer's
    // translate and rotate.
    static void applyParentTransformsViaRenderer(const Mesh* mesh);

    // The renderer remembered by the first draw (null before). Setting null
    // makes the next draw take the current renderer again; a renderer that
    // is destroyed while remembered must be forgotten this way.
    static Renderer* getDrawRenderer();
    static void setDrawRenderer(Renderer* renderer);

    static void setDefaultSmooth(uint8_t s);
    static uint8_t getDefaultSmooth();
    static uint8_t setOrGetDefaultSmooth(uint8_t value, uint8_t set);

    static uint8_t defaultSmooth;

protected:
    Mesh* parent = nullptr;
    ORVA_Float3 offset{};
    MeshVertex* vertices = nullptr;
    uint32_t vertexCount = 0;
    Material* material = nullptr;
    uint8_t smooth = 1;
    ORVA_Float3 position{};
    ORVA_Float3 rotation{};
    ORVA_Float3 scale{1, 1, 1};
    PhysicsBody* physicsBody = nullptr;
    ORVA_Float3 boundsMin{};
    ORVA_Float3 boundsMax{};
    ORVA_Float3 centre{};
    float extent = 0;
};

// The larger of |a| and |b|.
float maxAbs(float a, float b);
