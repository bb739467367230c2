#pragma once
// Reads a board off the game's pixels: the dark 10 by 22 grid of empty
// tiles on the front face, and which cells show a block.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace gametest {

using Cells = std::set<std::pair<int, int>>;  // (row, column) of filled cells

struct Rgb {
    double r, g, b;
};
inline double dist(const Rgb& a, const Rgb& b) {
    return std::sqrt((a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b));
}

struct Frame {
    std::vector<uint32_t> px;  // 0xRRGGBB
    int w = 0, h = 0;
    Rgb at(int x, int y) const {
        const uint32_t p = px[size_t(y) * w + x];
        return {double((p >> 16) & 255), double((p >> 8) & 255), double(p & 255)};
    }
    Rgb mean(int x0, int y0, int x1, int y1) const {
        Rgb m{0, 0, 0};
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const Rgb c = at(x, y);
                m.r += c.r;
                m.g += c.g;
                m.b += c.b;
                ++n;
            }
        return {m.r / n, m.g / n, m.b / n};
    }
};

// Where the board's 10 by 22 cells stand on screen.
struct Grid {
    double x0 = 0, y0 = 0, cw = 0, ch = 0;
    bool ok = false;
};

inline bool dark(const Rgb& c) { return std::max({c.r, c.g, c.b}) < 90; }
inline bool block(const Rgb& c) {
    const double hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
    return hi - lo > 60 || hi > 120;
}

// The longest dark run across row y (or down column x).
inline std::pair<int, int> darkRun(const Frame& f, int fixed, bool horizontal) {
    int best = 0, bestStart = 0, start = -1;
    const int n = horizontal ? f.w : f.h;
    for (int i = 0; i <= n; ++i) {
        const bool d = i < n && dark(horizontal ? f.at(i, fixed) : f.at(fixed, i));
        if (d && start < 0) start = i;
        if (!d && start >= 0) {
            if (i - start > best) {
                best = i - start;
                bestStart = start;
            }
            start = -1;
        }
    }
    return {bestStart, best};
}

inline Grid findGrid(const Frame& f) {
    Grid g;
    const auto across = darkRun(f, 230, true);  // low on the board: below a new piece
    if (across.second < 80 || across.second > 120) return g;
    const int x = across.first + across.second / 20;  // column 0
    const auto down = darkRun(f, x, false);
    if (down.second < 180 || down.second > 240) return g;
    g.x0 = across.first;
    g.cw = across.second / 10.0;
    g.y0 = down.first;
    g.ch = down.second / 22.0;
    g.ok = true;
    return g;
}

inline Cells filled(const Frame& f, const Grid& g) {
    Cells c;
    for (int r = 0; r < 22; ++r)
        for (int col = 0; col < 10; ++col) {
            const int cx = int(g.x0 + (col + 0.5) * g.cw), cy = int(g.y0 + (r + 0.5) * g.ch);
            if (block(f.mean(cx - 1, cy - 1, cx + 2, cy + 2))) c.insert({r, col});
        }
    return c;
}

}  // namespace gametest
