#pragma once
// Plain value of three floats: every position, Euler-angle triple, scale and
// colour in meshes, cameras, lights and renderer operations.

struct ORVA_Float3 {
    float x;
    float y;
    float z;
};
