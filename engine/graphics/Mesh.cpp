/*
 * Keeps a mesh's vertices and transform and passes them to a renderer. A Mesh owns its vertex
 * array and frees it in clear(), which the constructor, the destructor and a successful
 * setVertices all go through; material, parent and physics body are plain pointers that are not
 * deleted here. A successful setVertices leaves the bounds at zero until computeBounds runs, and
 * normalizeSize relies on the stored bounds. The remembered draw renderer and the default smooth
 * value are shared by all meshes.
 */
#include "engine/graphics/Mesh.h"

#include <cmath>
#include <cstring>
#include <new>

#include "engine/graphics/Material.h"
#include "engine/graphics/PhysicsLink.h"
#include "engine/graphics/Renderer.h"

uint8_t Mesh::defaultSmooth = 1;

namespace {

const MeshVertex kZeroVertex{};
MeshVertex g_zeroVertex{};

// The renderer found by the first draw; every later draw uses it.
Renderer* g_drawRenderer = nullptr;

// A factor of 0 would flatten the mesh on that axis, so 0 and NaN become 1; negative factors pass
// unchanged.
float scaleComponent(float v) { return (v == 0.0f || std::isnan(v)) ? 1.0f : v; }

}  // namespace

// The in-class initialiser has already made vertices null, so the array delete in clear() has
// nothing to free.
Mesh::Mesh() { clear(); }

Mesh::~Mesh() { clear(); }

void Mesh::clear() {
    delete[] vertices;
    vertices = nullptr;
    vertexCount = 0;
    boundsMin = ORVA_Float3{0, 0, 0};
    boundsMax = ORVA_Float3{0, 0, 0};
    centre = ORVA_Float3{0, 0, 0};
    extent = 0.0f;
    material = nullptr;
    physicsBody = nullptr;
    parent = nullptr;
    smooth = defaultSmooth;
    offset = ORVA_Float3{0, 0, 0};
    position = ORVA_Float3{0, 0, 0};
    rotation = ORVA_Float3{0, 0, 0};
    scale = ORVA_Float3{1, 1, 1};
}

bool Mesh::setVertices(MeshVertex* array, uint32_t count, uint8_t copy) {
    if (!array || count == 0) return false;
    const bool own = vertices && array >= vertices && array < vertices + vertexCount;
    // The range must end inside the present array: with 36 vertices and array at vertices + 30, a
    // count of up to 6 passes and 7 is refused.
    if (own && count > static_cast<uint32_t>(vertices + vertexCount - array)) return false;
    if (copy == 1) {
        // Copied before the old array goes, which may be the source.
        MeshVertex* v = new (std::nothrow) MeshVertex[count];
        if (!v) {
            clear();
            return false;
        }
        std::memcpy(v, array, static_cast<size_t>(count) * sizeof(MeshVertex));
        clear();
        vertices = v;
    } else if (own) {
        // Adopting the own array: keep it, reset the rest. Only the array's
        // start can be adopted (it is what the array delete frees).
        if (array != vertices) return false;
        // Letting go of the pointer first keeps clear() from freeing the array that is about to be
        // adopted.
        vertices = nullptr;
        vertexCount = 0;
        clear();
        vertices = array;
    } else {
        clear();
        vertices = array;
    }
    // Set last, because clear() has just zeroed the count.
    vertexCount = count;
    return true;
}

bool Mesh::copyVertices(const MeshVertex* array, uint32_t count) {
    // Copied, never adopted: the cast only fits the shared signature.
    return setVertices(const_cast<MeshVertex*>(array), count, 1);
}

MeshVertex* Mesh::getVertex(uint32_t i) const {
    if (vertices && i < vertexCount) return &vertices[i];
    g_zeroVertex = kZeroVertex;  // a caller may have written to it
    return &g_zeroVertex;
}

void Mesh::attach(Mesh* p, const ORVA_Float3& o) {
    if (!p) return;
    parent = p;
    offset = o;
}

void Mesh::setPosition(const ORVA_Float3& p, uint8_t add) {
    if (add == 1) {
        position.x += p.x;
        position.y += p.y;
        position.z += p.z;
    } else {
        position = p;
    }
}

void Mesh::setRotation(const ORVA_Float3& r, uint8_t add) {
    if (add == 1) {
        rotation.x += r.x;
        rotation.y += r.y;
        rotation.z += r.z;
    } else {
        rotation = r;
    }
}

void Mesh::setScale(ORVA_Float3& value) {
    value.x = scaleComponent(value.x);
    value.y = scaleComponent(value.y);
    value.z = scaleComponent(value.z);
    scale = value;
}

void Mesh::setScale(float s) {
    s = scaleComponent(s);
    scale = ORVA_Float3{s, s, s};
}

