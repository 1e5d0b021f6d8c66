// The small bitmap font: the 95 printable ASCII characters on 8 x 8 cells. Most glyphs are 4 pixels wide
// and 7 tall (descenders reach the eighth row); M, W and a few others take 5 columns.
#pragma once

#include "images/Canvas.h"

#include <string_view>

namespace assetgen {

// True when pixel (x, y) of the cell of character ch is ink. Characters outside 32..126 have no ink.
bool GlyphInk(char ch, int x, int y);

// Draws text with the top-left of its first cell at (x, y); every ink pixel becomes a scale x scale block.
// advance: pen step per character in unscaled pixels.
void DrawPixelText(Canvas& canvas, std::string_view text, int x, int y, Rgb colour, int advance = 5, int scale = 1);

} // namespace assetgen
