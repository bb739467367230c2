/*
 * Turns the bytes of a model into a Mesh's vertices, bounds, centre and extent. loadModelFile
 * reads the whole file into a temporary buffer and hands it to loadModel, which checks the header
 * and the total length before it decodes any record with the readers above it. Decoded values are
 * copied into a new vertex array, so the input buffer can be freed as soon as loadModel returns.
 */
#include "engine/graphics/ModelReader.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/data/FileUtils.h"
#include "engine/graphics/Mesh.h"

float readFixed7(const unsigned char* p) {
    const uint32_t i = (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    const uint32_t f = (uint32_t(p[4]) << 16) | (uint32_t(p[5]) << 8) | p[6];
    // For example, integer bytes 00 00 01 and fraction bytes 4C 4B 40 (5000000) give 1 + 0.5 =
    // 1.5.
    const float frac = static_cast<float>(f) * 1e-7f;
    float v = static_cast<float>(i) + frac;
    if (p[0] == '-') {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        // Flips the float's sign bit, so a zero with a minus sign becomes -0.
        bits ^= 0x80000000u;
        std::memcpy(&v, &bits, 4);
    }
    return v;
}

ORVA_Float3 readFixed7Triple(const unsigned char* p) {
    return ORVA_Float3{readFixed7(p), readFixed7(p + 7), readFixed7(p + 14)};
}

uint32_t readU32BE(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

uint32_t modelRecordSize(uint8_t flags) {
    uint32_t l = 22;
    if (flags & 1) l += 21;
    if (flags & 2) l += 21;
    return l;
}

bool Mesh::loadModel(const unsigned char* data, uint32_t size) {
    // The size test comes first, so that the magic, the flags byte and the count are all inside
    // the data when they are read.
    if (!data || size <= 25 || std::memcmp(data, MODEL_MAGIC, 16) != 0) {
        clear();
        return false;
    }
    const uint8_t flags = data[16];
    const uint32_t n = readU32BE(data + 17);
    const uint64_t l = modelRecordSize(flags);
    // Computed in 64 bits because a large count times 64 would wrap in 32 bits and pass the test.
    // Bytes after the last record are accepted and ignored.
    if (n == 0 || MODEL_HEADER_SIZE + uint64_t(n) * l > size) {
        clear();
        return false;
    }
    // Only the vertices are dropped here, not the whole Mesh, so that material and transform
    // survive a successful load.
    delete[] vertices;
    vertices = nullptr;
    vertexCount = 0;
    MeshVertex* v = new (std::nothrow) MeshVertex[n];
    if (!v) {
        clear();
        return false;
    }
    vertices = v;
    vertexCount = n;
    const bool hasUv = (flags & 1) != 0;
    const bool hasNormal = (flags & 2) != 0;
    for (uint32_t i = 0; i < n; ++i) {
        const unsigned char* r = data + MODEL_HEADER_SIZE + uint64_t(i) * l;
        // Vertices decoded so far are already in the Mesh; clear() discards them, so no partial
        // model remains.
        if (r[0] != 'v') {
            clear();
            return false;
        }
        const ORVA_Float3 pos = readFixed7Triple(r + 1);
        MeshVertex& out = v[i];
        out.x = pos.x;
        out.y = pos.y;
        out.z = pos.z;
        out.u = hasUv ? readFixed7(r + 22) : 0.0f;
        out.v = hasUv ? readFixed7(r + 29) : 0.0f;
        if (hasNormal) {
            // Texture data fills three numbers from offset 22, the third one skipped, so normals
            // start at 22 + 21 = 43; without it they start at 22.
            const ORVA_Float3 nrm = readFixed7Triple(r + (hasUv ? 43 : 22));
            out.nx = nrm.x;
            out.ny = nrm.y;
            out.nz = nrm.z;
        } else {
            out.nx = 0.0f;
            out.ny = 0.0f;
            out.nz = 1.0f;
        }
        // The first vertex seeds both bounds; starting from zero would wrongly include the origin.
        if (i == 0) {
            boundsMin = pos;
            boundsMax = pos;
            continue;
        }
        const float c[3] = {pos.x, pos.y, pos.z};
        float* mx[3] = {&boundsMax.x, &boundsMax.y, &boundsMax.z};
        float* mn[3] = {&boundsMin.x, &boundsMin.y, &boundsMin.z};
        for (int k = 0; k < 3; ++k) {
            if (c[k] > *mx[k]) *mx[k] = c[k];
            if (!(c[k] >= *mn[k])) *mn[k] = c[k];
        }
    }
    centre = ORVA_Float3{(boundsMin.x + boundsMax.x) * 0.5f, (boundsMin.y + boundsMax.y) * 0.5f,
                         (boundsMin.z + boundsMax.z) * 0.5f};
    const float ex = std::fabs(boundsMax.x - boundsMin.x);
    const float ey = std::fabs(boundsMax.y - boundsMin.y);
    const float ez = std::fabs(boundsMax.z - boundsMin.z);
    // The extent is the longest side: sides of 2, 5 and 3 give 5.
    extent = ex > ey ? ex : ey;
    if (ez > extent) extent = ez;
    return true;
}

bool Mesh::loadModelFile(const char* path) {
    clear();
    if (!path) return false;
    // A model is addressed with 32-bit sizes: larger files cannot be one.
    WholeFile f(path, 0xFFFFFFFFu);
    if (!f.isOpen() || f.size() == 0) return false;
    const uint64_t size = f.size();
    unsigned char* buffer = new (std::nothrow) unsigned char[static_cast<size_t>(size)];
    if (!buffer) return false;
    // A short read skips the parsing and leaves the Mesh as cleared above; the buffer is freed
    // either way.
    const bool ok = f.read(buffer) == size && loadModel(buffer, static_cast<uint32_t>(size));
    delete[] buffer;
    return ok;
}
