// Plain pixel buffers and rectangles for the rasteriser: what it needs of a surface, without SDL.
// The kit hands its SDL surfaces over as these; the unit tests hand over arrays of their own.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Platform::Raster {

// Whole pixels: x, y and the size; empty when either size is 0 or less.
struct Rect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};

// A rectangle in fractions of a pixel (a scaled copy's target), as the renderer is given it.
struct FRect {
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;
};

// ARGB8888 pixels (0xAARRGGBB words in the machine's byte order), row y at pixels + y * pitch.
struct Surface {
    unsigned char* pixels = nullptr;
    int w = 0;
    int h = 0;
    std::ptrdiff_t pitch = 0; // bytes from one row to the next

    std::uint32_t* Row(int y) const {
        return reinterpret_cast<std::uint32_t*>(pixels + static_cast<std::ptrdiff_t>(y) * pitch);
    }
};

// The same, read only.
struct ConstSurface {
    const unsigned char* pixels = nullptr;
    int w = 0;
    int h = 0;
    std::ptrdiff_t pitch = 0;

    ConstSurface() = default;
    ConstSurface(const unsigned char* p, int width, int height, std::ptrdiff_t rowBytes)
        : pixels(p), w(width), h(height), pitch(rowBytes) {}
    ConstSurface(const Surface& s) : pixels(s.pixels), w(s.w), h(s.h), pitch(s.pitch) {} // NOLINT: a view of it
    const std::uint32_t* Row(int y) const {
        return reinterpret_cast<const std::uint32_t*>(pixels + static_cast<std::ptrdiff_t>(y) * pitch);
    }
};

// The part both rectangles share, as SDL_IntersectRect works it out: false (and `out` empty) when
// either is empty or they do not overlap.
inline bool Intersect(const Rect& a, const Rect& b, Rect& out) {
    if (a.w <= 0 || a.h <= 0 || b.w <= 0 || b.h <= 0) {
        out.w = 0;
        out.h = 0;
        return false;
    }
    const int x1 = a.x > b.x ? a.x : b.x;
    const int x2 = a.x + a.w < b.x + b.w ? a.x + a.w : b.x + b.w;
    const int y1 = a.y > b.y ? a.y : b.y;
    const int y2 = a.y + a.h < b.y + b.h ? a.y + a.h : b.y + b.h;
    out = Rect{x1, y1, x2 - x1, y2 - y1};
    return out.w > 0 && out.h > 0;
}

// Whether the two rectangles overlap, as SDL_HasIntersectionF decides it (empty ones never do; the
// comparisons are SDL's own, down to how they take a NaN).
inline bool Overlap(const FRect& a, const FRect& b) {
    if (a.w <= 0.0f || a.h <= 0.0f || b.w <= 0.0f || b.h <= 0.0f) {
        return false;
    }
    auto across = [](float aMin, float aSize, float bMin, float bSize) {
        float aMax = aMin + aSize;
        const float bMax = bMin + bSize;
        if (bMin > aMin) {
            aMin = bMin;
        }
        if (bMax < aMax) {
            aMax = bMax;
        }
        return !(aMax <= aMin);
    };
    return across(a.x, a.w, b.x, b.w) && across(a.y, a.h, b.y, b.h);
}

} // namespace Platform::Raster
