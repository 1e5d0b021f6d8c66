// The rasteriser on plain buffers, without SDL's renderer: which pixels a triangle, a fan and a
// span cover; the fills, copies and textured quads on a small target; and the four-at-a-time pixel
// loops against their one-at-a-time forms. (SdlKitTest compares the kit's pixels with SDL's
// renderer itself.)
#include "platform/raster/PixelBlend.h"
#include "platform/raster/Rows.h"
#include "platform/raster/Spans.h"
#include "platform/raster/Surface.h"
#include "platform/raster/Textured.h"
#include "platform/raster/Vectors.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Platform::Raster;

// A small ARGB8888 target whose rows are padded (pitch wider than the row), filled with a pattern
// so that every pixel starts out different from its neighbours.
struct Canvas {
    static constexpr int Pad = 3; // words after each row that nothing may touch
    int w;
    int h;
    std::vector<std::uint32_t> words;

    Canvas(int width, int height, std::uint32_t seed = 0x80402010u)
        : w(width), h(height), words(static_cast<std::size_t>((width + Pad) * height)) {
        for (std::size_t i = 0; i < words.size(); ++i) {
            words[i] = seed + static_cast<std::uint32_t>(i) * 0x01030507u;
        }
    }
    Surface View() {
        return Surface{reinterpret_cast<unsigned char*>(words.data()), w, h,
                       static_cast<std::ptrdiff_t>((w + Pad) * sizeof(std::uint32_t))};
    }
    std::uint32_t& At(int x, int y) { return words[static_cast<std::size_t>(y * (w + Pad) + x)]; }
};

// Pixels as a set of (x, y), for comparing coverage.
using Pixels = std::set<std::pair<int, int>>;

Pixels FromSpans(const std::vector<Span>& spans) {
    Pixels p;
    for (const Span& s : spans) {
        for (int x = s.x1; x < s.x2; ++x) {
            p.insert({x, s.y});
        }
    }
    return p;
}

FixedPoint P(int x, int y) { // a whole-pixel corner, doubled as the renderer takes it
    return FixedPoint{2 * static_cast<std::int64_t>(x), 2 * static_cast<std::int64_t>(y)};
}

// The renderer's rule evaluated at every pixel centre of `clip`: the edge functions at (2x + 1,
// 2y + 1), signs from the winding, >= 0 on top-left edges and >= 1 on the others.
Pixels ByRule(FixedPoint a, FixedPoint b, FixedPoint c, const Rect& clip) {
    Pixels p;
    const std::int64_t area = Cross(a, b, c.x, c.y);
    if (area == 0) {
        return p;
    }
    const bool clockwise = area > 0;
    const std::int64_t sign = clockwise ? 1 : -1;
    const FixedPoint ends[3][2] = {{b, c}, {c, a}, {a, b}};
    for (int y = clip.y; y < clip.y + clip.h; ++y) {
        for (int x = clip.x; x < clip.x + clip.w; ++x) {
            bool inside = true;
            for (const auto& e : ends) {
                const std::int64_t w = sign * Cross(e[0], e[1], 2 * x + 1, 2 * y + 1);
                inside = inside && w >= (IsTopLeft(e[0], e[1], clockwise) ? 0 : 1);
            }
            if (inside) {
                p.insert({x, y});
            }
        }
    }
    return p;
}

// ---- Triangles ----

struct TriangleCase {
    std::string name;
    FixedPoint a, b, c;
    Rect clip;
};

class TriangleCoverage : public testing::TestWithParam<TriangleCase> {};

