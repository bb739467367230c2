#include <algorithm>
#include <cmath>

#include "tools/demodata/Noise.h"
#include "tools/demodata/Pictures.h"

namespace {

constexpr int kFaceW = 512, kFaceH = 256;

// Where a point falls in a course of blocks: the block's id, the distance
// to its nearest edge and the side that edge lies on (0 top, 1 left,
// 2 right, 3 bottom).
struct BlockHit {
    int col, row;
    float edge;
    int side;
    float lx, ly;  // position inside the block, 0 to 1
};

BlockHit coursed(float x, float y, float w, float h, float shift) {
    BlockHit b;
    b.row = int(std::floor(y / h));
    const float off = (b.row & 1) ? shift * w : 0.f;
    b.col = int(std::floor((x + off) / w));
    const float bx = x + off - b.col * w, by = y - b.row * h;
    const float d[4] = {by, bx, w - bx, h - by};
    b.side = int(std::min_element(d, d + 4) - d);
    b.edge = d[b.side];
    b.lx = bx / w;
    b.ly = by / h;
    return b;
}

// Bevel light of a stone face near its edge: lit from the top left.
float bevelLight(float edge, int side, float width) {
    const float k = 1.f - clamp01(edge / width);
    static const float sideLight[4] = {0.34f, 0.18f, -0.22f, -0.34f};
    return sideLight[side] * k * k;
}

Rgba shadeStone(Rgba base, float light) { return light >= 0.f ? lighten(base, light) : scale(base, 1.f + light); }

// Stones of a face share the frame: quoins down both edges, a cornice on
// top and a plinth at the foot. Returns true when the point lies on it.
bool frame(float x, float y, Rgba tint, Rgba& out, uint32_t seed) {
    const Rgba stone = mix(hex(0xD6CFBF), tint, 0.25f);
    // Cornice.
    if (y < 16.f) {
        float light = y < 3.f ? 0.35f : (y > 12.f ? -0.35f : 0.05f);
        if (std::fmod(x, 64.f) < 2.f) light = -0.4f;
        out = shadeStone(scale(stone, 0.95f + 0.08f * fbm(x / 9.f, y / 9.f, seed, 3)), light);
        return true;
    }
    // Plinth.
    if (y > kFaceH - 18.f) {
        const float ly = y - (kFaceH - 18.f);
        float light = ly < 3.f ? 0.3f : -0.1f * ly / 18.f;
        if (std::fmod(x + 40.f, 96.f) < 2.f) light = -0.45f;
        out = shadeStone(scale(mix(stone, hex(0x4A4540), 0.45f), 0.92f + 0.1f * fbm(x / 7.f, y / 7.f, seed + 5, 3)),
                         light);
        return true;
    }
    // Quoins: long and short stones in turn down each edge.
    const float qy = y - 16.f;
    const int course = int(std::floor(qy / 30.f));
    const float depth = (course & 1) ? 26.f : 42.f;
    const bool left = x<depth, right = x> kFaceW - depth;
    if (!left && !right) return false;
    const float lx = left ? x : kFaceW - x;
    const float by = qy - course * 30.f;
    const float d[4] = {by, lx, depth - lx, 30.f - by};
    int side = int(std::min_element(d, d + 4) - d);
    if (right && (side == 1 || side == 2)) side = 3 - side;  // mirror the light
    const float edge = d[int(std::min_element(d, d + 4) - d)];
    if (edge < 1.6f) {
        out = hex(0x2C2925);
        return true;
    }
    const float var = hashUnit(course, left ? 1 : 2, seed);
    Rgba c = scale(stone, 0.9f + 0.14f * var);
    c = scale(c, 0.9f + 0.16f * fbm(x / 11.f, y / 11.f, seed + 9, 4));
    out = shadeStone(c, bevelLight(edge - 1.6f, side, 5.f));
    return true;
}

// Face 1: warm sandstone ashlar.
Rgba sandstone(float x, float y) {
    const BlockHit b = coursed(x, y + 4.f, 74.f, 34.f, 0.5f);
    if (b.edge < 2.2f) return hex(0x5A4630);
    const float var = hashUnit(b.col, b.row, 11u);
    Rgba c = mix(hex(0xC99E62), hex(0xE0BD84), var);
    if (hashUnit(b.col, b.row, 12u) > 0.85f) c = mix(c, hex(0xA97D4A), 0.6f);
    c = scale(c, 0.86f + 0.22f * fbm(x / 14.f, y / 14.f, 13u, 5));
    c = scale(c, 0.93f + 0.1f * valueNoise(x * 0.9f, y * 0.9f, 14u));  // grain
    // Weathering: a darker stain running down from some joints.
    const float stain = smooth(0.62f, 0.8f, fbm(x / 40.f, y / 90.f, 15u, 3)) * smooth(0.f, 1.f, b.ly);
    c = scale(c, 1.f - 0.25f * stain);
    return shadeStone(c, bevelLight(b.edge - 2.2f, b.side, 6.f));
}

// Face 2: long blue-grey slate courses.
Rgba slate(float x, float y) {
    const BlockHit b = coursed(x, y, 104.f + 0.f, 19.f, 0.37f);
    if (b.edge < 1.6f) return hex(0xA6ADB5);
    const float var = hashUnit(b.col, b.row, 21u);
    Rgba c = mix(hex(0x4A5668), hex(0x6A7A90), var);
    // Split layers of the slate: stretched noise along the course.
    const float layers = fbm(x / 60.f, y / 2.5f, 22u + uint32_t(b.row), 4);
    c = scale(c, 0.8f + 0.35f * layers);
    if (hashUnit(b.col, b.row, 23u) > 0.9f) c = mix(c, hex(0x7D6F62), 0.35f);  // a rusty piece
    return shadeStone(c, bevelLight(b.edge - 1.6f, b.side, 3.5f));
}

// Face 3: mossy fieldstone, irregular stones from a jittered grid.
Rgba fieldstone(float x, float y) {
    const float s = 38.f;
    const float gx = x / s, gy = y / s;
    const int cx = int(std::floor(gx)), cy = int(std::floor(gy));
    float f1 = 1e9f, f2 = 1e9f;
    int id = 0;
    float nx = 0, ny = 0;
    for (int j = -1; j <= 1; ++j) {
        for (int i = -1; i <= 1; ++i) {
            const int px = cx + i, py = cy + j;
            const float fx = px + 0.15f + 0.7f * hashUnit(px, py, 31u);
            const float fy = py + 0.15f + 0.7f * hashUnit(px, py, 32u);
            const float d = std::hypot((gx - fx) * 0.8f, gy - fy);
            if (d < f1) {
                f2 = f1;
                f1 = d;
                id = px * 7919 + py;
                nx = gx - fx;
                ny = gy - fy;
            } else if (d < f2) {
                f2 = d;
            }
        }
    }
    const float edge = (f2 - f1) * s * 0.5f;
    const float wobble = 1.5f + 1.1f * valueNoise(x / 6.f, y / 6.f, 33u);
    if (edge < wobble) return scale(hex(0x3A3C32), 0.75f + 0.4f * valueNoise(x / 3.f, y / 3.f, 34u));
    const float var = hashUnit(id, 0, 35u);
    Rgba c = mix(hex(0x646B5C), hex(0x9A9482), var);
    c = scale(c, 0.82f + 0.3f * fbm(x / 10.f, y / 10.f, 36u, 5));
    // Rounded stones: lit where their surface faces up and left.
    const float r = std::hypot(nx, ny);
    const float dome = clamp01(1.f - (edge - wobble) / 13.f);
    const float facing = r > 1e-4f ? (-nx - ny) / (r * 1.41f) : 0.f;
    c = facing * dome >= 0.f ? lighten(c, 0.32f * facing * dome) : scale(c, 1.f + 0.5f * facing * dome);
    c = scale(c, 1.f - 0.25f * dome * dome);
    // Moss on the upper rims of the stones and thicker towards the foot.
    const float moss = fbm(x / 18.f, y / 18.f, 37u, 5) + 0.25f * (y / kFaceH) + (ny < 0 ? 0.12f * dome : 0.f);
    const float m = smooth(0.68f, 0.8f, moss);
    const Rgba mossColour = mix(hex(0x3E5A1E), hex(0x6E8B2E), valueNoise(x / 4.f, y / 4.f, 38u));
    return mix(c, mossColour, m * 0.9f);
}

// Face 4: dark red brick with soot near the foot.
Rgba brick(float x, float y) {
    const BlockHit b = coursed(x, y + 2.f, 46.f, 17.f, 0.5f);
    if (b.edge < 1.8f) return scale(hex(0xB3A794), 0.85f + 0.25f * valueNoise(x / 2.f, y / 2.f, 41u));
    const float var = hashUnit(b.col, b.row, 42u);
    Rgba c = mix(hex(0x7E2F22), hex(0xA84A33), var);
    if (hashUnit(b.col, b.row, 43u) > 0.88f) c = hex(0x4F221B);  // an over-fired brick
    c = scale(c, 0.85f + 0.25f * fbm(x / 6.f, y / 6.f, 44u, 4));
    if (valueNoise(x * 1.3f, y * 1.3f, 45u) > 0.93f) c = lighten(c, 0.25f);  // specks of sand
    const float soot = smooth(0.45f, 1.f, y / kFaceH) * (0.6f + 0.4f * fbm(x / 30.f, y / 20.f, 46u, 3));
    c = scale(c, 1.f - 0.45f * soot);
    return shadeStone(c, bevelLight(b.edge - 1.8f, b.side, 3.f));
}

}  // namespace

