// Rows of pixels: upright copies of a picture and rectangle fills, as SDL's software renderer
// draws them.
#pragma once

#include "platform/raster/PixelBlend.h"
#include "platform/raster/Surface.h"
#include "platform/raster/Vectors.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace Platform::Raster {

// ---- Whole rows of an upright copy ----
//
// In blend none, in alpha blend at full opacity and in add, an upright copy treats every pixel of
// a row alike: each shown source pixel is prepared once (modulated by the brightness and, in add,
// by the blend parameter) and then either replaces its target pixel or is added to it byte by
// byte. Source pixels that are shown are always opaque here (a keyed picture is copied here only
// when every other pixel is), which makes the preparation a product per channel. Rows are
// prepared and laid down four pixels at a time in 16-byte vectors of the compilers' generic vector
// extension (SSE2 on x86-64, which every x86-64 has), with the scalar PixelBlend for a row's last
// few pixels; both give the renderer's bytes exactly.

// How one upright copy lays a prepared row on the target.
struct RowRule {
    PixelBlend blend;      // the same rule pixel by pixel
    bool trans;            // key pixels are hidden
    std::uint32_t key;     // the key colour, 0x00RRGGBB
    ChannelFactors colour; // brightness (when blend.modulateColour)
    ChannelFactors alpha;  // the blend parameter (when blend.modulateAlpha; add only)

    RowRule(const PixelBlend& b, bool t, std::uint32_t k)
        : blend(b), trans(t), key(k),
          colour(static_cast<std::uint16_t>(b.r), static_cast<std::uint16_t>(b.g), static_cast<std::uint16_t>(b.b), 0),
          alpha(static_cast<std::uint16_t>(b.a), static_cast<std::uint16_t>(b.a), static_cast<std::uint16_t>(b.a), 0) {}

    // Turns the source pixels line[0..n) into what is laid on the target: in add, the colour to add
    // (alpha byte 0, so the target's alpha stays); else the opaque pixel to show. Hidden pixels
    // become 0 (nothing added, nothing shown). True when some pixel is hidden.
    bool Prepare(std::uint32_t* line, int n) const {
        // Copies the loop keeps in registers: the row's stores could otherwise be taken to change
        // the rule, which would then be read again for every pixel.
        const PixelBlend rule = blend;
        const bool keyed = trans;
        const std::uint32_t keyColour = key;
        const ChannelFactors tint = colour;
        const ChannelFactors fade = alpha;
        U32x4 hiddenAny{};
        int i = 0;
        for (; i + 4 <= n; i += 4) {
            const U32x4 p = Load4(line + i);
            U32x4 v = p;
            if (rule.modulateColour) {
                v = MultiplyChannels(v, tint);
            }
            if (rule.modulateAlpha) {
                v = MultiplyChannels(v, fade); // premultiplied by the source's alpha, which is the parameter
            }
            v = rule.add ? (v & 0x00FFFFFFu) : (v | 0xFF000000u);
            if (keyed) {
                const U32x4 hidden = std::bit_cast<U32x4>((p & 0x00FFFFFFu) == keyColour);
                v &= ~hidden;
                hiddenAny |= hidden;
            }
            Store4(line + i, v);
        }
        bool anyHidden = (hiddenAny[0] | hiddenAny[1] | hiddenAny[2] | hiddenAny[3]) != 0;
        for (; i < n; ++i) {
            const std::uint32_t p = line[i];
            const std::uint32_t v = rule.Source(p | 0xFF000000u);
            const bool hidden = keyed && (p & 0x00FFFFFFu) == keyColour;
            line[i] = hidden ? 0u : rule.add ? (v & 0x00FFFFFFu) : (v | 0xFF000000u);
            anyHidden = anyHidden || hidden;
        }
        return anyHidden;
    }

    // Prepares the source pixels from[0..n) and lays them on the target row to[0..n) in one pass,
    // as Prepare and Lay would in two: for a row the copy shows once, where a prepared line would
    // only be written to be read back.
    void CopyOnce(std::uint32_t* to, const std::uint32_t* from, int n) const {
        const PixelBlend rule = blend; // kept in registers, as in Prepare
        const bool keyed = trans;
        const std::uint32_t keyColour = key;
        const ChannelFactors tint = colour;
        const ChannelFactors fade = alpha;
        int i = 0;
        for (; i + 4 <= n; i += 4) {
            const U32x4 p = Load4(from + i);
            U32x4 v = p;
            if (rule.modulateColour) {
                v = MultiplyChannels(v, tint);
            }
            if (rule.modulateAlpha) {
                v = MultiplyChannels(v, fade);
            }
            if (rule.add) {
                v &= 0x00FFFFFFu;
                if (keyed) {
                    v &= ~std::bit_cast<U32x4>((p & 0x00FFFFFFu) == keyColour);
                }
                Store4(to + i, AddSaturated(Load4(to + i), v));
            } else if (keyed) {
                const U32x4 hidden = std::bit_cast<U32x4>((p & 0x00FFFFFFu) == keyColour);
                Store4(to + i, ((v | 0xFF000000u) & ~hidden) | (Load4(to + i) & hidden));
            } else {
                Store4(to + i, v | 0xFF000000u);
            }
        }
        for (; i < n; ++i) {
            const std::uint32_t p = from[i];
            if (keyed && (p & 0x00FFFFFFu) == keyColour) {
                continue; // hidden: nothing added, nothing shown
            }
            const std::uint32_t v = rule.Source(p | 0xFF000000u);
            to[i] = rule.add ? rule.Apply(v & 0x00FFFFFFu, to[i]) : (v | 0xFF000000u);
        }
    }

