#pragma once
// 32-byte vertex in GL's interleaved T2F_N3F_V3F layout.

struct MeshVertex {
    float u, v;
    float nx, ny, nz;
    float x, y, z;
};

static_assert(sizeof(MeshVertex) == 32, "MeshVertex must stay 32 bytes");
