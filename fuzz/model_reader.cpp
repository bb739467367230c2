// Feeds arbitrary bytes to the model reader.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "engine/graphics/Mesh.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xFFFFFFFFu) return 0;
    Mesh mesh;
    const bool ok = mesh.loadModel(data, uint32_t(size));
    // A successful read holds every record; a failed one is cleared.
    if (ok != (mesh.getVertices() != nullptr)) __builtin_trap();
    if (ok != (mesh.getVertexCount() != 0)) __builtin_trap();
    if (!ok && (mesh.getExtent() != 0 || mesh.getBoundsMax().x != 0 || mesh.getBoundsMin().z != 0)) __builtin_trap();
    if (ok) {
        const ORVA_Float3 lo = mesh.getBoundsMin(), hi = mesh.getBoundsMax();
        for (uint32_t i = 0; i < mesh.getVertexCount(); ++i) {
            const MeshVertex* v = mesh.getVertex(i);
            // Seven-byte numbers are finite and below 2^24 + 2 in size.
            if (!std::isfinite(v->x) || !std::isfinite(v->u) || !std::isfinite(v->nz)) __builtin_trap();
            if (v->x < lo.x || v->x > hi.x || v->y < lo.y || v->y > hi.y || v->z < lo.z || v->z > hi.z)
                __builtin_trap();
        }
        if (!(mesh.getExtent() >= 0)) __builtin_trap();
    }
    return 0;
}
