#include <algorithm>
#include <cmath>

#include "engine/graphics/Image.h"
#include "tools/demodata/Noise.h"
#include "tools/demodata/Pictures.h"

namespace {

// Piece colours 1 to 7, then eight colours for the other tiles.
const uint32_t kTileColours[16] = {
    0x000000, 0x19C8F0, 0x2F5BEA, 0xFF8A1C, 0xFFD52A, 0x3FD14A, 0xA64BE6, 0xF0353A,
    0xC7CCD6, 0x59616F, 0xFF6FB0, 0x18A398, 0x9B6535, 0xA8EE35, 0xF2B33D, 0x5B8BD0,
};

Rgba emptyCell(float u, float v) {
    // Dark glass with an engraved grid: a light line on the top and left
    // edges, a dark one on the bottom and right.
    Rgba c = rgb(0.045f, 0.055f, 0.10f, 0.88f);
    const float r = std::hypot(u - 0.5f, v - 0.5f);
    c = lighten(c, 0.05f * (1.f - r));
    const float sheen = smooth(0.25f, 0.f, std::fabs((u + v) - 0.7f)) * 0.05f;
    c = lighten(c, sheen);
    const float e = 0.06f;
    if (v < e || u < e) c = rgb(0.17f, 0.20f, 0.31f, 0.95f);
    if (v > 1.f - e || u > 1.f - e) c = rgb(0.01f, 0.01f, 0.03f, 0.95f);
    return c;
}

}  // namespace

Rgba blockShade(int tile, float u, float v) {
    if (tile <= 0 || tile > 15) return emptyCell(u, v);
    const Rgba base = hex(kTileColours[tile]);
    const float dl = u, dt = v, dr = 1.f - u, db = 1.f - v;
    const float m = std::min({dl, dt, dr, db});
    const float outline = 0.04f, bevel = 0.18f;
    if (m < outline) return scale(base, 0.25f);
    Rgba c;
    if (m < bevel) {
        // Four facets lit from the top left; the outer part of each facet
        // catches a little more light.
        const float k = (m - outline) / (bevel - outline);
        if (m == dt) c = lighten(base, 0.55f - 0.15f * k);
        else if (m == dl) c = lighten(base, 0.30f - 0.1f * k);
        else if (m == dr) c = scale(base, 0.66f + 0.06f * k);
        else c = scale(base, 0.46f + 0.06f * k);
    } else {
        // The face: a soft top-to-bottom gradient, a gloss spot near the top
        // left and a faint grain.
        const float w = (v - bevel) / (1.f - 2.f * bevel);
        c = w < 0.5f ? lighten(base, 0.12f * (0.5f - w)) : scale(base, 1.f - 0.16f * (w - 0.5f));
        const float gx = (u - 0.36f) / 0.22f, gy = (v - 0.32f) / 0.13f;
        c = lighten(c, 0.42f * std::exp(-(gx * gx + gy * gy)));
        c = scale(c, 0.97f + 0.06f * valueNoise(u * 9.f, v * 9.f, 7u + uint32_t(tile)));
        // A thin inner rim where the face meets the bevel.
        if (m < bevel + 0.03f) c = scale(c, 0.88f);
        if (tile >= 8) {
            // The extra tiles carry a cut gem in the middle.
            const float gu = u - 0.5f, gv = v - 0.5f;
            const float d = std::fabs(gu) + std::fabs(gv);
            if (d < 0.2f) {
                Rgba gem = lighten(base, 0.35f);
                if (gu < 0 && gv < 0) gem = lighten(base, 0.7f);
                else if (gu > 0 && gv > 0) gem = scale(base, 0.55f);
                else if (gu > 0) gem = scale(base, 0.8f);
                c = d > 0.17f ? scale(base, 0.4f) : gem;
            }
        }
    }
    c.a = 1.f;
    return c;
}

bool paintBlocks(Image& out) {
    constexpr int kCell = 64, kTile = 32, kInset = (kCell - kTile) / 2, kSub = 4;
    if (!out.create(4 * kCell, 4 * kCell)) return false;
    for (int tile = 0; tile < 16; ++tile) {
        // The tile, anti-aliased with 4 x 4 samples a pixel, fills the
        // centre half of its cell; the border repeats the tile's edge so
        // that filtering at the sampled edge sees the same colours.
        Canvas t(kTile, kTile);
        t.shade([&](float x, float y) {
            Rgba sum{0, 0, 0, 0};
            for (int i = 0; i < kSub; ++i) {
                for (int j = 0; j < kSub; ++j) {
                    const float u = (x - 0.5f + (j + 0.5f) / kSub) / kTile;
                    const float v = (y - 0.5f + (i + 0.5f) / kSub) / kTile;
                    Rgba s = blockShade(tile, u, v);
                    sum.r += s.r * s.a;
                    sum.g += s.g * s.a;
                    sum.b += s.b * s.a;
                    sum.a += s.a;
                }
            }
            if (sum.a <= 0.f) return Rgba{0, 0, 0, 0};
            return Rgba{sum.r / sum.a, sum.g / sum.a, sum.b / sum.a, sum.a / (kSub * kSub)};
        });
        // Quantised first, then copied outwards word for word.
        Image tileImage, cellImage;
        if (!t.toImage(tileImage) || !cellImage.create(kCell, kCell)) return false;
        const unsigned* src = tileImage.getPixels();
        unsigned* dst = cellImage.getPixels();
        for (int y = 0; y < kCell; ++y) {
            for (int x = 0; x < kCell; ++x) {
                const int tx = std::clamp(x - kInset, 0, kTile - 1), ty = std::clamp(y - kInset, 0, kTile - 1);
                dst[y * kCell + x] = src[ty * kTile + tx];
            }
        }
        if (!out.blit((tile % 4) * kCell, (tile / 4) * kCell, &cellImage)) return false;
    }
    return true;
}
