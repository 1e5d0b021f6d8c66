#include "platform/raster/Spans.h"

#include <algorithm>

namespace Platform::Raster {

// The pixels of triangle d0 d1 d2 (fixed point) inside `clip`, row by row, appended to `spans`.
void TriangleSpans(FixedPoint d0, FixedPoint d1, FixedPoint d2, const Rect& clip, std::vector<Span>& spans) {
    std::int64_t area = Cross(d0, d1, d2.x, d2.y);
    if (area == 0) {
        return;
    }
    const bool clockwise = area > 0;
    // Bounding box in pixels (arithmetic shifts, as the renderer does), clipped.
    const std::int64_t minX = std::min({d0.x, d1.x, d2.x});
    const std::int64_t maxX = std::max({d0.x, d1.x, d2.x});
    const std::int64_t minY = std::min({d0.y, d1.y, d2.y});
    const std::int64_t maxY = std::max({d0.y, d1.y, d2.y});
    // No pixel centre 2x + 1 at or past maxX is inside. (The renderer's end, bx1 + ((maxX - minX)
    // >> 1), is the same for its whole-pixel corners; a box from a half pixel reaches one further.)
    std::int64_t bx1 = minX >> 1;
    std::int64_t by1 = minY >> 1;
    std::int64_t bx2 = maxX >> 1;
    std::int64_t by2 = maxY >> 1;
    bx1 = std::max<std::int64_t>(bx1, clip.x);
    by1 = std::max<std::int64_t>(by1, clip.y);
    bx2 = std::min<std::int64_t>(bx2, clip.x + clip.w);
    by2 = std::min<std::int64_t>(by2, clip.y + clip.h);
    if (bx1 >= bx2 || by1 >= by2) {
        return;
    }
    // Each edge a-b bounds x on a row: w(x) = Cross(a, b, 2x + 1, 2y + 1), negated for an
    // anticlockwise triangle, is linear in x (w0 + x * step) and in y; a pixel is inside when
    // w(x) + bias >= 0, that is x * step >= need. The bound ceil(need / step) (step > 0) or
    // floor(need / step) (step < 0) is stepped from row to row without dividing.
    struct Edge {
        std::int64_t step;
        std::int64_t need;     // on the current row
        std::int64_t needStep; // from one row to the next
        Stepper bound;         // floor(-need / |step|)
    };
    const FixedPoint ends[3][2] = {{d1, d2}, {d2, d0}, {d0, d1}};
    const std::int64_t sign = clockwise ? 1 : -1;
    Edge edges[3];
    for (int k = 0; k < 3; ++k) {
        const FixedPoint a = ends[k][0];
        const FixedPoint b = ends[k][1];
        Edge& e = edges[k];
        e.step = sign * -(b.y - a.y) * 2;
        e.need = -(sign * Cross(a, b, 1, 2 * by1 + 1) + (IsTopLeft(a, b, clockwise) ? 0 : -1));
        e.needStep = -sign * 2 * (b.x - a.x);
        if (e.step != 0) {
            e.bound = Stepper(-e.need, -e.needStep, std::abs(e.step));
        }
    }
    for (std::int64_t y = by1; y < by2; ++y) {
        std::int64_t lo = bx1;
        std::int64_t hi = bx2 - 1;
        for (Edge& e : edges) {
            if (e.step > 0) {
                lo = std::max(lo, -e.bound.q); // ceil(need / step)
            } else if (e.step < 0) {
                hi = std::min(hi, e.bound.q); // floor(need / step)
            } else if (e.need > 0) {
                lo = hi + 1;
            }
            e.need += e.needStep;
            e.bound.Next();
        }
        if (lo <= hi) {
            spans.push_back(Span{static_cast<int>(y), static_cast<int>(lo), static_cast<int>(hi + 1)});
        }
    }
}

// Sorted spans joined into one-row rectangles where they touch; false (and `rects` unusable) when
// two overlap: a pixel the renderer would blend twice.
std::vector<Span> SortByRow(std::vector<Span> spans, int rows) {
    std::vector<int> firstOfRow(static_cast<std::size_t>(rows) + 1, 0);
    for (const Span& span : spans) {
        ++firstOfRow[static_cast<std::size_t>(span.y) + 1];
    }
    for (std::size_t row = 1; row < firstOfRow.size(); ++row) {
        firstOfRow[row] += firstOfRow[row - 1];
    }
    std::vector<Span> sorted(spans.size());
    std::vector<int> next(firstOfRow.begin(), firstOfRow.end() - 1);
    for (const Span& span : spans) {
        sorted[static_cast<std::size_t>(next[static_cast<std::size_t>(span.y)]++)] = span;
    }
    for (std::size_t row = 0; row + 1 < firstOfRow.size(); ++row) {
        const auto from = sorted.begin() + firstOfRow[row];
        const auto to = sorted.begin() + firstOfRow[row + 1];
        if (to - from > 1) {
            std::sort(from, to, [](const Span& a, const Span& b) { return a.x1 < b.x1; });
        }
    }
    return sorted;
}

bool SpansToRects(const std::vector<Span>& spans, std::vector<Rect>& rects) {
    rects.reserve(spans.size());
    for (const Span& span : spans) {
        if (!rects.empty() && rects.back().y == span.y) {
            Rect& last = rects.back();
            if (span.x1 < last.x + last.w) {
                return false;
            }
            if (span.x1 == last.x + last.w) {
                last.w = span.x2 - last.x;
                continue;
            }
        }
        rects.push_back(Rect{span.x1, span.y, span.x2 - span.x1, 1});
    }
    return true;
}

} // namespace Platform::Raster
