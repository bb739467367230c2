/*
 * Turns text into line segments in picture coordinates and paints them by measuring how far each
 * pixel lies from the nearest one. The constructor does all the parsing and layout, and fills a
 * flat segment list plus one entry per drawn glyph holding its index range and box. Centring
 * shifts that stored layout; painting only reads it, so any centring must be done first. Each
 * layer reuses the same distances with its own reach, offset and colours, which the two small
 * builders at the end fill in.
 */
#include "tools/demodata/StrokeFont.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "tools/demodata/Canvas.h"

namespace {

// Polylines separated by '|', points "x,y" separated by blanks.
const char* glyphShape(char c) {
    switch (c) {
        case 'A': return "0,6 0,1 1,0 3,0 4,1 4,6|0,3.4 4,3.4";
        case 'B': return "0,3 3,3 4,2 4,1 3,0 0,0 0,6 3,6 4,5 4,4 3,3";
        case 'C': return "4,1 3,0 1,0 0,1 0,5 1,6 3,6 4,5";
        case 'D': return "0,0 3,0 4,1 4,5 3,6 0,6 0,0";
        case 'E': return "4,0 0,0 0,6 4,6|0,3 3,3";
        case 'F': return "4,0 0,0 0,6|0,3 3,3";
        case 'G': return "4,1 3,0 1,0 0,1 0,5 1,6 3,6 4,5 4,3.4 2.2,3.4";
        case 'H': return "0,0 0,6|4,0 4,6|0,3 4,3";
        case 'I': return "0,0 2,0|1,0 1,6|0,6 2,6";
        case 'J': return "1,0 4,0 4,5 3,6 1,6 0,5";
        case 'K': return "0,0 0,6|4,0 0,3.6|1.5,2.7 4,6";
        case 'L': return "0,0 0,6 4,6";
        case 'M': return "0,6 0,0 2,3 4,0 4,6";
        case 'N': return "0,6 0,0 4,6 4,0";
        case 'O': return "1,0 3,0 4,1 4,5 3,6 1,6 0,5 0,1 1,0";
        case 'P': return "0,6 0,0 3,0 4,1 4,2.4 3,3.4 0,3.4";
        case 'Q': return "1,0 3,0 4,1 4,5 3,6 1,6 0,5 0,1 1,0|2.6,4.4 4,6";
        case 'R': return "0,6 0,0 3,0 4,1 4,2.4 3,3.4 0,3.4|2,3.4 4,6";
        case 'S': return "4,1 3,0 1,0 0,1 0,2 1,3 3,3 4,4 4,5 3,6 1,6 0,5";
        case 'T': return "0,0 4,0|2,0 2,6";
        case 'U': return "0,0 0,5 1,6 3,6 4,5 4,0";
        case 'V': return "0,0 2,6 4,0";
        case 'W': return "0,0 1,6 2,2.6 3,6 4,0";
        case 'X': return "0,0 4,6|4,0 0,6";
        case 'Y': return "0,0 2,3 4,0|2,3 2,6";
        case 'Z': return "0,0 4,0 0,6 4,6";
        case '0': return "1,0 3,0 4,1 4,5 3,6 1,6 0,5 0,1 1,0|3,1.6 1,4.4";
        case '1': return "0,1 1,0 1,6|0,6 2,6";
        case '2': return "0,1 1,0 3,0 4,1 4,2 0,6 4,6";
        case '3': return "0,1 1,0 3,0 4,1 4,2 3,3 1.4,3|3,3 4,4 4,5 3,6 1,6 0,5";
        case '4': return "3,6 3,0 0,4 4,4";
        case '5': return "4,0 0,0 0,3 3,3 4,4 4,5 3,6 1,6 0,5";
        case '6': return "4,1 3,0 1,0 0,1 0,5 1,6 3,6 4,5 4,4 3,3 0,3";
        case '7': return "0,0 4,0 1.4,6";
        case '8': return "1,3 0,2 0,1 1,0 3,0 4,1 4,2 3,3 1,3 0,4 0,5 1,6 3,6 4,5 4,4 3,3";
        case '9': return "4,3 1,3 0,2 0,1 1,0 3,0 4,1 4,5 3,6 1,6 0,5";
        // A dot is a stroke 0.1 units long, because a single point would produce no segment. The
        // stroke's radius gives it its round shape.
        case '.': return "0,5.9 0,6";
        case ',': return "0.4,5.6 0,7";
        case '!': return "0,0 0,4|0,5.9 0,6";
        case '?': return "0,1 1,0 3,0 4,1 4,2 2,3.4 2,4|2,5.9 2,6";
        case '-': return "0,3 2.4,3";
        case '+': return "1.5,1.5 1.5,4.5|0,3 3,3";
        case ':': return "0,1.9 0,2|0,4.9 0,5";
        case '/': return "3,0 0,6";
        case '\'': return "0,0 0,1.6";
        case '(': return "1,0 0,1 0,5 1,6";
        case ')': return "0,0 1,1 1,5 0,6";
        case '[': return "1.4,0 0,0 0,6 1.4,6";
        case ']': return "0,0 1.4,0 1.4,6 0,6";
        case '<': return "3,0.6 0,3 3,5.4";
        case '>': return "0,0.6 3,3 0,5.4";
        // Characters without a shape, the blank among them, are laid out as a gap.
        default: return nullptr;
    }
}

float segmentDistance(float px, float py, float ax, float ay, float bx, float by) {
    const float vx = bx - ax, vy = by - ay;
    const float wx = px - ax, wy = py - ay;
    const float len2 = vx * vx + vy * vy;
    // A segment of zero length has no direction, so its start point is used instead of dividing by
    // zero.
    float t = len2 > 0.f ? (wx * vx + wy * vy) / len2 : 0.f;
    // Clamping keeps the nearest point on the segment, which rounds the ends of the strokes. For a
    // segment from (0, 0) to (4, 0) and the point (6, 0), t goes from 1.5 to 1 and the distance is
    // 2.
    t = t < 0.f ? 0.f : (t > 1.f ? 1.f : t);
    const float dx = wx - vx * t, dy = wy - vy * t;
    return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

StrokeText::StrokeText(const std::string& text, float x, float y, float unit, float spacing) : unit_(unit) {
    float pen = x;
    left_ = x;
    top_ = y;
    right_ = x;
    bottom_ = y + 6.f * unit;
    for (char raw : text) {
        // toupper() is undefined for negative values other than EOF, so the character goes through
        // unsigned char first.
        const char c = char(std::toupper(static_cast<unsigned char>(raw)));
        const char* shape = glyphShape(c);
        if (!shape) {
            // This adds to the spacing already left after the previous glyph: by default a gap
            // between words is 1.6 + 3 = 4.6 grid units. right_ is left alone, so blanks at the
            // end do not count towards the width.
            pen += 3.f * unit;  // blank
            continue;
        }
        // Parse the polylines into glyph-space points.
        std::vector<std::vector<std::pair<float, float>>> lines(1);
        float minX = 1e9f, maxX = -1e9f;
        const char* p = shape;
        while (*p) {
            if (*p == '|') {
                lines.emplace_back();
                ++p;
                continue;
            }
            if (*p == ' ') {
                ++p;
                continue;
            }
            float gx = 0, gy = 0;
            int used = 0;
            // %n stores the number of characters read and is not part of the returned count, hence
            // the test for 2. Text that does not parse ends the glyph with the points read so far
            // instead of looping forever.
            if (std::sscanf(p, "%f,%f%n", &gx, &gy, &used) != 2 || used <= 0) break;
            p += used;
            lines.back().push_back({gx, gy});
            minX = std::min(minX, gx);
            maxX = std::max(maxX, gx);
        }
        // The box starts inside out, so the first segment sets all four sides. first marks where
        // this glyph's segments begin; they must stay contiguous and in order for the range to
        // hold.
        Glyph g{segments_.size(), 0, 1e9f, 1e9f, -1e9f, -1e9f};
        for (auto& line : lines) {
            // Writing i + 1 on the left avoids the unsigned wrap that size() - 1 would give for an
            // empty polyline.
            for (size_t i = 0; i + 1 < line.size(); ++i) {
                Segment s{pen + (line[i].first - minX) * unit, y + line[i].second * unit,
                          pen + (line[i + 1].first - minX) * unit, y + line[i + 1].second * unit};
                segments_.push_back(s);
                g.x0 = std::min({g.x0, s.ax, s.bx});
                g.x1 = std::max({g.x1, s.ax, s.bx});
                g.y0 = std::min({g.y0, s.ay, s.by});
                g.y1 = std::max({g.y1, s.ay, s.by});
            }
        }
        g.count = segments_.size() - g.first;
        glyphs_.push_back(g);
        right_ = pen + (maxX - minX) * unit;
        pen = right_ + spacing * unit;
    }
}

void StrokeText::centreAt(float cx) {
    const float shift = cx - (left_ + right_) * 0.5f;
    for (Segment& s : segments_) {
        s.ax += shift;
        s.bx += shift;
    }
    // The boxes have to move with the segments, because distance() uses them to skip glyphs and
    // would otherwise skip the wrong ones.
    for (Glyph& g : glyphs_) {
        g.x0 += shift;
        g.x1 += shift;
    }
    left_ += shift;
    right_ += shift;
}

float StrokeText::distance(float x, float y) const {
    float best = 1e9f;
    for (const Glyph& g : glyphs_) {
        // A glyph whose box is farther than the best distance cannot win.
        const float ex = std::max({g.x0 - x, 0.f, x - g.x1});
        const float ey = std::max({g.y0 - y, 0.f, y - g.y1});
        if (ex * ex + ey * ey >= best * best) continue;
        for (size_t i = g.first; i < g.first + g.count; ++i) {
            const Segment& s = segments_[i];
            best = std::min(best, segmentDistance(x, y, s.ax, s.ay, s.bx, s.by));
        }
    }
    // Without any segments this stays at 1e9, so empty text paints nothing.
    return best;
}

void StrokeText::paint(Canvas& canvas, float sx, float sy, float radius, const std::vector<Layer>& layers) const {
    // The area must hold the widest layer, or its glow or shadow would be cut off in a straight
    // line. For a radius of 2.6, a layer with grow 7 and softness 10 gives a reach of 19.6.
    float reach = radius;
    for (const Layer& l : layers)
        reach = std::max(reach, radius + l.grow + l.softness + std::fabs(l.dx) + std::fabs(l.dy));
    const int x0 = std::max(0, int(std::floor((left_ - reach) / sx)) - 1);
    const int x1 = std::min(canvas.width() - 1, int(std::ceil((right_ + reach) / sx)) + 1);
    const int y0 = std::max(0, int(std::floor((top_ - reach) / sy)) - 1);
    // The extra unit below the baseline makes room for the comma, whose stroke goes down to 7 on
    // the 6-high grid.
    const int y1 = std::min(canvas.height() - 1, int(std::ceil((bottom_ + unit_ + reach) / sy)) + 1);
    const float pixel = std::max(sx, sy);
    for (const Layer& l : layers) {
        for (int py = y0; py <= y1; ++py) {
            for (int px = x0; px <= x1; ++px) {
                // Subtracting the offset from the sample point moves the drawn layer by plus that
                // offset. Since it differs between layers, the distance is measured again for
                // each.
                const float x = (px + 0.5f) * sx - l.dx, y = (py + 0.5f) * sy - l.dy;
                const float d = distance(x, y);
                const float edge = radius + l.grow;
                const float width = pixel + l.softness;
                // Cover is one half right at the edge and fades over width, half of it on either
                // side. With an edge of 4.8 and a width of 2, it is full at 3.8 and gone at 5.8.
                const float cover = clamp01((edge - d) / width + 0.5f);
                if (cover <= 0.f) continue;
                // Strokes reach beyond the box by their radius, so the clamp holds the end colours
                // there. The minimum height avoids dividing by zero when unit is 0.
                const float t = clamp01((y - top_) / std::max(1e-3f, bottom_ - top_));
                canvas.over(px, py,
                            rgb(mixf(l.topR, l.botR, t), mixf(l.topG, l.botG, t), mixf(l.topB, l.botB, t), l.alpha),
                            cover);
            }
        }
    }
}

StrokeText::Layer flatLayer(float grow, const Rgba& c, float softness, float dx, float dy) {
    // The values are matched by position, so they must follow the order of the fields in Layer.
    // Giving the same colour twice makes the gradient flat.
    return StrokeText::Layer{grow, dx, dy, softness, c.r, c.g, c.b, c.r, c.g, c.b, c.a};
}

StrokeText::Layer gradientLayer(float grow, const Rgba& top, const Rgba& bottom, float softness) {
    // A layer has a single alpha, taken from top; the alpha of bottom has no effect.
    return StrokeText::Layer{grow, 0, 0, softness, top.r, top.g, top.b, bottom.r, bottom.g, bottom.b, top.a};
}