// Stepping the edges from row to row picks the pixels the rule picks, pixel by pixel, whichever the
// winding, slope or clip.
TEST_P(TriangleCoverage, PicksThePixelsOfTheRule) {
    const TriangleCase& t = GetParam();
    std::vector<Span> spans;
    TriangleSpans(t.a, t.b, t.c, t.clip, spans);
    EXPECT_EQ(FromSpans(spans), ByRule(t.a, t.b, t.c, t.clip));
    for (std::size_t i = 1; i < spans.size(); ++i) {
        EXPECT_LT(spans[i - 1].y, spans[i].y) << "one span a row, top to bottom";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Edges, TriangleCoverage,
    testing::Values(TriangleCase{"clockwise", P(1, 1), P(9, 2), P(4, 8), Rect{0, 0, 12, 10}},
                    TriangleCase{"anticlockwise", P(1, 1), P(4, 8), P(9, 2), Rect{0, 0, 12, 10}},
                    TriangleCase{"flat_top", P(2, 1), P(10, 1), P(6, 9), Rect{0, 0, 12, 10}},
                    TriangleCase{"flat_bottom", P(6, 0), P(10, 8), P(1, 8), Rect{0, 0, 12, 10}},
                    TriangleCase{"steep", P(5, 0), P(6, 10), P(4, 9), Rect{0, 0, 12, 10}},
                    TriangleCase{"shallow", P(0, 4), P(12, 5), P(0, 6), Rect{0, 0, 12, 10}},
                    // Half-pixel corners (odd doubled coordinates), as a picture mapped whole has.
                    TriangleCase{"half_pixels", FixedPoint{3, 1}, FixedPoint{19, 6}, FixedPoint{8, 17},
                                 Rect{0, 0, 12, 10}},
                    TriangleCase{"clipped_left_top", P(-5, -3), P(7, 2), P(2, 9), Rect{0, 0, 12, 10}},
                    TriangleCase{"clipped_right_bottom", P(4, 3), P(20, 6), P(8, 15), Rect{0, 0, 12, 10}},
                    TriangleCase{"clip_inside", P(0, 0), P(12, 1), P(3, 10), Rect{3, 2, 5, 4}},
                    TriangleCase{"off_the_clip", P(20, 20), P(30, 22), P(25, 30), Rect{0, 0, 12, 10}},
                    TriangleCase{"flat", P(1, 1), P(5, 5), P(9, 9), Rect{0, 0, 12, 10}}),
    [](const testing::TestParamInfo<TriangleCase>& info) { return info.param.name; });

// Triangles that share edges (a square cut in two, a fan of four) give each pixel of the whole to
// exactly one of them: no gaps and nothing drawn twice.
TEST(RasterSpans, SharedEdgesGiveEachPixelOnce) {
    const Rect clip{0, 0, 16, 16};
    const std::vector<std::vector<FixedPoint>> shapes = {
        {P(1, 1), P(9, 1), P(9, 7), P(1, 1), P(9, 7), P(1, 7)}, // square, diagonal
        {P(7, 7), P(2, 1), P(13, 3), P(7, 7), P(13, 3), P(12, 12), P(7, 7), P(12, 12), P(1, 14), P(7, 7), P(1, 14),
         P(2, 1)}, // fan of four
    };
    for (const auto& corners : shapes) {
        std::vector<Span> spans;
        Pixels all;
        std::size_t count = 0;
        for (std::size_t i = 0; i < corners.size(); i += 3) {
            std::vector<Span> one;
            TriangleSpans(corners[i], corners[i + 1], corners[i + 2], clip, one);
            const Pixels p = FromSpans(one);
            count += p.size();
            all.insert(p.begin(), p.end());
            spans.insert(spans.end(), one.begin(), one.end());
        }
        EXPECT_EQ(all.size(), count) << "a pixel drawn twice";
        std::vector<Rect> rects;
        EXPECT_TRUE(SpansToRects(SortByRow(spans, clip.h), rects));
        std::size_t covered = 0;
        for (const Rect& r : rects) {
            EXPECT_EQ(r.h, 1);
            covered += static_cast<std::size_t>(r.w);
        }
        EXPECT_EQ(covered, all.size());
    }
}

TEST(RasterSpans, SortedSpansJoinWhereTheyTouchAndFailWhereTheyOverlap) {
    std::vector<Rect> rects;
    ASSERT_TRUE(SpansToRects(SortByRow({{1, 5, 8}, {0, 2, 4}, {1, 2, 5}, {1, 9, 10}}, 3), rects));
    ASSERT_EQ(rects.size(), 3u);
    EXPECT_EQ((std::vector<int>{rects[0].x, rects[0].y, rects[0].w}), (std::vector<int>{2, 0, 2}));
    EXPECT_EQ((std::vector<int>{rects[1].x, rects[1].y, rects[1].w}), (std::vector<int>{2, 1, 6})); // 2-5 and 5-8
    EXPECT_EQ((std::vector<int>{rects[2].x, rects[2].y, rects[2].w}), (std::vector<int>{9, 1, 1})); // a gap stays
    rects.clear();
    EXPECT_FALSE(SpansToRects(SortByRow({{0, 2, 6}, {0, 5, 7}}, 1), rects));
}

// ---- Fans ----

// The pixels of a fan triangle by triangle (the old way), and whether any is drawn twice.
std::pair<Pixels, bool> FanByTriangles(FixedPoint centre, const std::vector<FixedPoint>& rim, const Rect& clip) {
    Pixels all;
    bool twice = false;
    for (std::size_t i = 0; i < rim.size(); ++i) {
        std::vector<Span> one;
        TriangleSpans(centre, rim[i], rim[(i + 1) % rim.size()], clip, one);
        for (const auto& p : FromSpans(one)) {
            twice = !all.insert(p).second || twice;
        }
    }
    return {all, twice};
}

// An oval's rim as the kit makes it: n corners round (cx, cy), rounded to whole pixels.
std::vector<FixedPoint> OvalRim(double cx, double cy, double rx, double ry, int n, bool clockwise) {
    std::vector<FixedPoint> rim;
    for (int i = 0; i < n; ++i) {
        const double t = 2.0 * std::numbers::pi * (clockwise ? i : n - i) / n;
        rim.push_back(P(static_cast<int>(std::floor(cx + rx * std::cos(t) + 0.5)),
                        static_cast<int>(std::floor(cy + ry * std::sin(t) + 0.5))));
    }
    return rim;
}

// Every fan FanSpans takes gives the pixels of its triangles, none twice, one span a row: ovals
// large and small, both windings, dented by rounding, clipped by every side of the target.
TEST(RasterFan, GivesThePixelsOfItsTriangles) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> place(-20.0, 84.0);
    std::uniform_real_distribution<double> radius(2.0, 60.0);
    const Rect clip{0, 0, 64, 48};
    int taken = 0;
    for (int round = 0; round < 400; ++round) {
        const double rx = radius(random);
        const double ry = round % 3 == 0 ? rx : radius(random);
        const int n = std::clamp(static_cast<int>(2.0 * std::numbers::pi * std::max(rx, ry) / 4.0), 12, 256);
        const double cx = std::floor(place(random)) + 0.5;
        const double cy = std::floor(place(random)) + 0.5;
        const std::vector<FixedPoint> rim = OvalRim(cx, cy, rx + 0.5, ry + 0.5, n, round % 2 == 0);
        const FixedPoint centre = P(static_cast<int>(std::floor(cx + 0.5)), static_cast<int>(std::floor(cy + 0.5)));
        std::vector<Span> spans;
        if (!FanSpans(centre, rim, clip, spans)) {
            continue;
        }
        ++taken;
        const auto [expected, twice] = FanByTriangles(centre, rim, clip);
        ASSERT_FALSE(twice) << "round " << round;
        ASSERT_EQ(FromSpans(spans), expected)
            << "round " << round << ": centre " << cx << ", " << cy << " radii " << rx << ", " << ry;
        for (std::size_t i = 1; i < spans.size(); ++i) {
            ASSERT_LT(spans[i - 1].y, spans[i].y);
        }
    }
    EXPECT_GT(taken, 300) << "most ovals are fans FanSpans takes";
}