    // Lays a prepared row on the target row `to` (n pixels).
    void Lay(std::uint32_t* to, const std::uint32_t* line, int n, bool anyHidden) const {
        const PixelBlend rule = blend; // kept in registers, as in Prepare
        if (!rule.add && !anyHidden) {
            std::memcpy(to, line, static_cast<std::size_t>(n) * sizeof *to);
            return;
        }
        int i = 0;
        for (; i + 4 <= n; i += 4) {
            const U32x4 v = Load4(line + i);
            const U32x4 d = Load4(to + i);
            Store4(to + i, rule.add ? AddSaturated(d, v) : v | (d & ~std::bit_cast<U32x4>(v != 0)));
        }
        for (; i < n; ++i) {
            to[i] = rule.add ? rule.Apply(line[i], to[i]) : line[i] != 0 ? line[i] : to[i];
        }
    }
};

// ---- Rectangle fills ----
//
// The renderer fills a rectangle of one colour with SDL_FillRects in blend none and
// SDL_BlendFillRects otherwise, a pixel at a time. The same sums here, four pixels at a time: in
// alpha blend each channel becomes d * (255 - a) / 255 plus the colour premultiplied by a (at most
// 255, so bytes never carry); in add each colour byte gains the premultiplied colour, saturated,
// and alpha stays.

// How a rectangle fill lays its colour: as the renderer's blend none, alpha blend and add.
enum class Fill { Replace, Blend, Add };

void FillRow(std::uint32_t* p, int n, std::uint32_t colour, Fill mode, const ChannelFactors keep);

// A fill's colour and its alpha (the blend parameter: 255 in blend none).
struct FillColour {
    std::uint8_t r, g, b, a;
};

// Fills `rects` (each clipped to the surface) in colour `c` the way `mode` lays it.
void FillRects(const Surface& dst, const Rect* rects, int count, FillColour c, Fill mode);

// One upright copy worked out as SDL_RenderCopyF does it: the source kept to the texture, the
// target rectangle's position and size each truncated to whole pixels, nearest pixel sampling from
// the middle of each step (the renderer's stretch and its scaled blits both sample so; an unscaled
// copy comes out as the identity), and the target clipped to the surface.
struct UprightCopy {
    ConstSurface pixels;
    Surface target;
    Rect src;                 // the source part, within the sheet
    Rect to;                  // the target rectangle, whole pixels
    std::uint32_t stepX;      // source pixels per target pixel, 16.16
    std::uint32_t stepY;      // source rows per target row, 16.16
    int x1, y1, x2, y2;       // the target pixels drawn: [x1, x2) x [y1, y2)
    std::vector<int> columns; // the source column of each target column x1..x2-1

    // Source row shown on target row y.
    int SourceRow(int y) const {
        return src.y + static_cast<int>((stepY / 2 + static_cast<std::uint32_t>(y - to.y) * stepY) >> 16);
    }
    const std::uint32_t* SourcePixels(int sy) const { return pixels.Row(sy); }
    std::uint32_t* TargetPixels(int y) const { return target.Row(y); }
};

// Plans the copy of `source` onto `dst`; false when nothing of it reaches the target.
bool PlanUprightCopy(const ConstSurface& pixels, const Surface& target, const Rect& source, const FRect& dst,
                     UprightCopy& copy);

// Whole rows (opaque, or add): each source row's part is gathered (scaled) and prepared once for
// every target row that shows it.
void CopyWholeRows(const UprightCopy& copy, const RowRule& rule);

// The sources from[0..n) as PixelBlend prepares them (Source), into to[0..n): key pixels, when
// `trans`, become 0, which leaves a target as it is; every other pixel is taken as opaque unless
// `trans` (a keyed picture's own alpha is kept).
void PrepareSources(std::uint32_t* to, const std::uint32_t* from, int n, const PixelBlend& rule, bool trans,
                    std::uint32_t key);

// The prepared sources prepared[0..n) blended over to[0..n) (PixelBlend::Apply), four at a time.
void BlendLine(std::uint32_t* to, const std::uint32_t* prepared, int n, const PixelBlend& rule);

// Translucent alpha blend: each source pixel a row shows is prepared once (PrepareSources) for the
// several target pixels it covers, then blended over each, four at a time.
void BlendRows(const UprightCopy& copy, const PixelBlend& rule, bool trans, std::uint32_t key);

} // namespace Platform::Raster