void Mesh::computeBounds() {
    boundsMin = ORVA_Float3{0, 0, 0};
    boundsMax = ORVA_Float3{0, 0, 0};
    if (!vertices || vertexCount == 0) return;
    boundsMin = ORVA_Float3{vertices[0].x, vertices[0].y, vertices[0].z};
    boundsMax = boundsMin;
    for (uint32_t i = 1; i < vertexCount; ++i) {
        const MeshVertex& v = vertices[i];
        const float c[3] = {v.x, v.y, v.z};
        float* mx[3] = {&boundsMax.x, &boundsMax.y, &boundsMax.z};
        float* mn[3] = {&boundsMin.x, &boundsMin.y, &boundsMin.z};
        for (int k = 0; k < 3; ++k) {
            if (c[k] > *mx[k]) *mx[k] = c[k];
            // The negated test lets a NaN coordinate into the minimum, where the next vertex's
            // value replaces it, as no comparison with NaN holds.
            if (!(c[k] >= *mn[k])) *mn[k] = c[k];
        }
    }
}

// Needs current bounds, so computeBounds or loadModel comes first. One common divisor keeps the
// proportions: if the largest absolute bound is 4 and target is (1, 1, 1), k is 0.25 and an x
// range of -2..4 becomes -0.5..1. The bounds are multiplied by the same factors, which saves a
// second pass over the vertices.
void Mesh::normalizeSize(const ORVA_Float3& target) {
    if (!vertices || vertexCount == 0) return;
    float m = maxAbs(0.0f, boundsMax.x);
    m = maxAbs(m, boundsMax.y);
    m = maxAbs(m, boundsMax.z);
    m = maxAbs(m, boundsMin.x);
    m = maxAbs(m, boundsMin.y);
    m = maxAbs(m, boundsMin.z);
    // All bounds at 0 would make the division below infinite.
    if (m == 0.0f) return;
    const float k = 1.0f / m;
    const float fx = k * target.x, fy = k * target.y, fz = k * target.z;
    for (uint32_t i = 0; i < vertexCount; ++i) {
        vertices[i].x *= fx;
        vertices[i].y *= fy;
        vertices[i].z *= fz;
    }
    boundsMax.x *= fx;
    boundsMax.y *= fy;
    boundsMax.z *= fz;
    boundsMin.x *= fx;
    boundsMin.y *= fy;
    boundsMin.z *= fz;
}

void Mesh::normalizeSizeUniform(float size) { normalizeSize(ORVA_Float3{size, size, size}); }

uint8_t Mesh::hasCreatedBody() const { return PhysicsLink::isCreated(physicsBody); }

void Mesh::draw() {
    if (!g_drawRenderer) g_drawRenderer = Renderer::getCurrent();
    Renderer* r = g_drawRenderer;
    if (!r) return;
    // A mesh without a material counts as opaque.
    float a = material ? material->getAlpha() : 1.0f;
    if (!vertices || vertexCount == 0 || !(a >= 0.05f)) return;
    // Writes into the mesh's own fields, so getPosition and getRotation return the body's values
    // after a draw.
    if (physicsBody) PhysicsLink::follow(physicsBody, &position, &rotation);
    ORVA_Float3 p = position;
    ORVA_Float3 rot = rotation;
    ORVA_Float3 s = scale;
    // drawMesh takes a signed count, so a larger one is capped instead of turning negative.
    int32_t count = vertexCount > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int32_t>(vertexCount);
    r->drawMesh(vertices, count, material, this, &p, &rot, &s, smooth);
}

// Recurses to the root before issuing its own calls. For C attached to B attached to A, the order
// is A's position, A's rotation, B's offset, B's position, B's rotation, C's offset. The position
// and rotation of the mesh passed in are not applied, nor is any parent's scale. The chain must
// not loop, since the recursion ends only at a mesh without a parent.
void Mesh::applyParentTransformsViaRenderer(const Mesh* mesh) {
    if (!mesh || !mesh->parent) return;
    Renderer* r = Renderer::getCurrent();
    if (!r) return;
    const Mesh* p = mesh->parent;
    applyParentTransformsViaRenderer(p);
    r->translate(p->position);
    r->rotate(p->rotation);
    r->translate(mesh->offset);
}

Renderer* Mesh::getDrawRenderer() { return g_drawRenderer; }

void Mesh::setDrawRenderer(Renderer* renderer) { g_drawRenderer = renderer; }

// Reaches meshes constructed or cleared afterwards; existing ones keep their own smooth value.
void Mesh::setDefaultSmooth(uint8_t s) { defaultSmooth = s; }

uint8_t Mesh::getDefaultSmooth() { return defaultSmooth; }

uint8_t Mesh::setOrGetDefaultSmooth(uint8_t value, uint8_t set) {
    if (set == 1) defaultSmooth = value;
    return defaultSmooth;
}

float maxAbs(float a, float b) {
    const float x = std::fabs(a);
    const float y = std::fabs(b);
    return x > y ? x : y;
}
