#include "platform/raster/Textured.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace Platform::Raster {

namespace {

// A Stepper's values at four neighbouring pixels, x to x + 3, in 32-bit lanes, moved on four
// pixels at a time. For numerators whose quotients (texture coordinates) fit in 32 bits, and a
// denominator below 2^31: a remainder plus its step stays below 2^32, and the remainder less the
// denominator keeps its sign in a signed lane.
struct FourSteps {
    U32x4 quotient{}; // at the start; the caller keeps its own copy
    U32x4 remainder{};
    std::uint32_t stepQ = 0; // over four pixels
    std::uint32_t stepR = 0;
    std::uint32_t den = 1;

    FourSteps(std::int64_t numerator, std::int64_t step, std::int64_t denominator) {
        Stepper one(numerator, step, denominator);
        for (int k = 0; k < 4; ++k) {
            quotient[k] = static_cast<std::uint32_t>(one.q);
            remainder[k] = static_cast<std::uint32_t>(one.r);
            one.Next();
        }
        const Stepper four(numerator, 4 * step, denominator);
        stepQ = static_cast<std::uint32_t>(four.stepQ);
        stepR = static_cast<std::uint32_t>(four.stepR);
        den = static_cast<std::uint32_t>(denominator);
    }

    // Moves on four pixels; each lane whose quotient gains one more than stepQ is all ones.
    [[gnu::always_inline]] U32x4 Next() {
        remainder += stepR;
        const U32x4 over = remainder - den;
        const auto carry = std::bit_cast<U32x4>(std::bit_cast<I32x4>(over) >= 0);
        remainder = (over & carry) | (remainder & ~carry);
        return carry;
    }
};

// A row's texture coordinates u and v as numerators over the triangle's doubled area: at the
// row's first pixel centre, and their change from one pixel to the next.
struct RowTexels {
    std::int64_t uAt;
    std::int64_t uStep;
    std::int64_t vAt;
    std::int64_t vStep;
};

// What every row of one textured triangle shares, and the steps that draw a row. BlitTriangle
// keeps it on its own stack and the steps are inlined there, and they take their span by value:
// stores to the target's pixels could otherwise be taken to change either (a span's ints may
// alias the pixels' unsigned ones), and the loops would read them again for every pixel.
struct TexturedTriangle {
    PixelBlend rule;
    TriangleTexels sample;
    FixedPoint d0, d1, d2;
    TexPoint s0, s1, s2; // the largest coordinates already dropped (DropLargestTexelCoordinates)
    std::int64_t area;   // twice the triangle's area, positive
    std::int64_t sign;   // 1 for a clockwise triangle, -1 for an anticlockwise one
    // The texture as one array of 32-bit words, indexed v * words + u; `lanes` when every index
    // fits a 32-bit lane.
    bool lanes;
    std::uint32_t words;
    const std::uint32_t* texels;

    TexturedTriangle(const PixelBlend& blend, const TriangleTexels& texel, FixedPoint p0, FixedPoint p1, FixedPoint p2,
                     TexPoint t0, TexPoint t1, TexPoint t2, std::int64_t signedArea)
        : rule(blend), sample(texel), d0(p0), d1(p1), d2(p2), s0(t0), s1(t1), s2(t2), area(std::abs(signedArea)),
          sign(signedArea > 0 ? 1 : -1),
          lanes(sample.pitch % 4 == 0 && static_cast<std::int64_t>(sample.height) * (sample.pitch / 4) <= INT32_MAX),
          words(static_cast<std::uint32_t>(sample.pitch / 4)),
          texels(reinterpret_cast<const std::uint32_t*>(sample.pixels)) {}

