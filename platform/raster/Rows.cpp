#include "platform/raster/Rows.h"

#include <algorithm>

namespace Platform::Raster {

void FillRow(std::uint32_t* p, int n, std::uint32_t colour, Fill mode, const ChannelFactors keep) {
    int i = 0;
    const U32x4 add = Splat(colour);
    if (mode == Fill::Replace) {
        for (; i + 4 <= n; i += 4) {
            Store4(p + i, add);
        }
        std::fill(p + i, p + n, colour);
        return;
    }
    if (mode == Fill::Add) {
        for (; i + 4 <= n; i += 4) {
            Store4(p + i, AddSaturated(Load4(p + i), add));
        }
    } else {
        for (; i + 4 <= n; i += 4) {
            Store4(p + i, MultiplyChannels(Load4(p + i), keep) + add);
        }
    }
    for (; i < n; ++i) {
        const U32x4 one = U32x4{p[i], 0, 0, 0};
        p[i] = (mode == Fill::Add ? AddSaturated(one, add) : MultiplyChannels(one, keep) + add)[0];
    }
}

// Plans the copy of `source` onto `dst`; false when nothing of it reaches the target.
void FillRects(const Surface& dst, const Rect* rects, int count, FillColour c, Fill mode) {
    auto multiply = [](std::uint32_t channel, std::uint32_t factor) { return channel * factor / 255u; };
    std::uint32_t colour = 0;
    ChannelFactors keep;
    if (mode == Fill::Replace) {
        colour = static_cast<std::uint32_t>(c.a) << 24 | static_cast<std::uint32_t>(c.r) << 16 |
                 static_cast<std::uint32_t>(c.g) << 8 | c.b;
    } else {
        // Premultiplied; in add the alpha byte adds nothing.
        colour = multiply(c.r, c.a) << 16 | multiply(c.g, c.a) << 8 | multiply(c.b, c.a);
        if (mode == Fill::Blend) {
            colour |= static_cast<std::uint32_t>(c.a) << 24;
            const auto inverse = static_cast<std::uint16_t>(255 - c.a);
            keep = ChannelFactors(inverse, inverse, inverse, inverse);
        }
    }
    const Rect surface{0, 0, dst.w, dst.h};
    for (int k = 0; k < count; ++k) {
        Rect r;
        if (!Intersect(rects[k], surface, r)) {
            continue;
        }
        for (int y = r.y; y < r.y + r.h; ++y) {
            FillRow(dst.Row(y) + r.x, r.w, colour, mode, keep);
        }
    }
}

void PrepareSources(std::uint32_t* to, const std::uint32_t* from, int n, const PixelBlend& rule, bool trans,
                    std::uint32_t key) {
    const PixelBlend blend = rule; // kept in registers: the stores could otherwise be taken to change it
    const U32x4 opaque = Splat(trans ? 0u : 0xFF000000u);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const U32x4 p = Load4(from + i);
        U32x4 v = blend.Source4(p | opaque);
        if (trans) {
            v &= ~std::bit_cast<U32x4>((p & 0x00FFFFFFu) == key);
        }
        Store4(to + i, v);
    }
    for (; i < n; ++i) {
        const std::uint32_t p = from[i];
        to[i] = trans && (p & 0x00FFFFFFu) == key ? 0u : blend.Source(trans ? p : p | 0xFF000000u);
    }
}

void BlendLine(std::uint32_t* to, const std::uint32_t* prepared, int n, const PixelBlend& rule) {
    const PixelBlend blend = rule; // kept in registers, as in PrepareSources
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        Store4(to + i, blend.Apply4(Load4(prepared + i), Load4(to + i)));
    }
    for (; i < n; ++i) {
        to[i] = blend.Apply(prepared[i], to[i]);
    }
}

