#pragma once
// The game's nine pictures, each painted at a power-of-two size.
#include "tools/demodata/Canvas.h"

class Image;

// Shade of a bevelled block at (u, v) in [0, 1] over its square, for tile
// t 1 to 15 of the atlas (1 to 7 the seven pieces); t 0 is an empty cell.
Rgba blockShade(int tile, float u, float v);

// "blocks.png": 4 by 4 atlas, each tile drawn inside the centre half of its
// cell (the part a board quad samples) and stretched to the cell's border.
bool paintBlocks(Image& out);
// "wall.jpg": four quadrants, one tower face each, in four materials.
Canvas paintWall();
// "a.jpg" to "d.jpg": the title slides, index 0 to 3.
Canvas paintSlide(int index);
// "background.jpg": the still sky behind everything.
Canvas paintBackground();
// "background_1.png" and "background_2.png": overlays that repeat exactly
// every two thirds of their width, the distance they scroll.
Canvas paintOverlay(int variant);

// Picture coordinates of the 480 by 272 design screen for full-screen
// pictures, so shapes keep their proportions when stretched to the window.
constexpr float kDesignWidth = 480.f;
constexpr float kDesignHeight = 272.f;
