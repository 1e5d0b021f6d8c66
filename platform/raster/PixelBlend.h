// The blend of one source pixel over one target pixel, one at a time or four at a time.
#pragma once

#include "platform/raster/Vectors.h"

#include <cstdint>

namespace Platform::Raster {

// The blend of one source pixel over one target pixel, as the renderer's general blitter does it
// (ARGB8888 both; modulation by the vertex colour; alpha blend or add).
struct PixelBlend {
    bool modulateColour;
    bool modulateAlpha;
    bool add;
    std::uint32_t r, g, b, a; // the vertex colour

    [[gnu::always_inline]] std::uint32_t operator()(std::uint32_t src, std::uint32_t dst) const {
        return Apply(Source(src), dst);
    }

    // The source's part, which does not depend on the target: modulated, then premultiplied by
    // its alpha (the renderer premultiplies only below 255, where this changes nothing).
    [[gnu::always_inline]] std::uint32_t Source(std::uint32_t src) const {
        std::uint32_t sr = (src >> 16) & 0xFF, sg = (src >> 8) & 0xFF, sb = src & 0xFF, sa = src >> 24;
        if (modulateColour) {
            sr = sr * r / 255;
            sg = sg * g / 255;
            sb = sb * b / 255;
        }
        if (modulateAlpha) {
            sa = sa * a / 255;
        }
        if (sa != 255) { // (a product with 255 / 255 changes nothing)
            sr = sr * sa / 255;
            sg = sg * sa / 255;
            sb = sb * sa / 255;
        }
        return sa << 24 | sr << 16 | sg << 8 | sb;
    }

    // Source for four pixels, with the same results.
    [[gnu::always_inline]] U32x4 Source4(U32x4 src) const {
        U32x4 v = src;
        if (modulateColour) {
            v = MultiplyEach(v, Splat(r << 16 | b), Splat(255u << 16 | g));
        }
        if (modulateAlpha) {
            v = MultiplyEach(v, Splat(255u << 16 | 255u), Splat(a << 16 | 255u));
        }
        const U32x4 sa = v >> 24; // alpha times 255 / 255 stays
        return MultiplyEach(v, sa << 16 | sa, 255u << 16 | sa);
    }

    // Source4 for sources each opaque or blank (0): the alpha's modulation and the premultiplying by
    // it are then one product (the alpha becomes 255 * a / 255, that is a), with the same results.
    [[gnu::always_inline]] U32x4 Source4Opaque(U32x4 src) const {
        U32x4 v = src;
        if (modulateColour) {
            v = MultiplyEach(v, Splat(r << 16 | b), Splat(255u << 16 | g));
        }
        if (modulateAlpha) {
            v = MultiplyEach(v, Splat(a << 16 | a), Splat(a << 16 | a));
        }
        return v;
    }

    // Apply for four prepared sources over four target pixels, with the same results.
    [[gnu::always_inline]] U32x4 Apply4(U32x4 source, U32x4 dst) const {
        if (add) {
            return AddSaturated(dst, source & 0x00FFFFFFu);
        }
        // Source plus (255 - sa) / 255 of the target, channel by channel: as the source is
        // premultiplied, no channel's sum passes 255.
        const U32x4 keep = 255u - (source >> 24);
        return source + MultiplyEach(dst, keep << 16 | keep, keep << 16 | keep);
    }

    // A prepared source (from Source) over the target pixel.
    [[gnu::always_inline]] std::uint32_t Apply(std::uint32_t source, std::uint32_t dst) const {
        if (add) {
            // Each colour byte min(s + d, 255), the target's alpha kept: a saturating add of the
            // four bytes at once, the source's alpha byte cleared.
            const std::uint32_t s = source & 0x00FFFFFFu;
            std::uint32_t sum = (dst & 0x7F7F7F7Fu) + (s & 0x7F7F7F7Fu);
            sum ^= (dst ^ s) & 0x80808080u;
            const std::uint32_t carry = ((dst & s) | ((dst | s) & ~sum)) & 0x80808080u;
            return sum | ((carry >> 7) * 0xFFu);
        }
        const std::uint32_t sa = source >> 24;
        // An opaque source covers the target; a blank one (a key pixel) leaves it: what the
        // general sums below give then, and the pixels of most pictures.
        if (sa == 255) {
            return source;
        }
        if (source == 0) {
            return dst;
        }
        const std::uint32_t sr = (source >> 16) & 0xFF, sg = (source >> 8) & 0xFF, sb = source & 0xFF;
        const std::uint32_t dr = (dst >> 16) & 0xFF, dg = (dst >> 8) & 0xFF, db = dst & 0xFF, da = dst >> 24;
        return (sa + (255 - sa) * da / 255) << 24 | (sr + (255 - sa) * dr / 255) << 16 |
               (sg + (255 - sa) * dg / 255) << 8 | (sb + (255 - sa) * db / 255);
    }
};

} // namespace Platform::Raster