// Rims jittered by up to a few pixels: dented, spiky, sometimes folded. Whatever FanSpans takes
// must still be its triangles' pixels, drawn once; what it refuses goes the old way.
TEST(RasterFan, TakesOnlyWhatItCanPromise) {
    std::mt19937 random(11);
    std::uniform_int_distribution<int> jitter(-3, 3);
    const Rect clip{0, 0, 40, 40};
    for (int round = 0; round < 400; ++round) {
        const int n = 6 + round % 20;
        std::vector<FixedPoint> rim = OvalRim(20.5, 20.5, 12.0, 9.0, n, round % 2 == 0);
        for (FixedPoint& p : rim) {
            p.x += 2 * jitter(random);
            p.y += 2 * jitter(random);
        }
        const FixedPoint centre = P(20, 20);
        std::vector<Span> spans;
        if (FanSpans(centre, rim, clip, spans)) {
            const auto [expected, twice] = FanByTriangles(centre, rim, clip);
            ASSERT_FALSE(twice) << "round " << round;
            ASSERT_EQ(FromSpans(spans), expected) << "round " << round;
        } else {
            EXPECT_TRUE(spans.empty());
        }
    }
}

// A five-pointed star drawn in one stroke: every triangle turns the same way, but the rim goes
// round twice, covering the middle twice.
std::vector<FixedPoint> Star() {
    std::vector<FixedPoint> rim;
    for (int k = 0; k < 5; ++k) {
        const double t = k * 4.0 * std::numbers::pi / 5.0;
        rim.push_back(P(static_cast<int>(std::lround(20 + 10 * std::cos(t))),
                        static_cast<int>(std::lround(20 + 10 * std::sin(t)))));
    }
    return rim;
}

