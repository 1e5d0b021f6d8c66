// Drawing helpers shared by scenes and play objects. They draw with whatever brightness and
// blend mode the caller set. Coordinates from floating point are truncated toward zero.
#pragma once

#include "platform/Kit.h"
#include "resource/Catalogue.h"

#include <cstdint>

namespace Resource {

// Text in the 8x8 bitmap font `ascii8`: glyph cells start at (x, y); the pen moves by (dx, dy)
// per byte, drawn or not. Bytes outside 33..126 draw nothing. `scale` grows each glyph about
// its cell centre.
void DrawFontText(int x, int y, int dx, int dy, double scale, const char* format, ...)
    __attribute__((format(printf, 6, 7)));
// A w x h rectangle rotated by `angle` radians about its centre (cx, cy).
int DrawRotatedBox(int cx, int cy, int w, int h, Platform::Color color, double angle, bool fill);
// The image's centre at (x, y): turned by angle1, scaled by (sx, sy), then turned by angle2.
void DrawScaledRotatedImage(int x, int y, double sx, double sy, double angle1, double angle2, int handle);
// The top-left partWidth x partHeight of a frame, scaled, placed where the whole scaled frame
// would have its top-left with its centre at (x, y).
int DrawImagePart(int x, int y, int partWidth, int partHeight, double scale, const ImageFrame& frame);

} // namespace Resource