    // The texture coordinates along the span's row.
    [[gnu::always_inline]] RowTexels Start(const Span& span) const {
        // Edge values w0 (edge d1-d2) and w1 (edge d2-d0) at the span's first pixel centre.
        const std::int64_t cx = 2 * static_cast<std::int64_t>(span.x1) + 1;
        const std::int64_t cy = 2 * static_cast<std::int64_t>(span.y) + 1;
        const std::int64_t w0 = sign * Cross(d1, d2, cx, cy);
        const std::int64_t w1 = sign * Cross(d2, d0, cx, cy);
        const std::int64_t w0Step = sign * 2 * (d1.y - d2.y);
        const std::int64_t w1Step = sign * 2 * (d2.y - d0.y);
        // u = (w0 * (s0 - s2) + w1 * (s1 - s2) + s2 * area) / area, likewise v.
        const std::int64_t uAt = w0 * (s0.x - s2.x) + w1 * (s1.x - s2.x) + s2.x * area;
        const std::int64_t uStep = w0Step * (s0.x - s2.x) + w1Step * (s1.x - s2.x);
        const std::int64_t vAt = w0 * (s0.y - s2.y) + w1 * (s1.y - s2.y) + s2.y * area;
        const std::int64_t vStep = w0Step * (s0.y - s2.y) + w1Step * (s1.y - s2.y);
        return RowTexels{uAt, uStep, vAt, vStep};
    }

    // Lays four shown texels (TriangleTexels::Shown4) on at[0..3]. Blank ones (0) leave their
    // pixels as they are in every blend, so four of them need no work at all (a keyed picture's
    // margins).
    [[gnu::always_inline]] void Lay4(std::uint32_t* at, U32x4 shown) const {
        if (!AnySet(shown)) {
            return;
        }
        Store4(at, rule.Apply4(sample.opaque ? rule.Source4Opaque(shown) : rule.Source4(shown), Load4(at)));
    }

    // Draws the span from its first pixel four pixels at a time, their texel indexes stepped in
    // 32-bit lanes, when the span has 8 pixels or more and its texels all lie inside the texture.
    // Returns the first pixel not drawn (span.x1 when none is).
    [[gnu::always_inline]] int DrawInLanes(std::uint32_t* row, Span span, const RowTexels& t) const {
        int x = span.x1;
        const int n = span.x2 - span.x1;
        if (!lanes || n < 8) {
            return x;
        }
        // u and v move one way along the row: with both ends inside the texture, every pixel's
        // texel index fits a 32-bit lane.
        const std::int64_t u0 = FloorDiv(t.uAt, area);
        const std::int64_t u1 = FloorDiv(t.uAt + (n - 1) * t.uStep, area);
        const std::int64_t v0 = FloorDiv(t.vAt, area);
        const std::int64_t v1 = FloorDiv(t.vAt + (n - 1) * t.vStep, area);
        auto inside = [](std::int64_t q, int last) { return q >= 0 && q <= last; };
        if (!inside(u0, sample.lastX) || !inside(u1, sample.lastX) || !inside(v0, sample.lastY) ||
            !inside(v1, sample.lastY)) {
            return x;
        }
        FourSteps u(t.uAt, t.uStep, area);
        FourSteps v(t.vAt, t.vStep, area);
        U32x4 index = v.quotient * words + u.quotient;
        const std::uint32_t indexStep = v.stepQ * words + u.stepQ;
        for (; x + 4 <= span.x2; x += 4) {
            const U32x4 p{texels[index[0]], texels[index[1]], texels[index[2]], texels[index[3]]};
            Lay4(row + x, sample.Shown4(p));
            // A carry lane is all ones: taking it away adds one column.
            index += indexStep - u.Next() + (v.Next() & words);
        }
        return x;
    }

    // Draws pixels x .. span.x2 - 1 (those DrawInLanes left), stepping each pixel's texture
    // coordinates exactly in 64 bits: four pixels blended at a time, then the last few one by one.
    [[gnu::always_inline]] void DrawStepped(std::uint32_t* row, int x, Span span, const RowTexels& t) const {
        Stepper u(t.uAt + (x - span.x1) * t.uStep, t.uStep, area);
        Stepper v(t.vAt + (x - span.x1) * t.vStep, t.vStep, area);
        for (; x + 4 <= span.x2; x += 4) {
            U32x4 p;
            for (int k = 0; k < 4; ++k) {
                p[k] = sample.Raw(static_cast<int>(u.q), static_cast<int>(v.q));
                u.Next();
                v.Next();
            }
            Lay4(row + x, sample.Shown4(p));
        }
        for (; x < span.x2; ++x) {
            row[x] = rule(sample.Shown(sample.Raw(static_cast<int>(u.q), static_cast<int>(v.q))), row[x]);
            u.Next();
            v.Next();
        }
    }

