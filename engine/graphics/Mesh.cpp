#include "engine/graphics/Mesh.h"

#include <cmath>
#include <cstring>
#include <new>

#include "engine/graphics/Material.h"
#include "engine/platform/App.h"
#include "engine/platform/Renderer.h"

uint8_t Mesh::defaultSmooth = 1;

namespace {

const MeshVertex kZeroVertex{};
MeshVertex g_zeroVertex{};

// The renderer found by the first draw; every later draw uses it.
Renderer* g_drawRenderer = nullptr;

float scaleComponent(float v) { return (v == 0.0f || std::isnan(v)) ? 1.0f : v; }

}  // namespace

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
    clear();
    if (copy == 1) {
        MeshVertex* v = new (std::nothrow) MeshVertex[count];
        if (!v) {
            clear();
            return false;
        }
        std::memcpy(v, array, static_cast<size_t>(count) * sizeof(MeshVertex));
        vertices = v;
    } else {
        vertices = array;
    }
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

void Mesh::draw() {
    if (!g_drawRenderer) g_drawRenderer = App::getRenderer();
    Renderer* r = g_drawRenderer;
    if (!r) return;
    float a = material ? material->getAlpha() : 1.0f;
    if (!vertices || vertexCount == 0 || !(a >= 0.05f)) return;
    ORVA_Float3 p = position;
    ORVA_Float3 rot = rotation;
    ORVA_Float3 s = scale;
    int32_t count = vertexCount > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int32_t>(vertexCount);
    r->drawMesh(vertices, count, material, this, &p, &rot, &s, smooth);
}

void Mesh::setDefaultSmooth(uint8_t s) { defaultSmooth = s; }

uint8_t Mesh::getDefaultSmooth() { return defaultSmooth; }

uint8_t Mesh::setOrGetDefaultSmooth(uint8_t value, uint8_t set) {
    if (set == 1) defaultSmooth = value;
    return defaultSmooth;
}
