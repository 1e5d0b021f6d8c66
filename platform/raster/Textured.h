// Textured triangles and quads mapped pixel by pixel as SDL's software renderer maps them.
#pragma once

#include "platform/raster/PixelBlend.h"
#include "platform/raster/Spans.h"
#include "platform/raster/Surface.h"
#include "platform/raster/Vectors.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace Platform::Raster {

// The texture's pixels as a triangle shows them: opaque, or with key pixels blank (0) when keyed.
struct TriangleTexels {
    const unsigned char* pixels;
    std::ptrdiff_t pitch;
    int height;
    bool trans;
    std::uint32_t key; // 0x00RRGGBB
    // The last column and row read: a coordinate past them (only ever by one, for a pixel whose
    // centre lies on a far edge of a picture mapped whole, see MapQuadWhole) reads them instead.
    int lastX;
    int lastY;
    // Every texel shown is opaque: the picture is shown whole (not keyed), or its pixels other than
    // the key's all are.
    bool opaque = false;

    std::uint32_t Raw(int x, int y) const {
        return reinterpret_cast<const std::uint32_t*>(pixels + std::min(y, lastY) * pitch)[std::min(x, lastX)];
    }
    std::uint32_t Shown(std::uint32_t p) const {
        if (!trans) {
            return p | 0xFF000000u;
        }
        return (p & 0x00FFFFFFu) == key ? 0u : p;
    }
    U32x4 Shown4(U32x4 p) const {
        if (!trans) {
            return p | 0xFF000000u;
        }
        return p & ~std::bit_cast<U32x4>((p & 0x00FFFFFFu) == key);
    }
};

// Texture point of a triangle corner, in pixels of the texture.
struct TexPoint {
    std::int64_t x;
    std::int64_t y;
};

// Texture coordinates reach up to the largest included, as the renderer takes them: on each axis
// the corners at the largest coordinate drop by one, unless all three are equal.
void DropLargestTexelCoordinates(TexPoint& s0, TexPoint& s1, TexPoint& s2);

// One textured triangle of `texel` into `dst`, the texture points as given (the renderer's own
// are dropped first: DropLargestTexelCoordinates). False when the renderer's own integer arithmetic
// would overflow; nothing is drawn then, nor when `draw` is off.
bool BlitTriangle(const Surface& dst, FixedPoint d0, FixedPoint d1, FixedPoint d2, TexPoint s0, TexPoint s1,
                  TexPoint s2, const PixelBlend& blend, const TriangleTexels& texel, bool draw);

// The quad d[0..3] (triangles 0-1-2 and 0-2-3) with texture points s[0..3] into `dst`, whole or
// not at all (a first pass only checks): false, with nothing drawn, where BlitTriangle refuses a
// triangle. `dropLargest`: the texture points are taken as the renderer takes them.
bool BlitQuad(const Surface& dst, const FixedPoint (&d)[4], const TexPoint (&s)[4], const PixelBlend& blend,
              const TriangleTexels& texel, bool dropLargest);

} // namespace Platform::Raster
