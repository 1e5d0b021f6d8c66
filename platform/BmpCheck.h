// A structural check of a Windows bitmap file held in memory, made before SDL's reader sees it.
//
// SDL reads through a bounded memory stream, so a short file cannot make it read past the
// buffer; this check exists so that truncated or inconsistent files fail cleanly and alike
// (whatever SDL version is installed) and that absurd sizes never reach an allocation.
#pragma once

#include <cstddef>

namespace Platform {

// Largest width or height accepted, in pixels.
constexpr int BmpMaxSide = 16384;

// True when `data` starts with a bitmap file header ("BM") and an info header SDL can read
// (core, v3, v4, v5 or OS/2 v2 size), with a width and height in 1..BmpMaxSide (height may be
// negative for top-down files), 1, 4, 8, 16, 24 or 32 bits per pixel, a compression SDL
// supports for that depth (none, RLE8 with 8 bits, RLE4 with 4 bits, bit fields with 16 or 32),
// a palette that fits the depth, and a pixel-data offset inside the file. Uncompressed files
// must hold every row of pixels (rows padded to 4 bytes).
bool IsWellFormedBmp(const void* data, std::size_t size);

} // namespace Platform
