// SdlKit: draw state, shapes, text and image drawing.
//
// Brightness multiplies every draw: images and text through the texture's colour
// modulation, shapes by multiplying their colour here. Blend none draws opaquely; alpha p
// mixes p/255 of the source over the destination; add p adds p/255 of the source.
// Images are always copied with SDL's blend (or add) mode so that key pixels, whose alpha is
// 0, stay invisible even in blend none; every other pixel of a picture is opaque.
#include "platform/SdlKit.h"

#include "platform/PortableMath.h"
#include "platform/SdlKitState.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <vector>

// The processor's own saturating byte add, where there is one.
#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Platform {

namespace {

std::uint8_t Clamp255(int value) {
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

std::uint8_t Multiply(std::uint32_t channel, std::uint8_t factor) {
    return static_cast<std::uint8_t>((channel & 0xFFu) * factor / 255u);
}

double Degrees(double radians) {
    return radians * 180.0 / std::numbers::pi;
}

// How far from the surface's origin, in pixels, the corners of a picture mapped whole may lie
// (MapQuadWhole): their doubled coordinates and products stay well inside 64 bits.
constexpr double FarCorner = 1 << 20;

// Segments for an ellipse outline or fan: about one per 4 pixels of circumference.
int EllipseSegments(int radiusX, int radiusY) {
    const double around = 2.0 * std::numbers::pi * std::max(radiusX, radiusY);
    return std::clamp(static_cast<int>(around / 4.0), 12, 256);
}

} // namespace

// ---- Draw state ---------------------------------------------------------------------------------

std::uint8_t SdlKit::State::SourceAlpha() const {
    return blendMode == BlendNone ? 255 : static_cast<std::uint8_t>(blendParameter);
}

SDL_BlendMode SdlKit::State::ShapeBlendMode() const {
    switch (blendMode) {
    case BlendAlpha:
        return SDL_BLENDMODE_BLEND;
    case BlendAdd:
        return SDL_BLENDMODE_ADD;
    default:
        return SDL_BLENDMODE_NONE;
    }
}

SDL_Color SdlKit::State::ShapeVertexColor(Color color) const {
    return SDL_Color{Multiply(color >> 16, brightR), Multiply(color >> 8, brightG), Multiply(color, brightB),
                     SourceAlpha()};
}

void SdlKit::State::PrepareShapeColor(Color color) {
    const SDL_Color c = ShapeVertexColor(color);
    SDL_SetRenderDrawBlendMode(renderer.get(), ShapeBlendMode());
    SDL_SetRenderDrawColor(renderer.get(), c.r, c.g, c.b, c.a);
}

void SdlKit::State::PrepareTexture(SDL_Texture* texture) {
    // Set every time: geometry draws and text leave other values on shared textures.
    SDL_SetTextureColorMod(texture, brightR, brightG, brightB);
    SDL_SetTextureAlphaMod(texture, SourceAlpha());
    SDL_SetTextureBlendMode(texture, blendMode == BlendAdd ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND);
}

void SdlKit::SetTransparentColor(int r, int g, int b) {
    state_->keyR = Clamp255(r);
    state_->keyG = Clamp255(g);
    state_->keyB = Clamp255(b);
}

void SdlKit::SetDrawBright(int r, int g, int b) {
    state_->brightR = Clamp255(r);
    state_->brightG = Clamp255(g);
    state_->brightB = Clamp255(b);
}

void SdlKit::SetDrawBlendMode(int mode, int parameter) {
    state_->blendMode = (mode == BlendAlpha || mode == BlendAdd) ? mode : BlendNone;
    state_->blendParameter = Clamp255(parameter);
}

Color SdlKit::GetColor(int r, int g, int b) {
    return static_cast<Color>(Clamp255(r)) << 16 | static_cast<Color>(Clamp255(g)) << 8 | Clamp255(b);
}

// ---- Shapes -------------------------------------------------------------------------------------

namespace {

// Shape vertices are snapped to whole pixels: the software renderer truncates geometry
// positions to integers, which would shift every shape up and left by up to a pixel; rounding
// here first gives the same picture on every renderer.
SDL_Vertex Vertex(double x, double y, SDL_Color color) {
    return SDL_Vertex{SDL_FPoint{static_cast<float>(std::floor(x + 0.5)), static_cast<float>(std::floor(y + 0.5))},
                      color, SDL_FPoint{0.0f, 0.0f}};
}

// The rectangle a filled quad covers when it is an axis-aligned rectangle whose corners v[0] and
// v[2] are opposite (either winding). The software renderer turns such untextured geometry into
// a rectangle fill of its own that alpha-blends whatever the blend mode; these quads go through
// the renderer's rectangle fill instead, which covers the same pixels and honours the mode.
bool UprightRect(const SDL_Vertex (&v)[4], SDL_FRect* rect) {
    const SDL_FPoint a = v[0].position;
    const SDL_FPoint b = v[1].position;
    const SDL_FPoint c = v[2].position;
    const SDL_FPoint d = v[3].position;
    const bool across = a.y == b.y && b.x == c.x && c.y == d.y && d.x == a.x; // a-b horizontal
    const bool down = a.x == b.x && b.y == c.y && c.x == d.x && d.y == a.y;   // a-b vertical
    if (!across && !down) {
        return false;
    }
    *rect = SDL_FRect{std::min(a.x, c.x), std::min(a.y, c.y), std::abs(c.x - a.x), std::abs(c.y - a.y)};
    return true;
}

// ---- Triangles as spans ----
//
// SDL's software renderer fills each untextured triangle of a blended shape into a temporary
// surface the size of the triangle's bounding box and blends that whole box onto the target: for
// a large filled oval (a fan of up to 256 triangles) that is many times the oval's own area. Where
// the result is the same, the fan's pixels are worked out here exactly as the renderer picks them
// and filled as horizontal rectangles in one call.
//
// The renderer's rule, reproduced: vertex positions are truncated to whole pixels and doubled
// (one bit of fraction); a pixel is inside when the edge functions at its centre (2x + 1, 2y + 1)
// are all >= 0 on top-left edges and >= 1 on the others, signs taken from the triangle's winding;
// triangles of zero area draw nothing. Consecutive triangles that the renderer would take for a
// rectangle (it draws those with a blended rectangle fill) and pixels covered twice are left to the
// renderer itself: then nothing here is drawn.

struct Span {
    int y;
    int x1; // first pixel
    int x2; // one past the last pixel
};

struct FixedPoint {
    std::int64_t x;
    std::int64_t y;
};

std::int64_t Cross(FixedPoint a, FixedPoint b, std::int64_t cx, std::int64_t cy) {
    return (b.x - a.x) * (cy - a.y) - (b.y - a.y) * (cx - a.x);
}

bool IsTopLeft(FixedPoint a, FixedPoint b, bool clockwise) {
    if (clockwise) {
        return (a.y == b.y && a.x < b.x) || b.y < a.y;
    }
    return (a.y == b.y && b.x < a.x) || a.y < b.y;
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { // b > 0
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// floor(n / den) and its remainder for a numerator n that moves by a fixed step (den > 0).
struct Stepper {
    std::int64_t q = 0;
    std::int64_t r = 0;
    std::int64_t stepQ = 0;
    std::int64_t stepR = 0;
    std::int64_t den = 1;

    Stepper() = default;
    Stepper(std::int64_t numerator, std::int64_t step, std::int64_t denominator)
        : q(FloorDiv(numerator, denominator)), r(numerator - FloorDiv(numerator, denominator) * denominator),
          stepQ(FloorDiv(step, denominator)), stepR(step - FloorDiv(step, denominator) * denominator),
          den(denominator) {}
    void Next() {
        q += stepQ;
        r += stepR;
        if (r >= den) {
            q += 1;
            r -= den;
        }
    }
};

// The pixels of triangle d0 d1 d2 (fixed point) inside `clip`, row by row, appended to `spans`.
void TriangleSpans(FixedPoint d0, FixedPoint d1, FixedPoint d2, const SDL_Rect& clip, std::vector<Span>& spans) {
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

// True when the renderer, walking the triangles in order, would take the pair ending with
// triangle `i` for a rectangle (ported from its check: two consecutive triangles with exactly two
// vertices in common whose corners make an axis-aligned right angle twice).
bool PairLooksLikeRectangle(const std::vector<SDL_Vertex>& v, const int* prev, const int* cur) {
    int common = 0;
    for (int j = 0; j < 3; ++j) {
        common += (prev[j] == cur[0] || prev[j] == cur[1] || prev[j] == cur[2]) ? 1 : 0;
    }
    if (common != 2) {
        return false;
    }
    auto at = [&v](int k) { return v[static_cast<std::size_t>(k)].position; };
    const SDL_FPoint p0 = at(cur[0]);
    const SDL_FPoint p1 = at(cur[1]);
    const SDL_FPoint p2 = at(cur[2]);
    int a = 0;
    if (p0.x <= p1.x && p0.y <= p1.y) {
        a = (p0.x <= p2.x && p0.y <= p2.y) ? cur[0] : cur[2];
    } else {
        a = (p1.x <= p2.x && p1.y <= p2.y) ? cur[1] : cur[2];
    }
    int b = 0;
    if (p0.x >= p1.x && p0.y >= p1.y) {
        b = (p0.x >= p2.x && p0.y >= p2.y) ? cur[0] : cur[2];
    } else {
        b = (p1.x >= p2.x && p1.y >= p2.y) ? cur[1] : cur[2];
    }
    const int c = (cur[0] != a && cur[0] != b) ? cur[0] : (cur[1] != a && cur[1] != b) ? cur[1] : cur[2];
    const int c2 = (prev[0] != a && prev[0] != b) ? prev[0] : (prev[1] != a && prev[1] != b) ? prev[1] : prev[2];
    auto right = [&](int k) {
        const SDL_FPoint pa = at(a);
        const SDL_FPoint pb = at(b);
        const SDL_FPoint pc = at(k);
        return (pa.x == pc.x && pb.y == pc.y) || (pa.y == pc.y && pb.x == pc.x);
    };
    return right(c) && right(c2);
}

// ---- Pixels four at a time ----
//
// 16-byte vectors of the compilers' generic vector extension: SSE2 on x86-64 (which every x86-64
// has), SIMD128 in the web page.

using U32x4 = std::uint32_t __attribute__((vector_size(16)));
using U16x8 = std::uint16_t __attribute__((vector_size(16)));
using U8x16 = std::uint8_t __attribute__((vector_size(16)));

U32x4 Load4(const std::uint32_t* p) {
    U32x4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void Store4(std::uint32_t* p, U32x4 v) {
    std::memcpy(p, &v, sizeof v);
}

// v / 255 rounded down, exact for every v up to 255 * 255 (and the sum stays below 2^16).
U16x8 Div255(U16x8 v) {
    return (v + 1 + (v >> 8)) >> 8;
}

// Factors of one per-channel product: channel c becomes c * factor / 255 (rounded down). Masked
// with 0x00FF00FF, a pixel holds blue and red each in a 16-bit lane; shifted down by 8 and masked,
// green and alpha. The lanes' order in memory follows the machine's byte order.
struct ChannelFactors {
    U16x8 blueRed{};
    U16x8 greenAlpha{};

    ChannelFactors() = default;
    ChannelFactors(std::uint16_t r, std::uint16_t g, std::uint16_t b, std::uint16_t a) {
        constexpr bool little = std::endian::native == std::endian::little;
        const std::uint16_t low = little ? b : r;
        const std::uint16_t high = little ? r : b;
        const std::uint16_t lowGA = little ? g : a;
        const std::uint16_t highGA = little ? a : g;
        blueRed = U16x8{low, high, low, high, low, high, low, high};
        greenAlpha = U16x8{lowGA, highGA, lowGA, highGA, lowGA, highGA, lowGA, highGA};
    }
};

U32x4 MultiplyChannels(U32x4 p, const ChannelFactors& f) {
    const U16x8 br = Div255(std::bit_cast<U16x8>(p & 0x00FF00FFu) * f.blueRed);
    const U16x8 ga = Div255(std::bit_cast<U16x8>((p >> 8) & 0x00FF00FFu) * f.greenAlpha);
    return std::bit_cast<U32x4>(br) | (std::bit_cast<U32x4>(ga) << 8);
}

// The same product with factors of each pixel's own: `blueRed` holds blue's factor in bits 0-15
// and red's in bits 16-31 of each pixel's element, `greenAlpha` green's and alpha's.
U32x4 MultiplyEach(U32x4 p, U32x4 blueRed, U32x4 greenAlpha) {
    const U16x8 br = Div255(std::bit_cast<U16x8>(p & 0x00FF00FFu) * std::bit_cast<U16x8>(blueRed));
    const U16x8 ga = Div255(std::bit_cast<U16x8>((p >> 8) & 0x00FF00FFu) * std::bit_cast<U16x8>(greenAlpha));
    return std::bit_cast<U32x4>(br) | (std::bit_cast<U32x4>(ga) << 8);
}

U32x4 Splat(std::uint32_t v) {
    return U32x4{v, v, v, v};
}

using I32x4 = std::int32_t __attribute__((vector_size(16)));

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

// Each byte min(d + s, 255).
U32x4 AddSaturated(U32x4 d, U32x4 s) {
#if defined(__wasm_simd128__)
    return std::bit_cast<U32x4>(wasm_u8x16_add_sat(std::bit_cast<v128_t>(d), std::bit_cast<v128_t>(s)));
#elif defined(__SSE2__)
    return std::bit_cast<U32x4>(_mm_adds_epu8(std::bit_cast<__m128i>(d), std::bit_cast<__m128i>(s)));
#else
    const U8x16 d8 = std::bit_cast<U8x16>(d);
    const U8x16 sum = d8 + std::bit_cast<U8x16>(s);
    return std::bit_cast<U32x4>(sum | std::bit_cast<U8x16>(sum < d8));
#endif
}

// ---- Textured triangles ----
//
// The renderer maps each textured triangle pixel by pixel through its general blitter, with two
// 64-bit divisions per pixel for the texture coordinates. The same arithmetic is done here, the
// divisions replaced by exact stepping of quotient and remainder along each row.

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
            Store4(row + x, rule.Apply4(rule.Source4(sample.Shown4(p)), Load4(row + x)));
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
            Store4(row + x, rule.Apply4(rule.Source4(sample.Shown4(p)), Load4(row + x)));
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

// One textured triangle of `texel` into `dst`, the texture points as given (the renderer's own
// are dropped first: DropLargestTexelCoordinates). False when the renderer's own integer arithmetic
// would overflow; nothing is drawn then, nor when `draw` is off.
bool BlitTriangle(SDL_Surface* dst, FixedPoint d0, FixedPoint d1, FixedPoint d2, TexPoint s0, TexPoint s1, TexPoint s2,
                  const PixelBlend& blend, const TriangleTexels& texel, bool draw) {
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
    const SDL_Rect clip{0, 0, dst->w, dst->h};
    std::vector<Span> spans;
    TriangleSpans(d0, d1, d2, clip, spans);
    const TexturedTriangle triangle(blend, texel, d0, d1, d2, s0, s1, s2, signedArea);
    for (const Span& span : spans) {
        triangle.Draw(reinterpret_cast<std::uint32_t*>(static_cast<unsigned char*>(dst->pixels) +
                                                       static_cast<std::ptrdiff_t>(span.y) * dst->pitch),
                      span);
    }
    return true;
}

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

} // namespace

bool SdlKit::State::FillRectsExact(const SDL_Rect* rects, int count, SDL_Color c, SDL_BlendMode mode) {
    SDL_Surface* dst = offscreen.get();
    if (dst == nullptr || dst->format->format != SDL_PIXELFORMAT_ARGB8888 || SDL_MUSTLOCK(dst) ||
        (mode != SDL_BLENDMODE_NONE && mode != SDL_BLENDMODE_BLEND && mode != SDL_BLENDMODE_ADD)) {
        return false;
    }
    std::uint32_t colour = 0;
    ChannelFactors keep;
    if (mode == SDL_BLENDMODE_NONE) {
        colour = static_cast<std::uint32_t>(c.a) << 24 | static_cast<std::uint32_t>(c.r) << 16 |
                 static_cast<std::uint32_t>(c.g) << 8 | c.b;
    } else {
        // Premultiplied; in add the alpha byte adds nothing.
        colour = static_cast<std::uint32_t>(Multiply(c.r, c.a)) << 16 |
                 static_cast<std::uint32_t>(Multiply(c.g, c.a)) << 8 | Multiply(c.b, c.a);
        if (mode == SDL_BLENDMODE_BLEND) {
            colour |= static_cast<std::uint32_t>(c.a) << 24;
            const auto inverse = static_cast<std::uint16_t>(255 - c.a);
            keep = ChannelFactors(inverse, inverse, inverse, inverse);
        }
    }
    const SDL_Rect surface{0, 0, dst->w, dst->h};
    for (int k = 0; k < count; ++k) {
        SDL_Rect r;
        if (!SDL_IntersectRect(&rects[k], &surface, &r)) {
            continue;
        }
        for (int y = r.y; y < r.y + r.h; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(static_cast<unsigned char*>(dst->pixels) +
                                                         static_cast<std::ptrdiff_t>(y) * dst->pitch);
            FillRow(row + r.x, r.w, colour, mode, keep);
        }
    }
    return true;
}

namespace {

// True when the kit's own pixel loops can draw into `dst` from the sheet `pixels`.
bool PixelLoopsFit(const SDL_Surface* dst, const SDL_Surface* pixels) {
    return dst != nullptr && dst->format->format == SDL_PIXELFORMAT_ARGB8888 && !SDL_MUSTLOCK(dst) &&
           pixels->format->format == SDL_PIXELFORMAT_ARGB8888;
}

// The blend of a textured quad of vertex colour `c`.
PixelBlend QuadBlend(SDL_Color c, bool add) {
    return PixelBlend{c.r != 255 || c.g != 255 || c.b != 255, c.a != 255, add, c.r, c.g, c.b, c.a};
}

// The texels of `sheet` that a quad reads, up to column lastX and row lastY.
TriangleTexels QuadTexels(const SdlSheet& sheet, bool trans, int lastX, int lastY) {
    const SDL_Surface* pixels = sheet.pixels.get();
    return TriangleTexels{
        static_cast<const unsigned char*>(pixels->pixels), pixels->pitch, pixels->h, trans, sheet.key, lastX, lastY};
}

// The quad d[0..3] (triangles 0-1-2 and 0-2-3) with texture points s[0..3] into `dst`, whole or
// not at all (a first pass only checks): false, with nothing drawn, where BlitTriangle refuses a
// triangle. `dropLargest`: the texture points are taken as the renderer takes them.
bool BlitQuad(SDL_Surface* dst, const FixedPoint (&d)[4], const TexPoint (&s)[4], const PixelBlend& blend,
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

} // namespace

bool SdlKit::State::MapQuadExact(const SdlFrame& frame, bool trans, const SDL_Vertex (&v)[4], SDL_Color c) {
    const SdlSheet& sheet = *sheets[static_cast<std::size_t>(frame.sheet)];
    const SDL_Surface* pixels = sheet.pixels.get();
    if (!PixelLoopsFit(offscreen.get(), pixels)) {
        return false;
    }
    const std::vector<SDL_Vertex> corners(v, v + 4);
    const int first[3] = {0, 1, 2};
    const int second[3] = {0, 2, 3};
    if (PairLooksLikeRectangle(corners, first, second)) {
        return false; // the renderer copies such a quad as a rectangle
    }
    // Positions and texture points as the renderer takes them from the vertices.
    FixedPoint d[4];
    TexPoint s[4];
    for (int k = 0; k < 4; ++k) {
        d[k] = FixedPoint{static_cast<std::int64_t>(static_cast<int>(v[k].position.x)) * 2,
                          static_cast<std::int64_t>(static_cast<int>(v[k].position.y)) * 2};
        s[k] = TexPoint{static_cast<int>(v[k].tex_coord.x * static_cast<float>(pixels->w)),
                        static_cast<int>(v[k].tex_coord.y * static_cast<float>(pixels->h))};
    }
    return BlitQuad(offscreen.get(), d, s, QuadBlend(c, blendMode == BlendAdd),
                    QuadTexels(sheet, trans, pixels->w - 1, pixels->h - 1), true);
}

bool SdlKit::State::MapQuadWhole(const SdlFrame& frame, bool trans, const SDL_FPoint (&corners)[4],
                                 const SDL_Point (&texels)[4], SDL_Color c) {
    const SdlSheet& sheet = *sheets[static_cast<std::size_t>(frame.sheet)];
    if (!PixelLoopsFit(offscreen.get(), sheet.pixels.get())) {
        return false;
    }
    FixedPoint d[4];
    TexPoint s[4];
    for (int k = 0; k < 4; ++k) {
        if (!(std::abs(corners[k].x) < FarCorner && std::abs(corners[k].y) < FarCorner)) {
            return false;
        }
        d[k] = FixedPoint{std::llround(corners[k].x * 2.0), std::llround(corners[k].y * 2.0)};
        s[k] = TexPoint{frame.source.x + texels[k].x, frame.source.y + texels[k].y};
    }
    const SDL_Rect& f = frame.source;
    return BlitQuad(offscreen.get(), d, s, QuadBlend(c, blendMode == BlendAdd),
                    QuadTexels(sheet, trans, f.x + f.w - 1, f.y + f.h - 1), false);
}

namespace {

// One upright copy worked out as SDL_RenderCopyF does it: the source kept to the texture, the
// target rectangle's position and size each truncated to whole pixels, nearest pixel sampling from
// the middle of each step (the renderer's stretch and its scaled blits both sample so; an unscaled
// copy comes out as the identity), and the target clipped to the surface.
struct UprightCopy {
    const SDL_Surface* pixels;
    SDL_Surface* target;
    SDL_Rect src;             // the source part, within the sheet
    SDL_Rect to;              // the target rectangle, whole pixels
    std::uint32_t stepX;      // source pixels per target pixel, 16.16
    std::uint32_t stepY;      // source rows per target row, 16.16
    int x1, y1, x2, y2;       // the target pixels drawn: [x1, x2) x [y1, y2)
    std::vector<int> columns; // the source column of each target column x1..x2-1

    // Source row shown on target row y.
    int SourceRow(int y) const {
        return src.y + static_cast<int>((stepY / 2 + static_cast<std::uint32_t>(y - to.y) * stepY) >> 16);
    }
    const std::uint32_t* SourcePixels(int sy) const {
        return reinterpret_cast<const std::uint32_t*>(static_cast<const unsigned char*>(pixels->pixels) +
                                                      static_cast<std::ptrdiff_t>(sy) * pixels->pitch);
    }
    std::uint32_t* TargetPixels(int y) const {
        return reinterpret_cast<std::uint32_t*>(static_cast<unsigned char*>(target->pixels) +
                                                static_cast<std::ptrdiff_t>(y) * target->pitch);
    }
};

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

} // namespace

bool SdlKit::State::CopyExact(const SdlFrame& frame, bool trans, const SDL_Rect& source, const SDL_FRect& dst) {
    SDL_Surface* target = offscreen.get();
    const SdlSheet& sheet = *sheets[static_cast<std::size_t>(frame.sheet)];
    const SDL_Surface* pixels = sheet.pixels.get();
    if (target == nullptr || target->format->format != SDL_PIXELFORMAT_ARGB8888 || SDL_MUSTLOCK(target) ||
        pixels->format->format != SDL_PIXELFORMAT_ARGB8888 || (trans && !sheet.opaqueOutsideKey)) {
        return false;
    }
    UprightCopy copy;
    if (!PlanUprightCopy(pixels, target, source, dst, copy)) {
        return true; // nothing to draw, as the renderer would draw nothing
    }
    // Key pixels have alpha 0 and all others 255, so the renderer's blend-only blit and its general
    // blitter agree with PixelBlend.
    const std::uint8_t alpha = SourceAlpha();
    const PixelBlend blend{brightR != 255 || brightG != 255 || brightB != 255,
                           alpha != 255,
                           blendMode == BlendAdd,
                           brightR,
                           brightG,
                           brightB,
                           alpha};
    if (!blend.modulateAlpha || blend.add) {
        CopyWholeRows(copy, RowRule(blend, trans, sheet.key));
    } else {
        BlendRows(copy, blend, trans, sheet.key);
    }
    return true;
}

namespace {

// True when the renderer would pair two consecutive triangles of `order` into a rectangle (which it
// draws with a blended rectangle fill of its own).
bool PairsAnyRectangle(const std::vector<SDL_Vertex>& v, const std::vector<int>& order) {
    const int* prev = nullptr;
    for (std::size_t i = 0; i < order.size(); i += 3) {
        const int* cur = &order[i];
        if (prev != nullptr && PairLooksLikeRectangle(v, prev, cur)) {
            return true;
        }
        prev = cur;
    }
    return false;
}

// The spans of the triangles `order` of `v` within `clip`, row by row (a counting sort over the
// clip's rows), then left to right within a row.
std::vector<Span> SortedSpans(const std::vector<SDL_Vertex>& v, const std::vector<int>& order, const SDL_Rect& clip) {
    auto fixed = [&v](int k) {
        const SDL_FPoint p = v[static_cast<std::size_t>(k)].position;
        return FixedPoint{static_cast<std::int64_t>(static_cast<int>(p.x)) * 2,
                          static_cast<std::int64_t>(static_cast<int>(p.y)) * 2};
    };
    std::vector<Span> spans;
    for (std::size_t i = 0; i < order.size(); i += 3) {
        TriangleSpans(fixed(order[i]), fixed(order[i + 1]), fixed(order[i + 2]), clip, spans);
    }
    std::vector<int> firstOfRow(static_cast<std::size_t>(clip.h) + 1, 0);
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

// Sorted spans joined into one-row rectangles where they touch; false (and `rects` unusable) when
// two overlap: a pixel the renderer would blend twice.
bool SpansToRects(const std::vector<Span>& spans, std::vector<SDL_Rect>& rects) {
    rects.reserve(spans.size());
    for (const Span& span : spans) {
        if (!rects.empty() && rects.back().y == span.y) {
            SDL_Rect& last = rects.back();
            if (span.x1 < last.x + last.w) {
                return false;
            }
            if (span.x1 == last.x + last.w) {
                last.w = span.x2 - last.x;
                continue;
            }
        }
        rects.push_back(SDL_Rect{span.x1, span.y, span.x2 - span.x1, 1});
    }
    return true;
}

} // namespace

void SdlKit::State::FillTriangles(const std::vector<SDL_Vertex>& v, const std::vector<int>& order, Color color) {
    SDL_Renderer* r = renderer.get();
    const SDL_Color c = ShapeVertexColor(color);
    // Spans give the same pixels in blend none, in add, and in alpha blend at full opacity; a
    // translucent alpha blend rounds differently in the renderer's triangle path.
    const bool exact = (blendMode != BlendAlpha || c.a == 255) && order.size() % 3 == 0 && !order.empty();
    if (exact && !PairsAnyRectangle(v, order)) {
        SDL_Rect clip{0, 0, 0, 0};
        SDL_RenderGetViewport(r, &clip);
        clip.x = 0;
        clip.y = 0;
        std::vector<SDL_Rect> rects;
        if (SpansToRects(SortedSpans(v, order, clip), rects)) {
            if (!rects.empty() && !FillRectsExact(rects.data(), static_cast<int>(rects.size()), c, ShapeBlendMode())) {
                SDL_SetRenderDrawBlendMode(r, ShapeBlendMode());
                SDL_SetRenderDrawColor(r, c.r, c.g, c.b, c.a);
                SDL_RenderFillRects(r, rects.data(), static_cast<int>(rects.size()));
            }
            return;
        }
    }
    SDL_SetRenderDrawBlendMode(r, ShapeBlendMode());
    SDL_RenderGeometry(r, nullptr, v.data(), static_cast<int>(v.size()), order.data(), static_cast<int>(order.size()));
}

void SdlKit::State::FillQuad(const SDL_Vertex (&v)[4], Color color) {
    SDL_FRect rect;
    if (UprightRect(v, &rect)) {
        // Whole pixels as the software renderer takes them, at least one each way.
        const SDL_Rect whole{static_cast<int>(rect.x), static_cast<int>(rect.y), std::max(static_cast<int>(rect.w), 1),
                             std::max(static_cast<int>(rect.h), 1)};
        if (rect.w > 0.0f && rect.h > 0.0f && !FillRectsExact(&whole, 1, ShapeVertexColor(color), ShapeBlendMode())) {
            PrepareShapeColor(color);
            SDL_RenderFillRectF(renderer.get(), &rect);
        }
        return;
    }
    FillTriangles(std::vector<SDL_Vertex>(v, v + 4), {0, 1, 2, 0, 2, 3}, color);
}

void SdlKit::DrawBox(int x1, int y1, int x2, int y2, Color color, bool fill) {
    State& s = *state_;
    if (!s.renderer) {
        return;
    }
    if (x2 < x1) {
        std::swap(x1, x2);
    }
    if (y2 < y1) {
        std::swap(y1, y2);
    }
    if (x1 == x2 || y1 == y2) {
        return;
    }
    // Axis-aligned rectangles go through the rectangle fill, not geometry: the software
    // renderer turns untextured rectangle geometry into a blended single-colour fill.
    const SDL_Rect rect{x1, y1, x2 - x1, y2 - y1};
    if (fill && s.FillRectsExact(&rect, 1, s.ShapeVertexColor(color), s.ShapeBlendMode())) {
        return;
    }
    s.PrepareShapeColor(color);
    if (fill) {
        SDL_RenderFillRect(s.renderer.get(), &rect);
    } else {
        SDL_RenderDrawRect(s.renderer.get(), &rect);
    }
}

void SdlKit::DrawQuadrangle(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, Color color, bool fill) {
    State& s = *state_;
    if (!s.renderer) {
        return;
    }
    if (fill) {
        const SDL_Color c = s.ShapeVertexColor(color);
        const SDL_Vertex v[4] = {Vertex(x1, y1, c), Vertex(x2, y2, c), Vertex(x3, y3, c), Vertex(x4, y4, c)};
        s.FillQuad(v, color);
    } else {
        const SDL_Point p[5] = {{x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}, {x1, y1}};
        s.PrepareShapeColor(color);
        SDL_RenderDrawLines(s.renderer.get(), p, 5);
    }
}

void SdlKit::DrawCircle(int x, int y, int radius, Color color, bool fill) {
    DrawOval(x, y, radius, radius, color, fill);
}

void SdlKit::DrawOval(int x, int y, int radiusX, int radiusY, Color color, bool fill) {
    State& s = *state_;
    if (!s.renderer || radiusX < 0 || radiusY < 0) {
        return;
    }
    const int n = EllipseSegments(radiusX, radiusY);
    if (fill) {
        // A fan about the centre pixel's middle, reaching half a pixel beyond the radius, so
        // that the covered pixels run from x - radiusX to x + radiusX.
        const SDL_Color c = s.ShapeVertexColor(color);
        const double cx = x + 0.5;
        const double cy = y + 0.5;
        const double rx = radiusX + 0.5;
        const double ry = radiusY + 0.5;
        std::vector<SDL_Vertex> v;
        std::vector<int> order;
        v.reserve(static_cast<std::size_t>(n) + 1);
        order.reserve(static_cast<std::size_t>(n) * 3);
        v.push_back(Vertex(cx, cy, c));
        for (int i = 0; i < n; ++i) {
            const double t = 2.0 * std::numbers::pi * i / n;
            v.push_back(Vertex(cx + rx * static_cast<float>(Cos(t)), cy + ry * static_cast<float>(Sin(t)), c));
            order.insert(order.end(), {0, 1 + i, 1 + (i + 1) % n});
        }
        s.FillTriangles(v, order, color);
    } else {
        std::vector<SDL_Point> p;
        p.reserve(static_cast<std::size_t>(n) + 1);
        for (int i = 0; i <= n; ++i) {
            const double t = 2.0 * std::numbers::pi * i / n;
            p.push_back(SDL_Point{x + static_cast<int>(std::lround(radiusX * Cos(t))),
                                  y + static_cast<int>(std::lround(radiusY * Sin(t)))});
        }
        s.PrepareShapeColor(color);
        SDL_RenderDrawLines(s.renderer.get(), p.data(), static_cast<int>(p.size()));
    }
}

void SdlKit::DrawLine(int x1, int y1, int x2, int y2, Color color, int thickness) {
    State& s = *state_;
    if (!s.renderer) {
        return;
    }
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    const double length = std::sqrt(dx * dx + dy * dy);
    if (thickness <= 1 || length == 0.0) {
        s.PrepareShapeColor(color);
        SDL_RenderDrawLine(s.renderer.get(), x1, y1, x2, y2);
        return;
    }
    // A thick line is the quad of that width around the segment (x1, y1)-(x2, y2): an odd
    // thickness centres on the pixel row or column, an even one reaches one pixel further up
    // or left than down or right.
    const double half = thickness / 2.0;
    const double nx = -dy / length * half;
    const double ny = dx / length * half;
    const SDL_Color c = s.ShapeVertexColor(color);
    const SDL_Vertex v[4] = {Vertex(x1 + nx, y1 + ny, c), Vertex(x2 + nx, y2 + ny, c), Vertex(x2 - nx, y2 - ny, c),
                             Vertex(x1 - nx, y1 - ny, c)};
    s.FillQuad(v, color);
}

// ---- Text ---------------------------------------------------------------------------------------

void SdlKit::DrawText(int x, int y, Color color, const std::string& text) {
    State& s = *state_;
    if (!s.renderer || !s.font || text.empty()) {
        return;
    }
    SdlText* entry = s.textCache.Find(text);
    if (entry == nullptr) {
        // Rendered once in white; the colour is applied by modulation at each draw. A string
        // that cannot be rendered (only blanks, bad UTF-8) is cached as an empty entry.
        SdlText made;
        SdlPtr<SDL_Surface> surface(TTF_RenderUTF8_Blended(s.font.get(), text.c_str(), SDL_Color{255, 255, 255, 255}));
        if (surface) {
            made.texture.reset(SDL_CreateTextureFromSurface(s.renderer.get(), surface.get()));
            made.width = surface->w;
            made.height = surface->h;
        }
        entry = &s.textCache.Insert(text, std::move(made));
    }
    if (!entry->texture) {
        return;
    }
    SDL_Texture* texture = entry->texture.get();
    SDL_SetTextureColorMod(texture, Multiply(color >> 16, s.brightR), Multiply(color >> 8, s.brightG),
                           Multiply(color, s.brightB));
    SDL_SetTextureAlphaMod(texture, s.SourceAlpha());
    SDL_SetTextureBlendMode(texture, s.blendMode == BlendAdd ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND);
    const SDL_Rect dst{x, y, entry->width, entry->height};
    SDL_RenderCopy(s.renderer.get(), texture, nullptr, &dst);
}

// ---- Images -------------------------------------------------------------------------------------

const SdlFrame* SdlKit::State::Frame(int handle) const {
    if (handle < 0 || static_cast<std::size_t>(handle) >= frames.size()) {
        return nullptr;
    }
    return &frames[static_cast<std::size_t>(handle)];
}

void SdlKit::DrawImage(int x, int y, int handle, bool trans) {
    State& s = *state_;
    const SdlFrame* frame = s.Frame(handle);
    if (frame != nullptr &&
        s.CopyExact(*frame, trans, frame->source,
                    SDL_FRect{static_cast<float>(x), static_cast<float>(y), static_cast<float>(frame->source.w),
                              static_cast<float>(frame->source.h)})) {
        return;
    }
    SDL_Texture* texture = frame != nullptr ? s.TextureFor(*frame, trans) : nullptr;
    if (texture == nullptr) {
        return;
    }
    s.PrepareTexture(texture);
    const SDL_Rect dst{x, y, frame->source.w, frame->source.h};
    SDL_RenderCopy(s.renderer.get(), texture, &frame->source, &dst);
}

void SdlKit::DrawExtendImage(int x1, int y1, int x2, int y2, int handle, bool trans) {
    const SdlFrame* frame = state_->Frame(handle);
    if (frame == nullptr) {
        return;
    }
    DrawRectExtendImage(x1, y1, x2, y2, 0, 0, frame->source.w, frame->source.h, handle, trans);
}

void SdlKit::DrawRectExtendImage(int x1, int y1, int x2, int y2, int srcX, int srcY, int srcW, int srcH, int handle,
                                 bool trans) {
    State& s = *state_;
    const SdlFrame* frame = s.Frame(handle);
    if (frame == nullptr || !s.renderer || srcW <= 0 || srcH <= 0 || x1 == x2 || y1 == y2) {
        return;
    }
    // Keep to the frame: the part of the asked source outside it is dropped together with
    // the matching part of the destination.
    const int cx1 = std::max(srcX, 0);
    const int cy1 = std::max(srcY, 0);
    const int cx2 = std::min(srcX + srcW, frame->source.w);
    const int cy2 = std::min(srcY + srcH, frame->source.h);
    if (cx1 >= cx2 || cy1 >= cy2) {
        return;
    }
    const double sx = static_cast<double>(x2 - x1) / srcW; // destination pixels per source pixel
    const double sy = static_cast<double>(y2 - y1) / srcH;
    const double dx1 = x1 + (cx1 - srcX) * sx;
    const double dx2 = x1 + (cx2 - srcX) * sx;
    const double dy1 = y1 + (cy1 - srcY) * sy;
    const double dy2 = y1 + (cy2 - srcY) * sy;
    const SDL_Rect src{frame->source.x + cx1, frame->source.y + cy1, cx2 - cx1, cy2 - cy1};
    // A reversed destination mirrors the picture.
    int flip = SDL_FLIP_NONE;
    if (dx2 < dx1) {
        flip |= SDL_FLIP_HORIZONTAL;
    }
    if (dy2 < dy1) {
        flip |= SDL_FLIP_VERTICAL;
    }
    const SDL_FRect dst{static_cast<float>(std::min(dx1, dx2)), static_cast<float>(std::min(dy1, dy2)),
                        static_cast<float>(std::abs(dx2 - dx1)), static_cast<float>(std::abs(dy2 - dy1))};
    if (flip == SDL_FLIP_NONE && s.CopyExact(*frame, trans, src, dst)) {
        return; // no texture needed
    }
    SDL_Texture* texture = s.TextureFor(*frame, trans);
    if (texture == nullptr) {
        return;
    }
    s.PrepareTexture(texture);
    if (flip == SDL_FLIP_NONE) {
        SDL_RenderCopyF(s.renderer.get(), texture, &src, &dst);
    } else {
        SDL_RenderCopyExF(s.renderer.get(), texture, &src, &dst, 0.0, nullptr, static_cast<SDL_RendererFlip>(flip));
    }
}

void SdlKit::State::MapFrame(const SdlFrame& frame, bool trans, const SDL_FPoint (&corners)[4],
                             const SDL_Point (&texels)[4], bool whole) {
    // Geometry takes brightness and alpha from the vertices (SDL ignores the texture's colour
    // and alpha modulation here); the blend mode still comes from the texture.
    const SDL_Color c{brightR, brightG, brightB, SourceAlpha()};
    const SDL_Surface* sheet = sheets[static_cast<std::size_t>(frame.sheet)]->pixels.get();
    SDL_Vertex v[4];
    for (int k = 0; k < 4; ++k) {
        v[k] = SDL_Vertex{corners[k], c,
                          SDL_FPoint{static_cast<float>(frame.source.x + texels[k].x) / static_cast<float>(sheet->w),
                                     static_cast<float>(frame.source.y + texels[k].y) / static_cast<float>(sheet->h)}};
    }
    if (whole ? MapQuadWhole(frame, trans, corners, texels, c) : MapQuadExact(frame, trans, v, c)) {
        return; // no texture needed
    }
    SDL_Texture* texture = TextureFor(frame, trans);
    if (texture == nullptr) {
        return;
    }
    SDL_SetTextureBlendMode(texture, blendMode == BlendAdd ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND);
    const int order[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(renderer.get(), texture, v, 4, order, 6);
}

void SdlKit::State::CopyRotated(const SdlFrame& frame, bool trans, int x, int y, double pivotX, double pivotY,
                                double scale, double angle, bool flip) {
    if (!renderer || scale == 0.0 || !std::isfinite(scale) || !std::isfinite(angle)) {
        return;
    }
    if (scale < 0.0) { // a negative scale turns the picture half round
        scale = -scale;
        angle += std::numbers::pi;
    }
    // Flipped, the picture is mirrored about its vertical middle; the pivot is taken on the
    // picture as drawn, so the mirrored pivot stays at (x, y).
    const int w = frame.source.w;
    const int h = frame.source.h;
    if (flip) {
        pivotX = w - pivotX;
    }
    // The picture's rectangle about (x, y) before the turn, relative to (x, y).
    const double left = -pivotX * scale;
    const double top = -pivotY * scale;
    const double right = left + w * scale;
    const double bottom = top + h * scale;
    // Upright and unflipped, the picture is copied as SDL_RenderCopyF does (whole turns included).
    const double degrees = Degrees(angle);
    if (!flip && std::abs(degrees) < 1e9 && static_cast<int>(degrees / 360) == degrees / 360 &&
        CopyExact(frame, trans, frame.source,
                  SDL_FRect{static_cast<float>(x + left), static_cast<float>(y + top), static_cast<float>(w * scale),
                            static_cast<float>(h * scale)})) {
        return; // no texture needed
    }
    // Otherwise the rectangle's corners, turned clockwise (y down) about (x, y), take the picture's
    // corners, its left and right exchanged when flipped.
    const double cosine = Cos(angle);
    const double sine = Sin(angle);
    auto turned = [&](double dx, double dy) {
        return SDL_FPoint{static_cast<float>(x + dx * cosine - dy * sine),
                          static_cast<float>(y + dx * sine + dy * cosine)};
    };
    const SDL_FPoint corners[4] = {turned(left, top), turned(right, top), turned(right, bottom), turned(left, bottom)};
    const int leftTexel = flip ? w : 0;
    const int rightTexel = flip ? 0 : w;
    const SDL_Point texels[4] = {{leftTexel, 0}, {rightTexel, 0}, {rightTexel, h}, {leftTexel, h}};
    MapFrame(frame, trans, corners, texels, true);
}

void SdlKit::DrawRotatedImage(int x, int y, double scale, double angle, int handle, bool trans, bool flip) {
    const SdlFrame* frame = state_->Frame(handle);
    if (frame != nullptr) {
        // The pivot is the frame's exact middle, so an odd-sized frame stays symmetric about (x, y).
        state_->CopyRotated(*frame, trans, x, y, frame->source.w / 2.0, frame->source.h / 2.0, scale, angle, flip);
    }
}

void SdlKit::DrawRotatedImageAt(int x, int y, int cx, int cy, double scale, double angle, int handle, bool trans,
                                bool flip) {
    const SdlFrame* frame = state_->Frame(handle);
    if (frame != nullptr) {
        state_->CopyRotated(*frame, trans, x, y, cx, cy, scale, angle, flip);
    }
}

void SdlKit::DrawModiImage(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, int handle, bool trans) {
    State& s = *state_;
    const SdlFrame* frame = s.Frame(handle);
    if (frame == nullptr || !s.renderer) {
        return;
    }
    auto at = [](int x, int y) { return SDL_FPoint{static_cast<float>(x), static_cast<float>(y)}; };
    const SDL_FPoint corners[4] = {at(x1, y1), at(x2, y2), at(x3, y3), at(x4, y4)};
    const int w = frame->source.w;
    const int h = frame->source.h;
    const SDL_Point texels[4] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    s.MapFrame(*frame, trans, corners, texels, false);
}

} // namespace Platform
