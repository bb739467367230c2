#pragma once
// A small chamfered stroke font for the title pictures: each glyph is a few
// polylines on a grid 4 units wide and 6 high (y down). Text is laid out as
// segments in picture coordinates and drawn as a distance field, so one
// layout gives the fill, the outline, the glow and the shadow.
#include <string>
#include <vector>

class Canvas;
struct Rgba;

class StrokeText {
public:
    // Lays out text with its top-left corner at (x, y); unit is the size of
    // one grid unit (a capital is 6 units high). Letters are upper-cased.
    StrokeText(const std::string& text, float x, float y, float unit, float spacing = 1.6f);

    // Width of the laid-out text in picture units.
    float width() const { return right_ - left_; }
    float height() const { return bottom_ - top_; }
    // Moves the layout so that its box is centred horizontally on cx.
    void centreAt(float cx);

    // Distance from a point to the nearest stroke centre line.
    float distance(float x, float y) const;

    // Paints over the canvas: pixel (px, py) maps to picture coordinates
    // (px * sx, py * sy). radius is the stroke half-width; each layer is
    // drawn where the distance is below radius + grow.
    struct Layer {
        float grow;      // added to the radius
        float dx, dy;    // offset of the layer
        float softness;  // edge width beyond the one-pixel anti-aliasing
        float topR, topG, topB;
        float botR, botG, botB;  // vertical gradient over the text's height
        float alpha;
    };
    void paint(Canvas& canvas, float sx, float sy, float radius, const std::vector<Layer>& layers) const;

private:
    struct Segment {
        float ax, ay, bx, by;
    };
    struct Glyph {
        size_t first, count;
        float x0, y0, x1, y1;  // box of its segments
    };
    std::vector<Segment> segments_;
    std::vector<Glyph> glyphs_;
    float unit_;
    float left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
};

// One colour layer with a flat colour.
StrokeText::Layer flatLayer(float grow, const Rgba& c, float softness = 0.f, float dx = 0.f, float dy = 0.f);
// One colour layer shaded from top to bottom.
StrokeText::Layer gradientLayer(float grow, const Rgba& top, const Rgba& bottom, float softness = 0.f);
