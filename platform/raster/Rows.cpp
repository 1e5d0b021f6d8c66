#include "platform/raster/Rows.h"

#include <algorithm>

namespace Platform::Raster {

void FillRow(std::uint32_t* p, int n, std::uint32_t colour, SDL_BlendMode mode, const ChannelFactors keep) {
    int i = 0;
    const U32x4 add = Splat(colour);
    if (mode == SDL_BLENDMODE_NONE) {
        for (; i + 4 <= n; i += 4) {
            Store4(p + i, add);
        }
        std::fill(p + i, p + n, colour);
        return;
    }
    if (mode == SDL_BLENDMODE_ADD) {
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
        p[i] = (mode == SDL_BLENDMODE_ADD ? AddSaturated(one, add) : MultiplyChannels(one, keep) + add)[0];
    }
}

// Plans the copy of `source` onto `dst`; false when nothing of it reaches the target.
bool PlanUprightCopy(const SDL_Surface* pixels, SDL_Surface* target, const SDL_Rect& source, const SDL_FRect& dst,
                     UprightCopy& copy) {
    copy.pixels = pixels;
    copy.target = target;
    copy.src = SDL_Rect{0, 0, pixels->w, pixels->h};
    if (!SDL_IntersectRect(&source, &copy.src, &copy.src)) {
        return false;
    }
    const SDL_FRect surface{0.0f, 0.0f, static_cast<float>(target->w), static_cast<float>(target->h)};
    if (!SDL_HasIntersectionF(&dst, &surface)) {
        return false;
    }
    copy.to =
        SDL_Rect{static_cast<int>(dst.x), static_cast<int>(dst.y), static_cast<int>(dst.w), static_cast<int>(dst.h)};
    const SDL_Rect& src = copy.src;
    const SDL_Rect& to = copy.to;
    if (to.w <= 0 || to.h <= 0) {
        return false;
    }
    copy.stepX = (static_cast<std::uint32_t>(src.w) << 16) / static_cast<std::uint32_t>(to.w);
    copy.stepY = (static_cast<std::uint32_t>(src.h) << 16) / static_cast<std::uint32_t>(to.h);
    copy.x1 = std::max(to.x, 0);
    copy.y1 = std::max(to.y, 0);
    copy.x2 = std::min(to.x + to.w, target->w);
    copy.y2 = std::min(to.y + to.h, target->h);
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

// Translucent alpha blend: each source pixel of a row is prepared once (Source) for the several
// target pixels it covers, then blended over each.
void BlendRows(const UprightCopy& copy, const PixelBlend& rule, bool trans, std::uint32_t key) {
    const PixelBlend blend = rule; // kept in registers, as in RowRule::Prepare
    const SDL_Rect& src = copy.src;
    std::vector<std::uint32_t> results;
    std::vector<std::uint8_t> hiddenAt;
    int resultsRow = -1;
    for (int y = copy.y1; y < copy.y2; ++y) {
        const int sy = copy.SourceRow(y);
        const std::uint32_t* from = copy.SourcePixels(sy);
        std::uint32_t* row = copy.TargetPixels(y);
        if (sy != resultsRow) {
            results.resize(static_cast<std::size_t>(src.w));
            hiddenAt.resize(static_cast<std::size_t>(src.w));
            for (int k = 0; k < src.w; ++k) {
                const std::uint32_t p = from[src.x + k];
                hiddenAt[static_cast<std::size_t>(k)] = trans && (p & 0x00FFFFFFu) == key ? 1 : 0;
                results[static_cast<std::size_t>(k)] = blend.Source(trans ? p : p | 0xFF000000u);
            }
            resultsRow = sy;
        }
        for (int x = copy.x1; x < copy.x2; ++x) {
            const auto k = static_cast<std::size_t>(copy.columns[static_cast<std::size_t>(x - copy.x1)] - src.x);
            const std::uint32_t old = row[x];
            const std::uint32_t drawn = blend.Apply(results[k], old);
            row[x] = hiddenAt[k] != 0 ? old : drawn;
        }
    }
}

} // namespace Platform::Raster
