/*
 * Paints four 1024 by 512 title slides entirely from code, chosen by index. Each slide function
 * makes its own canvas, fills it with a gradient backdrop and then blends shapes and lettering
 * over it, so the order of the calls is the stacking order and the backdrop has to come first.
 * Positions and sizes are given in design units and turned into pixels inside the drawing helpers,
 * which clip to the canvas themselves. Blocks are built from the atlas's own shading, pieces from
 * blocks, and text and key labels from the stroke font. The scattered details come from hashes
 * with fixed seeds.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tools/demodata/Noise.h"
#include "tools/demodata/Pictures.h"
#include "tools/demodata/StrokeFont.h"

namespace {

constexpr int kW = 1024, kH = 512;
// Design units per pixel: 0.46875 across and 0.53125 down. The two differ, so each axis needs its
// own factor, or shapes lose their proportions when the picture is stretched to the window.
constexpr float kSx = kDesignWidth / kW, kSy = kDesignHeight / kH;

// Vertical gradient with a soft radial glow and a vignette.
void backdrop(Canvas& c, Rgba top, Rgba bottom, float gx, float gy, float gr, Rgba glow) {
    c.shade([&](float px, float py) {
        const float x = px * kSx, y = py * kSy;
        Rgba col = mix(top, bottom, y / kDesignHeight);
        const float d = std::hypot(x - gx, y - gy) / gr;
        // The glow's alpha is its strength at the centre, not a transparency of the result. At
        // distance gr it has dropped to exp(-1), about 0.37 of that.
        col = mix(col, withAlpha(glow, 1.f), glow.a * std::exp(-d * d));
        const float vx = x / kDesignWidth - 0.5f, vy = y / kDesignHeight - 0.5f;
        // The squared offsets add up to 0.5 in a corner, so the corners are scaled by 1 - 0.55 =
        // 0.45 while the centre keeps its full brightness.
        col = scale(col, 1.f - 0.55f * (vx * vx + vy * vy) * 2.f);
        col = scale(col, 0.97f + 0.05f * fbm(x / 30.f, y / 30.f, 3u, 4));
        col.a = 1.f;
        return col;
    });
}

// A bevelled block of the atlas's kind, square in design units.
void block(Canvas& c, float x, float y, float size, int tile, float alpha) {
    // The box is a pixel wider than the block on each side, because truncation could otherwise
    // drop a partly covered edge. Clamping it to the canvas lets callers place blocks partly or
    // wholly outside.
    const int x0 = std::max(0, int(x / kSx) - 1), x1 = std::min(kW - 1, int((x + size) / kSx) + 1);
    const int y0 = std::max(0, int(y / kSy) - 1), y1 = std::min(kH - 1, int((y + size) / kSy) + 1);
    for (int py = y0; py <= y1; ++py) {
        for (int px = x0; px <= x1; ++px) {
            // 2 x 2 samples a pixel.
            Rgba sum{0, 0, 0, 0};
            float cover = 0.f;
            for (int s = 0; s < 4; ++s) {
                const float u = ((px + 0.25f + 0.5f * (s & 1)) * kSx - x) / size;
                const float v = ((py + 0.25f + 0.5f * (s >> 1)) * kSy - y) / size;
                // Samples outside the square add neither colour nor cover. The half-open range
                // means that blocks laid edge to edge do not both claim the same sample.
                if (u < 0 || v < 0 || u >= 1 || v >= 1) continue;
                const Rgba b = blockShade(tile, u, v);
                sum.r += b.r;
                sum.g += b.g;
                sum.b += b.b;
                cover += 0.25f;
            }
            if (cover <= 0.f) continue;
            // n is the number of samples that hit, so the colour is averaged over those alone.
            // With two hits out of four, cover is 0.5 and the sums are divided by 2; dividing by 4
            // would darken the edges.
            const float n = cover * 4.f;
            c.over(px, py, rgb(sum.r / n, sum.g / n, sum.b / n, alpha), cover);
        }
    }
}

// The seven pieces as cells of their 4 by 4 box, turned a number of times.
void piece(Canvas& c, int type, float x, float y, float size, int turns, float alpha) {
    // Bit 4 * r + col is the cell at row r and column col, so the lowest hex digit is the top row.
    // 0x0660 sets columns 1 and 2 in rows 1 and 2, a square. The index is type - 1, so type must
    // be 1 to 7.
    static const uint16_t shapes[7] = {0x2222, 0x0470, 0x0170, 0x0660, 0x0360, 0x0270, 0x0630};
    for (int r = 0; r < 4; ++r) {
        for (int col = 0; col < 4; ++col) {
            int rr = r, cc = col;
            for (int t = 0; t < turns; ++t) {
                // One quarter turn clockwise inside the box, with y down: the cell at row 0,
                // column 0 goes to row 0, column 3. Type 1 fills column 1, and after one turn it
                // fills row 1.
                const int nr = cc, nc = 3 - rr;
                rr = nr;
                cc = nc;
            }
            if (shapes[type - 1] & (1u << (4 * r + col))) block(c, x + cc * size, y + rr * size, size, type, alpha);
        }
    }
}

// Faint pieces drifting in the background of a slide.
void driftingPieces(Canvas& c, uint32_t seed, float alpha) {
    for (int i = 0; i < 14; ++i) {
        // The second hash argument gives each property its own draw for the same piece. Positions
        // start at -30, so some pieces are cut by the border; block() clips them.
        const float x = hashUnit(i, 0, seed) * 500.f - 30.f;
        const float y = hashUnit(i, 1, seed) * 300.f - 30.f;
        const float size = 7.f + 9.f * hashUnit(i, 2, seed);
        // The remainder keeps the type within 1 to 7 even if the hash were to reach 1.
        piece(c, 1 + int(hashUnit(i, 3, seed) * 7.f) % 7, x, y, size, int(hashUnit(i, 4, seed) * 4.f),
              alpha * (0.4f + 0.6f * hashUnit(i, 5, seed)));
    }
}

void text(Canvas& c, const std::string& s, float cx, float y, float unit, float radius,
          const std::vector<StrokeText::Layer>& layers, float spacing = 1.6f) {
    StrokeText t(s, 0.f, y, unit, spacing);
    // The width is not known until the text is laid out, so it is laid out from x = 0 and then
    // shifted.
    t.centreAt(cx);
    t.paint(c, kSx, kSy, radius, layers);
}

void textLeft(Canvas& c, const std::string& s, float x, float y, float unit, float radius,
              const std::vector<StrokeText::Layer>& layers) {
    StrokeText t(s, x, y, unit);
    t.paint(c, kSx, kSy, radius, layers);
}

// Heading style: shadow, dark outline, glow and a two-tone fill.
std::vector<StrokeText::Layer> heading(Rgba top, Rgba bottom, Rgba glow) {
    // Listed from back to front, as paint() draws them in this order: the wide glow, the offset
    // shadow, the outline 2 units beyond the stroke, and last the fill at the stroke's own width.
    return {flatLayer(7.f, withAlpha(glow, 0.22f), 10.f), flatLayer(2.2f, rgb(0, 0, 0, 0.55f), 1.5f, 1.8f, 2.4f),
            flatLayer(2.0f, rgb(0.04f, 0.03f, 0.08f)), gradientLayer(0.f, top, bottom)};
}
std::vector<StrokeText::Layer> plain(Rgba colour) {
    return {flatLayer(1.2f, rgb(0, 0, 0, 0.6f), 0.5f, 0.8f, 1.f), flatLayer(0.f, colour)};
}

// A quill: the shaft is a gentle curve, the vane a tapered blade of barbs
// with a few splits, the nib a dark point.
void quill(Canvas& c, float nibX, float nibY, float topX, float topY) {
    const int n = 64;
    std::vector<float> xs(n + 1), ys(n + 1);
    for (int i = 0; i <= n; ++i) {
        const float t = float(i) / n;
        // The bend fades out at both ends, so the nib and the top stay where the caller put them,
        // and it is widest, 10 units, halfway along. The two ends must differ, since the segment
        // lengths are divided by below.
        const float bend = std::sin(t * 3.14159f) * 10.f;
        xs[i] = mixf(nibX, topX, t) + bend;
        ys[i] = mixf(nibY, topY, t) + bend * 0.3f;
    }
    const float len = std::hypot(topX - nibX, topY - nibY);
    // The 40 units at the sides leave room for the 10 of the bend plus the 15 of the wider half of
    // the vane.
    const int px0 = std::max(0, int((std::min(nibX, topX) - 40) / kSx)),
              px1 = std::min(kW - 1, int((std::max(nibX, topX) + 40) / kSx));
    const int py0 = std::max(0, int((std::min(nibY, topY) - 20) / kSy)),
              py1 = std::min(kH - 1, int((std::max(nibY, topY) + 20) / kSy));
    for (int py = py0; py <= py1; ++py) {
        for (int px = px0; px <= px1; ++px) {
            const float x = (px + 0.5f) * kSx, y = (py + 0.5f) * kSy;
            float best = 1e9f, bestT = 0.f, side = 0.f;
            for (int i = 0; i < n; ++i) {
                const float ax = xs[i], ay = ys[i], vx = xs[i + 1] - ax, vy = ys[i + 1] - ay;
                const float l2 = vx * vx + vy * vy;
                const float k = clamp01(((x - ax) * vx + (y - ay) * vy) / l2);
                const float dx = x - ax - vx * k, dy = y - ay - vy * k;
                const float d = std::hypot(dx, dy);
                if (d < best) {
                    best = d;
                    // Position along the shaft from 0 at the nib to 1 at the top, taken from the
                    // nearest segment and the point on it.
                    bestT = (i + k) / n;
                    // The cross product is not normalised; just its sign is used, to tell the two
                    // halves of the vane apart.
                    side = vx * dy - vy * dx;
                }
            }
            const float t = bestT;
            // Vane half-width along the shaft.
            float w = 0.f;
            if (t > 0.18f) {
                const float s = (t - 0.18f) / 0.82f;
                // The sine runs from 0.04 to 0.96 of a half turn, so the vane begins and ends at
                // about 0.29 of its full width instead of a point. At t = 0.59, s is 0.5 and the
                // half-width reaches its full 15 or 11. The power below 1 makes the blade fuller
                // towards its ends.
                w = (side > 0 ? 15.f : 11.f) * std::pow(std::sin(3.14159f * std::min(1.f, s * 0.92f + 0.04f)), 0.6f);
            }
            // Splits in the vane, slanted like the barbs.
            const float along = t * len + best * 0.9f;
            const float stripe = along / 2.1f;
            const int barb = int(std::floor(stripe));
            // Barbs are tested in groups of three, so a split is about 6.3 units wide measured
            // along the shaft. The part within 0.35 of the half-width stays whole, which keeps the
            // vane joined to the shaft.
            const bool split = hashUnit(barb / 3, side > 0 ? 1 : 2, 71u) > 0.86f && best > w * 0.35f;
            const float pixel = std::max(kSx, kSy);
            const float vane = split ? 0.f : clamp01((w - best) / pixel + 0.5f);
            if (vane > 0.f) {
                const float f = stripe - barb;
                Rgba col = mix(hex(0xFFF6DF), hex(0xE9B85A), t * 0.4f + best / 40.f);
                // The factor swings between 0.82 and 1 once per barb, which draws the separate
                // barbs.
                col = scale(col, 0.82f + 0.18f * std::sin(f * 6.283f) * 0.5f + 0.09f);
                if (side < 0) col = scale(col, 0.86f);
                c.over(px, py, col, vane);
            }
            // The radius grows from 1.2 at the nib to 2.8 at t = 0.18, then thins to 0.4 at the
            // top. The shaft is blended after the vane so that it lies on top of it.
            const float shaftR = t < 0.18f ? 1.2f + 1.6f * t / 0.18f : 2.8f * (1.f - t) + 0.4f;
            const float shaft = clamp01((shaftR - best) / pixel + 0.5f);
            if (shaft > 0.f) c.over(px, py, t < 0.12f ? hex(0x2A2320) : hex(0xFFF3D6), shaft);
        }
    }
}

// A rounded key cap with its label.
void keyCap(Canvas& c, float x, float y, float w, float h, const std::string& label) {
    const float r = 5.f;
    const int px0 = std::max(0, int(x / kSx) - 2), px1 = std::min(kW - 1, int((x + w) / kSx) + 2);
    const int py0 = std::max(0, int(y / kSy) - 2), py1 = std::min(kH - 1, int((y + h + 3) / kSy) + 2);
    // Distance to the outline of a rounded box, negative inside. In the middle both terms are
    // clamped to 0, so the value bottoms out at -r rather than measuring the full depth.
    auto rounded = [&](float px, float py, float ox, float oy, float ow, float oh) {
        const float qx = std::max(std::fabs(px - (ox + ow * 0.5f)) - (ow * 0.5f - r), 0.f);
        const float qy = std::max(std::fabs(py - (oy + oh * 0.5f)) - (oh * 0.5f - r), 0.f);
        return std::hypot(qx, qy) - r;
    };
    const float pixel = std::max(kSx, kSy);
    for (int py = py0; py <= py1; ++py) {
        for (int px = px0; px <= px1; ++px) {
            const float X = (px + 0.5f) * kSx, Y = (py + 0.5f) * kSy;
            const float base = rounded(X, Y, x, y + 3.f, w, h);  // the cap's side, below
            c.over(px, py, hex(0x2B3142), clamp01(0.5f - base / pixel));
            const float top = rounded(X, Y, x, y, w, h);
            if (top < pixel) {
                Rgba col = mix(hex(0xF3F5FA), hex(0xBFC6D6), clamp01((Y - y) / h));
                // The outer 1.4 units of the cap's top become a darker rim.
                if (top > -1.4f) col = hex(0x8790A6);
                c.over(px, py, col, clamp01(0.5f - top / pixel));
            }
        }
    }
    // Allows 6 grid units a character, a little more than a 4-unit letter with its 1.6 spacing.
    // "LEFT" on a 44-unit cap gets 36 / 24 = 1.5, while a single "A" on 26 would get 3 and is held
    // at 2.6.
    const float unit = std::min(2.6f, (w - 8.f) / (label.size() * 6.f));
    StrokeText t(label, 0.f, y + h * 0.5f - 3.f * unit, unit);
    t.centreAt(x + w * 0.5f);
    t.paint(c, kSx, kSy, 0.55f * unit + 0.2f, {flatLayer(0.f, hex(0x1E2433))});
}

Canvas engineSlide() {
    Canvas c(kW, kH);
    backdrop(c, hex(0x0C1A36), hex(0x02040B), 240.f, 100.f, 150.f, hex(0x6A5220, 0.55f));
    quill(c, 206.f, 150.f, 276.f, 26.f);
    text(c, "QUILL", 240.f, 162.f, 7.f, 2.6f, heading(hex(0xFFF1C8), hex(0xE0A040), hex(0xFFC060)), 1.9f);
    text(c, "ENGINE", 240.f, 215.f, 2.8f, 1.1f, plain(hex(0xD8C49A)), 3.2f);
    return c;
}

Canvas titleSlide() {
    Canvas c(kW, kH);
    backdrop(c, hex(0x1E0F44), hex(0x07030F), 240.f, 70.f, 170.f, hex(0x5A2A8A, 0.6f));
    // Stars.
    for (int py = 0; py < kH; ++py) {
        for (int px = 0; px < kW; ++px) {
            const int cx = px / 6, cy = py / 6;
            const float h = hashUnit(cx, cy, 81u);
            // One candidate pixel in each 6 by 6 cell keeps the stars apart. Brightness grows from
            // 0 at the threshold: a hash of 0.9925 gives half cover.
            if (h > 0.985f && (px % 6) == 3 && (py % 6) == 3) c.over(px, py, rgb(1, 1, 1), (h - 0.985f) / 0.015f);
        }
    }
    driftingPieces(c, 82u, 0.09f);
    // A stack of blocks along the foot, with pieces falling onto it.
    const float s = 16.f;
    // Thirty columns of 16 units span the 480-unit width exactly. Changing s means changing the
    // number of columns too.
    const int heights[30] = {2, 3, 3, 2, 1, 2, 4, 4, 3, 2, 2, 1, 1, 2, 3, 3, 2, 2, 4, 3, 3, 1, 2, 2, 3, 4, 2, 1, 2, 3};
    for (int col = 0; col < 30; ++col) {
        for (int r = 0; r < heights[col]; ++r) {
            block(c, col * s, kDesignHeight - (r + 1) * s, s, 1 + int(hashUnit(col, r, 83u) * 7.f) % 7, 1.f);
        }
    }
    piece(c, 6, 52.f, 150.f, s, 2, 1.f);
    piece(c, 1, 396.f, 128.f, s, 1, 1.f);
    piece(c, 5, 300.f, 176.f, s, 0, 1.f);
    text(c, "QUILLOMIR", 240.f, 44.f, 7.5f, 2.8f, heading(hex(0xFFF4B0), hex(0xFF7A2A), hex(0xFF9A40)), 1.7f);
    text(c, "THE TOWER OF FALLING BLOCKS", 240.f, 112.f, 2.1f, 0.85f, plain(hex(0xE6DCFF)), 1.9f);
    textLeft(c, "V1.39 ALPHA", 398.f, 10.f, 1.3f, 0.5f, plain(hex(0xB9A8E6)));
    return c;
}

Canvas controlsSlide() {
    Canvas c(kW, kH);
    backdrop(c, hex(0x0B2438), hex(0x030A12), 240.f, 20.f, 200.f, hex(0x1E6A8A, 0.5f));
    driftingPieces(c, 91u, 0.08f);
    text(c, "HOW TO PLAY", 240.f, 16.f, 4.2f, 1.6f, heading(hex(0xE8FBFF), hex(0x5FD0F0), hex(0x40C0FF)), 1.8f);
    struct Row {
        std::vector<std::pair<std::string, float>> keys;  // label and width
        const char* action;
        int tile;
    };
    const Row rows[5] = {
        {{{"LEFT", 44.f}, {"RIGHT", 48.f}}, "MOVE", 2},
        {{{"A", 26.f}, {"Z", 26.f}}, "ROTATE", 6},
        {{{"UP", 34.f}}, "DROP", 3},
        {{{"DOWN", 44.f}}, "SOFT DROP", 5},
        {{{"NUM 0", 48.f}, {"CTRL", 44.f}}, "TURN THE TOWER", 1},
    };
    for (int i = 0; i < 5; ++i) {
        const float y = 64.f + i * 40.f;
        float x = 226.f;
        // Caps are placed from right to left, so the keys are walked backwards to keep their
        // reading order and line up at x = 226. In the first row RIGHT spans 178 to 226 and LEFT
        // 126 to 170.
        for (auto it = rows[i].keys.rbegin(); it != rows[i].keys.rend(); ++it) {
            x -= it->second;
            keyCap(c, x, y, it->second, 24.f, it->first);
            x -= 8.f;
        }
        // Both the 12-unit block and the text, 6 grid units of 2, start 6 below the cap's top,
        // which centres them on its 24-unit height.
        block(c, 240.f, y + 6.f, 12.f, rows[i].tile, 1.f);
        textLeft(c, rows[i].action, 262.f, y + 6.f, 2.f, 0.8f, plain(hex(0xE9F6FF)));
    }
    return c;
}

Canvas readySlide() {
    Canvas c(kW, kH);
    backdrop(c, hex(0x3A0F22), hex(0x0A0308), 240.f, 200.f, 190.f, hex(0xA03A30, 0.55f));
    driftingPieces(c, 97u, 0.08f);
    // Four little faces of the tower, each in its wall's colour, each with
    // its own board: a dark well with a few blocks settled at the foot.
    const uint32_t faces[4] = {0xC99E62, 0x5A6A80, 0x7D8471, 0x933F2D};
    const float cell = 6.f;
    for (int f = 0; f < 4; ++f) {
        // Each well is 42 wide with a 6-unit wall around it, so a step of 54 makes neighbouring
        // walls meet. The row spans 132 to 348, centred on 240.
        const float x = 138.f + f * 54.f, y = 74.f;
        const float w = 10 * cell, h = 12 * cell;
        for (int py = int((y - 6.f) / kSy); py < int((y + h + 6.f) / kSy); ++py) {
            for (int px = int((x - 6.f) / kSx); px < int((x + w * 0.7f + 6.f) / kSx); ++px) {
                const float X = px * kSx, Y = py * kSy;
                const bool well = X >= x && X < x + w * 0.7f && Y >= y && Y < y + h;
                // The remainders give the position inside a cell, so tile 0 repeats as the empty
                // grid. They are taken just inside the well, where both differences are not
                // negative.
                Rgba col = well ? blockShade(0, std::fmod(X - x, cell) / cell, std::fmod(Y - y, cell) / cell)
                                : scale(hex(faces[f]), 0.8f + 0.3f * valueNoise(X / 2.f, Y / 2.f, 98u + f));
                col.a = 1.f;
                c.over(px, py, col, 1.f);
            }
        }
        // Seven columns by twelve rows; a ragged stack and one falling piece.
        for (int col = 0; col < 7; ++col) {
            const int stack = 1 + int(hashUnit(col, f, 99u) * 4.f);
            for (int r = 0; r < stack; ++r)
                block(c, x + col * cell, y + h - (r + 1) * cell, cell,
                      1 + int(hashUnit(col * 5 + r, f, 100u) * 7.f) % 7, 1.f);
        }
        // The four faces get types 3, 6, 2 and 5 with 0 to 3 turns. The lowest box, on the last
        // face, covers rows 4 to 7, just above a stack four high, which starts at row 8.
        piece(c, 1 + (f * 3 + 2) % 7, x + (1 + f % 3) * cell, y + cell * (1 + f), cell, f, 1.f);
    }
    text(c, "FOUR FACES, FOUR BOARDS", 240.f, 30.f, 3.3f, 1.3f, heading(hex(0xFFE9E0), hex(0xFF7060), hex(0xFF5040)),
         1.7f);
    text(c, "THE HIDDEN BOARDS NEVER STOP FALLING", 240.f, 164.f, 1.9f, 0.75f, plain(hex(0xFFE2DA)), 1.8f);
    text(c, "TURN THE TOWER AND CLEAR THEIR ROWS", 240.f, 182.f, 1.9f, 0.75f, plain(hex(0xFFE2DA)), 1.8f);
    text(c, "GET READY!", 240.f, 212.f, 5.f, 1.9f, heading(hex(0xFFFFD0), hex(0xFFC030), hex(0xFFD040)), 1.8f);
    return c;
}

}  // namespace

Canvas paintSlide(int index) {
    switch (index) {
        case 0: return engineSlide();
        case 1: return titleSlide();
        case 2: return controlsSlide();
        // Index 3 lands here, and so does any value outside 0 to 3.
        default: return readySlide();
    }
}