    // Draws one span of the triangle into its row of the target's pixels.
    [[gnu::always_inline]] void Draw(std::uint32_t* row, Span span) const {
        const RowTexels t = Start(span);
        DrawStepped(row, DrawInLanes(row, span, t), span, t);
    }
};

} // namespace

// Texture coordinates reach up to the largest included, as the renderer takes them: on each axis
// the corners at the largest coordinate drop by one, unless all three are equal.
void DropLargestTexelCoordinates(TexPoint& s0, TexPoint& s1, TexPoint& s2) {
    const std::int64_t maxX = std::max({s0.x, s1.x, s2.x});
    const std::int64_t maxY = std::max({s0.y, s1.y, s2.y});
    if (maxX > std::min({s0.x, s1.x, s2.x})) {
        for (TexPoint* s : {&s0, &s1, &s2}) {
            s->x -= s->x == maxX ? 1 : 0;
        }
    }
    if (maxY > std::min({s0.y, s1.y, s2.y})) {
        for (TexPoint* s : {&s0, &s1, &s2}) {
            s->y -= s->y == maxY ? 1 : 0;
        }
    }
}

// One textured triangle of `texel` into `dst`, the texture points as given (the renderer's own
// are dropped first: DropLargestTexelCoordinates). False when the renderer's own integer arithmetic
// would overflow; nothing is drawn then, nor when `draw` is off.
bool BlitTriangle(const Surface& dst, FixedPoint d0, FixedPoint d1, FixedPoint d2, TexPoint s0, TexPoint s1,
                  TexPoint s2, const PixelBlend& blend, const TriangleTexels& texel, bool draw) {
    const std::int64_t signedArea = Cross(d0, d1, d2.x, d2.y);
    if (signedArea == 0) {
        return true;
    }
    // The renderer keeps area * s2 in an int.
    const std::int64_t area = std::abs(signedArea);
    if (area > INT32_MAX || std::abs(s2.x * area) > INT32_MAX || std::abs(s2.y * area) > INT32_MAX) {
        return false;
    }
    if (!draw) {
        return true;
    }
    const Rect clip{0, 0, dst.w, dst.h};
    std::vector<Span> spans;
    TriangleSpans(d0, d1, d2, clip, spans);
    const TexturedTriangle triangle(blend, texel, d0, d1, d2, s0, s1, s2, signedArea);
    for (const Span& span : spans) {
        triangle.Draw(dst.Row(span.y), span);
    }
    return true;
}

// The quad d[0..3] (triangles 0-1-2 and 0-2-3) with texture points s[0..3] into `dst`, whole or
// not at all (a first pass only checks): false, with nothing drawn, where BlitTriangle refuses a
// triangle. `dropLargest`: the texture points are taken as the renderer takes them.
bool BlitQuad(const Surface& dst, const FixedPoint (&d)[4], const TexPoint (&s)[4], const PixelBlend& blend,
              const TriangleTexels& texel, bool dropLargest) {
    constexpr int Triangles[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (const bool draw : {false, true}) {
        for (const auto& t : Triangles) {
            TexPoint s0 = s[t[0]], s1 = s[t[1]], s2 = s[t[2]];
            if (dropLargest) {
                DropLargestTexelCoordinates(s0, s1, s2);
            }
            if (!BlitTriangle(dst, d[t[0]], d[t[1]], d[t[2]], s0, s1, s2, blend, texel, draw)) {
                return false;
            }
        }
    }
    return true;
}

} // namespace Platform::Raster
