#include "platform/raster/Spans.h"

#include <algorithm>
#include <cmath>
#include <numbers>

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

namespace {

// The bound one edge a-b of a triangle of winding `clockwise` sets on x, row by row from row `y`:
// the same sums as TriangleSpans's edges.
struct EdgeBound {
    std::int64_t step;
    std::int64_t needStep;
    Stepper bound;

    EdgeBound(FixedPoint a, FixedPoint b, bool clockwise, std::int64_t y) {
        const std::int64_t sign = clockwise ? 1 : -1;
        step = sign * -(b.y - a.y) * 2;
        const std::int64_t need = -(sign * Cross(a, b, 1, 2 * y + 1) + (IsTopLeft(a, b, clockwise) ? 0 : -1));
        needStep = -sign * 2 * (b.x - a.x);
        bound = Stepper(-need, -needStep, std::abs(step));
    }
};

// One chain of a rim's edges walked down from its top corner, along the rim's order or against
// it, row by row: the edge that crosses each row, with its bound there.
class RimChain {
public:
    RimChain(const std::vector<FixedPoint>& rim, std::size_t top, bool along, bool clockwise, std::int64_t firstRow)
        : rim_(rim), step_(along ? 1 : rim.size() - 1), at_(top), clockwise_(clockwise) {
        Advance(firstRow);
    }

    // The edge crossing row y, its bound stepped there (rows come one after another).
    const EdgeBound& Edge(std::int64_t y) {
        if (y != row_ && !Advance(y)) {
            edge_.bound.Next();
            row_ = y;
        }
        return edge_;
    }

private:
    std::size_t Next(std::size_t i) const { return (i + step_) % rim_.size(); }

    // Moves on to the edge whose far end lies below row y, starting its bound there; false when the
    // edge of the row before still crosses it.
    bool Advance(std::int64_t y) {
        const std::int64_t centreY = 2 * y + 1;
        bool moved = !started_;
        while (rim_[Next(at_)].y < centreY) {
            at_ = Next(at_);
            moved = true;
        }
        if (!moved) {
            return false;
        }
        // The edge in the rim's own direction, as its triangle has it.
        const FixedPoint from = rim_[at_];
        const FixedPoint to = rim_[Next(at_)];
        edge_ = step_ == 1 ? EdgeBound(from, to, clockwise_, y) : EdgeBound(to, from, clockwise_, y);
        started_ = true;
        row_ = y;
        return true;
    }

    const std::vector<FixedPoint>& rim_;
    std::size_t step_; // 1 along the rim, size - 1 against it
    std::size_t at_;   // the edge rim[at] - rim[Next(at)]
    bool clockwise_;
    bool started_ = false;
    std::int64_t row_ = 0;
    EdgeBound edge_{FixedPoint{0, 0}, FixedPoint{0, 2}, true, 0};
};

// The sign of v: -1, 0 or 1.
int Sign(std::int64_t v) {
    return (v > 0) - (v < 0);
}

// True when the fan about `centre` over `rim` covers a simple polygon once and that polygon meets
// each row in one run: every triangle of the same winding and none flat, their angles at the centre
// adding up to one turn (so the rim goes round once, and is simple), and the rim going down and
// back up once (it has one top and one bottom).
bool CoversOnceInRuns(FixedPoint centre, const std::vector<FixedPoint>& rim, bool clockwise) {
    const std::size_t n = rim.size();
    const int way = clockwise ? 1 : -1;
    double turn = 0.0;
    int first = 0; // the first and the last edge's direction down (1) or up (-1), flat ones left out
    int last = 0;
    int downs = 0; // the changes from up to down, round the loop
    for (std::size_t i = 0; i < n; ++i) {
        const FixedPoint a = rim[i];
        const FixedPoint b = rim[(i + 1) % n];
        if (Sign(Cross(centre, a, b.x, b.y)) != way) {
            return false;
        }
        const double ax = static_cast<double>(a.x - centre.x);
        const double ay = static_cast<double>(a.y - centre.y);
        const double bx = static_cast<double>(b.x - centre.x);
        const double by = static_cast<double>(b.y - centre.y);
        turn += std::atan2(std::abs(ax * by - ay * bx), ax * bx + ay * by); // in (0, pi)
        const int down = Sign(b.y - a.y);
        if (down == 0) {
            continue;
        }
        if (first == 0) {
            first = down;
        } else if (last == -1 && down == 1) {
            ++downs;
        }
        last = down;
    }
    if (last == -1 && first == 1) {
        ++downs;
    }
    // Each angle is below a half turn and they add up to whole turns: 2 pi for once round.
    return std::abs(turn - 2.0 * std::numbers::pi) < 1.0 && downs == 1;
}

} // namespace

bool FanSpans(FixedPoint centre, const std::vector<FixedPoint>& rim, const Rect& clip, std::vector<Span>& spans) {
    const std::size_t n = rim.size();
    if (n < 3) {
        return false;
    }
    const std::int64_t first = Cross(centre, rim[0], rim[1].x, rim[1].y);
    if (first == 0) {
        return false;
    }
    const bool clockwise = first > 0;
    if (!CoversOnceInRuns(centre, rim, clockwise)) {
        return false;
    }
    // The polygon's box, clipped, as TriangleSpans takes each triangle's (the centre lies inside).
    std::size_t top = 0;
    std::size_t bottom = 0;
    std::int64_t minX = rim[0].x;
    std::int64_t maxX = rim[0].x;
    for (std::size_t i = 1; i < n; ++i) {
        top = rim[i].y < rim[top].y ? i : top;
        bottom = rim[i].y > rim[bottom].y ? i : bottom;
        minX = std::min(minX, rim[i].x);
        maxX = std::max(maxX, rim[i].x);
    }
    const std::int64_t bx1 = std::max<std::int64_t>(minX >> 1, clip.x);
    const std::int64_t bx2 = std::min<std::int64_t>(maxX >> 1, clip.x + clip.w);
    const std::int64_t by1 = std::max<std::int64_t>(rim[top].y >> 1, clip.y);
    const std::int64_t by2 = std::min<std::int64_t>(rim[bottom].y >> 1, clip.y + clip.h);
    if (bx1 >= bx2 || by1 >= by2) {
        return true;
    }
    // The triangles tile the polygon: a pixel centre inside it lies inside one of them, or on an
    // edge two of them share, of which the top-left rule gives it to one; a centre on the rim lies
    // on one triangle's edge alone (a row's centres, 2y + 1, are odd and never meet a corner, whose
    // coordinates are even), whose rule decides it. The polygon meets each row in one run, between
    // the two rim edges that cross the row: those rules alone bound it, one on each chain down
    // from the top corner.
    RimChain chains[2] = {RimChain(rim, top, true, clockwise, by1), RimChain(rim, top, false, clockwise, by1)};
    for (std::int64_t y = by1; y < by2; ++y) {
        std::int64_t lo = bx1;
        std::int64_t hi = bx2 - 1;
        for (RimChain& chain : chains) {
            const EdgeBound& e = chain.Edge(y);
            if (e.step > 0) {
                lo = std::max(lo, -e.bound.q); // ceil(need / step)
            } else {
                hi = std::min(hi, e.bound.q); // floor(need / step)
            }
        }
        if (lo <= hi) {
            spans.push_back(Span{static_cast<int>(y), static_cast<int>(lo), static_cast<int>(hi + 1)});
        }
    }
    return true;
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
