// Triangles as rows of whole pixels, picked as SDL's software renderer picks them.
#pragma once

#include "platform/raster/Surface.h"

#include <cstdint>
#include <vector>

namespace Platform::Raster {

// ---- Triangles as spans ----
//
// SDL's software renderer fills each untextured triangle of a blended shape into a temporary
// surface the size of the triangle's bounding box and blends that whole box onto the target: for
// a large filled oval (a fan of up to 256 triangles) that is many times the oval's own area. Where
// the result is the same, the fan's pixels are worked out here exactly as the renderer picks them
// and filled as horizontal rectangles in one call.
//
// The renderer's rule, reproduced: vertex positions are truncated to whole pixels and doubled
// (one bit of fraction); a pixel is inside when the edge functions at its centre (2x + 1, 2y + 1)
// are all >= 0 on top-left edges and >= 1 on the others, signs taken from the triangle's winding;
// triangles of zero area draw nothing. Consecutive triangles that the renderer would take for a
// rectangle (it draws those with a blended rectangle fill) and pixels covered twice are left to the
// renderer itself: then nothing here is drawn.

struct Span {
    int y;
    int x1; // first pixel
    int x2; // one past the last pixel
};

struct FixedPoint {
    std::int64_t x;
    std::int64_t y;
};

inline std::int64_t Cross(FixedPoint a, FixedPoint b, std::int64_t cx, std::int64_t cy) {
    return (b.x - a.x) * (cy - a.y) - (b.y - a.y) * (cx - a.x);
}

inline bool IsTopLeft(FixedPoint a, FixedPoint b, bool clockwise) {
    if (clockwise) {
        return (a.y == b.y && a.x < b.x) || b.y < a.y;
    }
    return (a.y == b.y && b.x < a.x) || a.y < b.y;
}

inline std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { // b > 0
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// floor(n / den) and its remainder for a numerator n that moves by a fixed step (den > 0).
struct Stepper {
    std::int64_t q = 0;
    std::int64_t r = 0;
    std::int64_t stepQ = 0;
    std::int64_t stepR = 0;
    std::int64_t den = 1;

    Stepper() = default;
    Stepper(std::int64_t numerator, std::int64_t step, std::int64_t denominator)
        : q(FloorDiv(numerator, denominator)), r(numerator - FloorDiv(numerator, denominator) * denominator),
          stepQ(FloorDiv(step, denominator)), stepR(step - FloorDiv(step, denominator) * denominator),
          den(denominator) {}
    void Next() {
        q += stepQ;
        r += stepR;
        if (r >= den) {
            q += 1;
            r -= den;
        }
    }
};

// The pixels of triangle d0 d1 d2 (fixed point) inside `clip`, row by row, appended to `spans`.
void TriangleSpans(FixedPoint d0, FixedPoint d1, FixedPoint d2, const Rect& clip, std::vector<Span>& spans);

// The pixels of the fan of triangles (centre, rim[i], rim[i + 1]) round the whole rim (the last
// back to the first) inside `clip`, as TriangleSpans gives them triangle by triangle, but as one
// span a row, top to bottom, appended to `spans`. Those are the same pixels, none of them twice,
// when the triangles all have the same winding, none is flat, and they go round the centre once
// over a rim with one top and one bottom (an oval's, though rounding to whole pixels dents it);
// for any other fan, false, and nothing appended.
bool FanSpans(FixedPoint centre, const std::vector<FixedPoint>& rim, const Rect& clip, std::vector<Span>& spans);

// `spans` (of rows 0 to rows - 1) row by row (a counting sort), then left to right within a row.
std::vector<Span> SortByRow(std::vector<Span> spans, int rows);

// Sorted spans joined into one-row rectangles where they touch; false (and `rects` unusable) when
// two overlap: a pixel the renderer would blend twice.
bool SpansToRects(const std::vector<Span>& spans, std::vector<Rect>& rects);

} // namespace Platform::Raster