bool PlanUprightCopy(const ConstSurface& pixels, const Surface& target, const Rect& source, const FRect& dst,
                     UprightCopy& copy) {
    copy.pixels = pixels;
    copy.target = target;
    if (!Intersect(source, Rect{0, 0, pixels.w, pixels.h}, copy.src)) {
        return false;
    }
    const FRect surface{0.0f, 0.0f, static_cast<float>(target.w), static_cast<float>(target.h)};
    if (!Overlap(dst, surface)) {
        return false;
    }
    copy.to = Rect{static_cast<int>(dst.x), static_cast<int>(dst.y), static_cast<int>(dst.w), static_cast<int>(dst.h)};
    const Rect& src = copy.src;
    const Rect& to = copy.to;
    if (to.w <= 0 || to.h <= 0) {
        return false;
    }
    copy.stepX = (static_cast<std::uint32_t>(src.w) << 16) / static_cast<std::uint32_t>(to.w);
    copy.stepY = (static_cast<std::uint32_t>(src.h) << 16) / static_cast<std::uint32_t>(to.h);
    copy.x1 = std::max(to.x, 0);
    copy.y1 = std::max(to.y, 0);
    copy.x2 = std::min(to.x + to.w, target.w);
    copy.y2 = std::min(to.y + to.h, target.h);
    copy.columns.resize(static_cast<std::size_t>(std::max(copy.x2 - copy.x1, 0)));
    for (int x = copy.x1; x < copy.x2; ++x) {
        copy.columns[static_cast<std::size_t>(x - copy.x1)] =
            src.x + static_cast<int>((copy.stepX / 2 + static_cast<std::uint32_t>(x - to.x) * copy.stepX) >> 16);
    }
    return true;
}

// Whole rows (opaque, or add): each source row's part is gathered (scaled) and prepared once for
// every target row that shows it.
void CopyWholeRows(const UprightCopy& copy, const RowRule& rule) {
    const int n = copy.x2 - copy.x1;
    std::vector<std::uint32_t> line(static_cast<std::size_t>(std::max(n, 0)));
    const bool unscaled = copy.stepX == 0x10000u; // then the columns run one by one
    if (unscaled && copy.stepY == 0x10000u) {
        // Each source row shows on one target row: no line to keep.
        for (int y = copy.y1; y < copy.y2 && n > 0; ++y) {
            rule.CopyOnce(copy.TargetPixels(y) + copy.x1, copy.SourcePixels(copy.SourceRow(y)) + copy.columns[0], n);
        }
        return;
    }
    int lineRow = -1;
    bool anyHidden = false;
    for (int y = copy.y1; y < copy.y2 && n > 0; ++y) {
        const int sy = copy.SourceRow(y);
        if (sy != lineRow) {
            const std::uint32_t* from = copy.SourcePixels(sy);
            if (unscaled) {
                std::memcpy(line.data(), from + copy.columns[0], line.size() * sizeof line[0]);
            } else {
                for (std::size_t i = 0; i < line.size(); ++i) {
                    line[i] = from[copy.columns[i]];
                }
            }
            anyHidden = rule.Prepare(line.data(), n);
            lineRow = sy;
        }
        rule.Lay(copy.TargetPixels(y) + copy.x1, line.data(), n, anyHidden);
    }
}

void BlendRows(const UprightCopy& copy, const PixelBlend& rule, bool trans, std::uint32_t key) {
    const PixelBlend blend = rule; // kept in registers, as in RowRule::Prepare
    const int n = copy.x2 - copy.x1;
    if (n <= 0) {
        return;
    }
    // The source columns the target shows, first to last (they never run backwards).
    const int first = copy.columns.front();
    const int count = copy.columns.back() - first + 1;
    const bool unscaled = copy.stepX == 0x10000u; // then the columns run one by one
    std::vector<std::uint32_t> prepared(static_cast<std::size_t>(count));
    std::vector<std::uint32_t> gathered(unscaled ? 0 : static_cast<std::size_t>(n));
    int lineRow = -1;
    for (int y = copy.y1; y < copy.y2; ++y) {
        const int sy = copy.SourceRow(y);
        if (sy != lineRow) {
            const std::uint32_t* from = copy.SourcePixels(sy) + first;
            PrepareSources(prepared.data(), from, count, blend, trans, key);
            if (!unscaled) {
                for (int i = 0; i < n; ++i) {
                    gathered[static_cast<std::size_t>(i)] =
                        prepared[static_cast<std::size_t>(copy.columns[static_cast<std::size_t>(i)] - first)];
                }
            }
            lineRow = sy;
        }
        BlendLine(copy.TargetPixels(y) + copy.x1, unscaled ? prepared.data() : gathered.data(), n, blend);
    }
}

} // namespace Platform::Raster