TEST(RasterFan, RefusesFansItCannotDrawAsRuns) {
    struct Refused {
        const char* name;
        FixedPoint centre;
        std::vector<FixedPoint> rim;
    };
    const std::vector<Refused> cases = {
        {"a flat triangle (two rim corners alike)", P(10, 10), {P(15, 10), P(15, 10), P(5, 15), P(5, 5)}},
        {"mixed windings", P(10, 10), {P(15, 10), P(10, 15), P(12, 12), P(5, 10), P(10, 5)}},
        {"round twice", P(20, 20), Star()},
        // A rim with two tops that the centre still sees whole: rows near the top meet it twice.
        {"two tops", P(20, 30), {P(30, 20), P(35, 35), P(5, 35), P(10, 20), P(20, 25)}},
        {"too few corners", P(10, 10), {P(15, 10), P(10, 15)}},
    };
    for (const Refused& c : cases) {
        std::vector<Span> spans;
        EXPECT_FALSE(FanSpans(c.centre, c.rim, Rect{0, 0, 40, 40}, spans)) << c.name;
        EXPECT_TRUE(spans.empty()) << c.name;
    }
}

// ---- Rectangles ----

// Intersect and Overlap stand in for SDL_IntersectRect and SDL_HasIntersectionF: the same answers,
// empty and negative sizes and a NaN included.
TEST(RasterRect, AgreesWithSdl) {
    const std::vector<std::pair<Rect, Rect>> whole = {
        {{0, 0, 10, 10}, {5, 5, 10, 10}}, {{0, 0, 10, 10}, {10, 0, 5, 5}}, {{-5, -5, 3, 3}, {0, 0, 10, 10}},
        {{2, 3, 0, 4}, {0, 0, 10, 10}},   {{2, 3, 4, -1}, {0, 0, 10, 10}}, {{-100, 4, 300, 2}, {0, 0, 640, 480}},
        {{3, 3, 2, 2}, {0, 0, 10, 10}},
    };
    for (const auto& [a, b] : whole) {
        Rect ours{9, 9, 9, 9};
        SDL_Rect theirs{9, 9, 9, 9};
        const SDL_Rect sa{a.x, a.y, a.w, a.h};
        const SDL_Rect sb{b.x, b.y, b.w, b.h};
        const bool shared = Intersect(a, b, ours);
        ASSERT_EQ(shared, SDL_IntersectRect(&sa, &sb, &theirs) == SDL_TRUE);
        if (shared) {
            EXPECT_EQ((std::vector<int>{ours.x, ours.y, ours.w, ours.h}),
                      (std::vector<int>{theirs.x, theirs.y, theirs.w, theirs.h}));
        }
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<std::pair<FRect, FRect>> fractions = {
        {{0.5f, 0.5f, 2.0f, 2.0f}, {2.4f, 2.4f, 5.0f, 5.0f}},      {{0.0f, 0.0f, 2.0f, 2.0f}, {2.0f, 0.0f, 1.0f, 1.0f}},
        {{-3.0f, 1.0f, 2.9f, 1.0f}, {0.0f, 0.0f, 640.0f, 480.0f}}, {{1.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 9.0f, 9.0f}},
        {{nan, 1.0f, 4.0f, 4.0f}, {0.0f, 0.0f, 9.0f, 9.0f}},       {{1.0f, 1.0f, nan, 4.0f}, {0.0f, 0.0f, 9.0f, 9.0f}},
    };
    for (const auto& [a, b] : fractions) {
        const SDL_FRect sa{a.x, a.y, a.w, a.h};
        const SDL_FRect sb{b.x, b.y, b.w, b.h};
        EXPECT_EQ(Overlap(a, b), SDL_HasIntersectionF(&sa, &sb) == SDL_TRUE) << a.x << " " << a.w;
    }
}

// ---- Fills ----

// One channel's sums: the colour premultiplied by alpha, the target kept by 255 - alpha.
std::uint32_t Blended(std::uint32_t d, FillColour c, Fill mode) {
    if (mode == Fill::Replace) {
        return static_cast<std::uint32_t>(c.a) << 24 | static_cast<std::uint32_t>(c.r) << 16 |
               static_cast<std::uint32_t>(c.g) << 8 | c.b;
    }
    const std::uint32_t colour[4] = {c.b, c.g, c.r, 0};
    std::uint32_t out = 0;
    for (int k = 0; k < 4; ++k) {
        const std::uint32_t dc = (d >> (8 * k)) & 0xFF;
        const std::uint32_t sc = k == 3 ? (mode == Fill::Add ? 0 : c.a) : colour[k] * c.a / 255;
        const std::uint32_t v = mode == Fill::Add ? std::min(dc + sc, 255u) : sc + dc * (255u - c.a) / 255u;
        out |= v << (8 * k);
    }
    return out;
}

// Each mode's bytes on every pixel of the rectangles, clipped to the target, on rows long and short
// (the four-at-a-time loop and its tail).
TEST(RasterFill, LaysEachModesBytesInsideTheClip) {
    for (const Fill mode : {Fill::Replace, Fill::Blend, Fill::Add}) {
        for (const FillColour c :
             {FillColour{200, 100, 50, 128}, FillColour{255, 255, 255, 255}, FillColour{9, 250, 0, 0}}) {
            Canvas canvas(12, 8);
            const Canvas before = canvas;
            // Two rects off the corners, and rows of 1, 5, 8 and 11 pixels.
            const std::vector<Rect> rects = {{-3, -2, 6, 4}, {9, 6, 10, 10}, {3, 2, 1, 1},
                                             {0, 3, 5, 1},   {1, 4, 8, 1},   {0, 5, 11, 1}};
            FillRects(canvas.View(), rects.data(), static_cast<int>(rects.size()), c, mode);
            Canvas expected = before;
            for (const Rect& r : rects) {
                Rect inside;
                if (Intersect(r, Rect{0, 0, 12, 8}, inside)) {
                    for (int y = inside.y; y < inside.y + inside.h; ++y) {
                        for (int x = inside.x; x < inside.x + inside.w; ++x) {
                            expected.At(x, y) = Blended(expected.At(x, y), c, mode);
                        }
                    }
                }
            }
            ASSERT_EQ(canvas.words, expected.words) << "mode " << static_cast<int>(mode) << " alpha " << int{c.a};
        }
    }
}

// ---- Four at a time against one at a time ----

// Pixels that exercise the byte sums: blank, opaque, translucent, saturating, and odd values.
const std::vector<std::uint32_t> SamplePixels = {0x00000000u, 0xFFFFFFFFu, 0xFF000000u, 0x00FFFFFFu,
                                                 0x80FF8040u, 0x7F010203u, 0xFF7F7F7Fu, 0x01FEFDFCu,
                                                 0xC0123456u, 0xFFFF00FFu, 0x40808080u, 0xFE00FF00u};

std::vector<PixelBlend> SampleBlends() {
    std::vector<PixelBlend> blends;
    for (const bool add : {false, true}) {
        for (const std::uint32_t a : {255u, 128u, 1u, 0u}) {
            for (const bool tinted : {false, true}) {
                const std::uint32_t r = tinted ? 200 : 255, g = tinted ? 17 : 255, b = tinted ? 254 : 255;
                blends.push_back(PixelBlend{tinted, a != 255, add, r, g, b, a});
            }
        }
    }
    return blends;
}

TEST(RasterVectors, FourAtATimeMatchesOneAtATime) {
    for (const PixelBlend& blend : SampleBlends()) {
        for (std::size_t i = 0; i < SamplePixels.size(); ++i) {
            for (std::size_t j = 0; j < SamplePixels.size(); ++j) {
                const std::uint32_t src = SamplePixels[i];
                const std::uint32_t dst = SamplePixels[j];
                const U32x4 source = blend.Source4(Splat(src));
                ASSERT_EQ(source[2], blend.Source(src)) << std::hex << src << " add " << blend.add << " a " << blend.a;
                if (src >> 24 == 255 || src == 0) {
                    ASSERT_EQ(blend.Source4Opaque(Splat(src))[0], blend.Source(src)) << std::hex << src;
                }
                const std::uint32_t prepared = blend.Source(src);
                ASSERT_EQ(blend.Apply4(Splat(prepared), Splat(dst))[1], blend.Apply(prepared, dst))
                    << std::hex << prepared << " over " << dst;
            }
        }
    }
    for (const std::uint32_t d : SamplePixels) {
        for (const std::uint32_t s : SamplePixels) {
            std::uint32_t sum = 0;
            for (int k = 0; k < 4; ++k) {
                sum |= std::min(((d >> (8 * k)) & 0xFF) + ((s >> (8 * k)) & 0xFF), 255u) << (8 * k);
            }
            ASSERT_EQ(AddSaturated(Splat(d), Splat(s))[3], sum);
        }
    }
}

// ---- Copies ----

// A picture of w x h with a key colour here and there.
struct Picture {
    static constexpr std::uint32_t Key = 0x00FF00FFu;
    int w;
    int h;
    std::vector<std::uint32_t> words;

    Picture(int width, int height) : w(width), h(height), words(static_cast<std::size_t>(width * height)) {
        for (std::size_t i = 0; i < words.size(); ++i) {
            words[i] = i % 5 == 2 ? (0xFF000000u | Key) : 0xFF000000u | (static_cast<std::uint32_t>(i) * 0x00254A13u);
        }
    }
    ConstSurface View() const {
        return ConstSurface(reinterpret_cast<const unsigned char*>(words.data()), w, h,
                            static_cast<std::ptrdiff_t>(w * sizeof(std::uint32_t)));
    }
    std::uint32_t At(int x, int y) const { return words[static_cast<std::size_t>(y * w + x)]; }
};

// What one source pixel does to one target pixel: the one-at-a-time PixelBlend, key pixels hidden.
std::uint32_t OnePixel(const PixelBlend& blend, bool trans, std::uint32_t src, std::uint32_t dst) {
    if (trans && (src & 0x00FFFFFFu) == Picture::Key) {
        return dst;
    }
    return blend.Apply(blend.Source(src | 0xFF000000u), dst);
}

struct CopyCase {
    std::string name;
    FRect to;  // where the picture goes
    int scale; // target pixels per source pixel (1 or 2)
};

class RasterCopy : public testing::TestWithParam<CopyCase> {};

// An upright copy, unscaled or doubled, partly off the target or not, in every mode that the
// kit copies this way (whole rows; translucent rows), lays what PixelBlend gives pixel by pixel.
TEST_P(RasterCopy, LaysWhatPixelBlendGivesPixelByPixel) {
    const CopyCase& c = GetParam();
    const Picture picture(11, 5);
    for (const PixelBlend& blend : SampleBlends()) {
        for (const bool trans : {false, true}) {
            Canvas canvas(16, 12);
            Canvas expected = canvas;
            UprightCopy copy;
            ASSERT_TRUE(PlanUprightCopy(picture.View(), canvas.View(), Rect{0, 0, 11, 5}, c.to, copy));
            if (!blend.modulateAlpha || blend.add) {
                CopyWholeRows(copy, RowRule(blend, trans, Picture::Key));
            } else {
                BlendRows(copy, blend, trans, Picture::Key);
            }
            for (int y = 0; y < 12; ++y) {
                for (int x = 0; x < 16; ++x) {
                    const int sx = (x - static_cast<int>(c.to.x)) / c.scale;
                    const int sy = (y - static_cast<int>(c.to.y)) / c.scale;
                    if (x >= static_cast<int>(c.to.x) && y >= static_cast<int>(c.to.y) && sx < 11 && sy < 5) {
                        expected.At(x, y) = OnePixel(blend, trans, picture.At(sx, sy), expected.At(x, y));
                    }
                }
            }
            ASSERT_EQ(canvas.words, expected.words) << "add " << blend.add << " alpha " << blend.a << " tinted "
                                                    << blend.modulateColour << " trans " << trans;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Placements, RasterCopy,
                         testing::Values(CopyCase{"unscaled", FRect{2.0f, 3.0f, 11.0f, 5.0f}, 1},
                                         CopyCase{"unscaled_off_the_right", FRect{9.0f, 8.0f, 11.0f, 5.0f}, 1},
                                         CopyCase{"doubled", FRect{1.0f, 1.0f, 22.0f, 10.0f}, 2},
                                         CopyCase{"doubled_off_the_right", FRect{3.0f, 4.0f, 22.0f, 10.0f}, 2}),
                         [](const testing::TestParamInfo<CopyCase>& info) { return info.param.name; });

TEST(RasterCopyPlan, NothingToDrawOffTheTargetOrFromOutsideThePicture) {
    const Picture picture(11, 5);
    Canvas canvas(16, 12);
    UprightCopy copy;
    EXPECT_FALSE(
        PlanUprightCopy(picture.View(), canvas.View(), Rect{0, 0, 11, 5}, FRect{16.0f, 0.0f, 4.0f, 4.0f}, copy));
    EXPECT_FALSE(
        PlanUprightCopy(picture.View(), canvas.View(), Rect{0, 0, 11, 5}, FRect{-4.0f, 0.0f, 4.0f, 4.0f}, copy));
    EXPECT_FALSE(
        PlanUprightCopy(picture.View(), canvas.View(), Rect{11, 0, 3, 3}, FRect{0.0f, 0.0f, 4.0f, 4.0f}, copy));
    EXPECT_FALSE(PlanUprightCopy(picture.View(), canvas.View(), Rect{0, 0, 11, 5}, FRect{2.0f, 2.0f, 0.5f, 4.0f}, copy))
        << "a target narrower than a pixel truncates to nothing";
}

// ---- Textured quads ----

// A picture mapped whole onto its own rectangle shows each texel on its own pixel, long rows
// (eight pixels and more, four at a time) and short ones (one at a time) alike, key pixels hidden
// and the rest as PixelBlend lays them, told that every shown texel is opaque or not; outside the
// quad nothing changes.
TEST(RasterQuad, MappedWholeOntoItsRectangleShowsEachTexelOnItsPixel) {
    for (const int width : {3, 11}) {
        const Picture picture(width, 4);
        const TexPoint s[4] = {{0, 0}, {width, 0}, {width, 4}, {0, 4}};
        const FixedPoint d[4] = {P(2, 3), P(2 + width, 3), P(2 + width, 7), P(2, 7)};
        for (const PixelBlend& blend : SampleBlends()) {
            for (const int flags : {0, 1, 2, 3}) {
                const bool trans = (flags & 1) != 0;
                const bool opaque = (flags & 2) != 0; // true of this picture, and the quicker sums
                Canvas canvas(16, 10);
                Canvas expected = canvas;
                const TriangleTexels texels{reinterpret_cast<const unsigned char*>(picture.words.data()),
                                            static_cast<std::ptrdiff_t>(width * 4),
                                            4,
                                            trans,
                                            Picture::Key,
                                            width - 1,
                                            3,
                                            opaque};
                ASSERT_TRUE(BlitQuad(canvas.View(), d, s, blend, texels, false));
                for (int y = 0; y < 4; ++y) {
                    for (int x = 0; x < width; ++x) {
                        const std::uint32_t src = picture.At(x, y);
                        std::uint32_t& to = expected.At(2 + x, 3 + y);
                        const bool hidden = trans && (src & 0x00FFFFFFu) == Picture::Key;
                        to = blend(hidden ? 0u : src | 0xFF000000u, to);
                    }
                }
                ASSERT_EQ(canvas.words, expected.words) << "width " << width << " add " << blend.add << " alpha "
                                                        << blend.a << " trans " << trans << " opaque " << opaque;
            }
        }
    }
}

// A quad whose sums would overflow the renderer's ints is refused whole: nothing drawn.
TEST(RasterQuad, RefusedWholeWhenTheRenderersSumsWouldOverflow) {
    const Picture picture(4, 4);
    Canvas canvas(16, 10);
    const Canvas before = canvas;
    const TexPoint s[4] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    // The first triangle is small and fine, the second huge: the check comes before any drawing.
    const FixedPoint d[4] = {P(0, 0), P(4, 0), P(4, 4), FixedPoint{-200000000, 200000000}};
    const TriangleTexels texels{
        reinterpret_cast<const unsigned char*>(picture.words.data()), 16, 4, false, Picture::Key, 3, 3};
    EXPECT_FALSE(BlitQuad(canvas.View(), d, s, PixelBlend{false, false, false, 255, 255, 255, 255}, texels, false));
    EXPECT_EQ(canvas.words, before.words);
}

} // namespace