Canvas paintWall() {
    // Quadrants: top left is the +Z face, bottom left -Z, top right +X and
    // bottom right -X; each is upright with its top at the top.
    Canvas c(2 * kFaceW, 2 * kFaceH);
    struct Face {
        Rgba (*material)(float, float);
        uint32_t tint;
    };
    const Face faces[4] = {{sandstone, 0xE8C890}, {slate, 0xA0B4D0}, {fieldstone, 0xB8C4A0}, {brick, 0xD8A090}};
    c.shade([&](float px, float py) {
        const int qx = px >= kFaceW ? 1 : 0, qy = py >= kFaceH ? 1 : 0;
        const int index = qx * 2 + qy;  // 0 +Z, 1 -Z, 2 +X, 3 -X
        const Face& face = faces[index == 0 ? 0 : index == 2 ? 1 : index == 1 ? 2 : 3];
        const float x = px - qx * kFaceW, y = py - qy * kFaceH;
        Rgba out;
        if (!frame(x, y, hex(face.tint), out, 50u + uint32_t(index))) out = face.material(x, y);
        // The shadow the cornice casts and a soft darkening near the corners.
        const float shade = 1.f - 0.35f * smooth(26.f, 16.f, y) * (y > 16.f ? 1.f : 0.f);
        const float edge = std::min(x, kFaceW - x);
        out = scale(out, shade * (0.85f + 0.15f * smooth(0.f, 90.f, edge)));
        out.a = 1.f;
        return out;
    });
    return c;
}
