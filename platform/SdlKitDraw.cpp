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
#include "platform/raster/Rows.h"
#include "platform/raster/Spans.h"
#include "platform/raster/Textured.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <vector>

namespace Platform {

using namespace Raster;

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

} // namespace

Raster::Surface SdlKit::State::Target() const {
    SDL_Surface* s = offscreen.get();
    return Raster::Surface{static_cast<unsigned char*>(s->pixels), s->w, s->h, s->pitch};
}

bool SdlKit::State::FillRectsExact(const Rect* rects, int count, SDL_Color c, SDL_BlendMode mode) {
    SDL_Surface* dst = offscreen.get();
    if (dst == nullptr || dst->format->format != SDL_PIXELFORMAT_ARGB8888 || SDL_MUSTLOCK(dst) ||
        (mode != SDL_BLENDMODE_NONE && mode != SDL_BLENDMODE_BLEND && mode != SDL_BLENDMODE_ADD)) {
        return false;
    }
    const Fill fill = mode == SDL_BLENDMODE_NONE ? Fill::Replace : mode == SDL_BLENDMODE_ADD ? Fill::Add : Fill::Blend;
    FillRects(Target(), rects, count, FillColour{c.r, c.g, c.b, c.a}, fill);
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
    return TriangleTexels{static_cast<const unsigned char*>(pixels->pixels),
                          pixels->pitch,
                          pixels->h,
                          trans,
                          sheet.key,
                          lastX,
                          lastY,
                          !trans || sheet.opaqueOutsideKey};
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
    return BlitQuad(Target(), d, s, QuadBlend(c, blendMode == BlendAdd),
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
    return BlitQuad(Target(), d, s, QuadBlend(c, blendMode == BlendAdd),
                    QuadTexels(sheet, trans, f.x + f.w - 1, f.y + f.h - 1), false);
}

bool SdlKit::State::CopyExact(const SdlFrame& frame, bool trans, const SDL_Rect& source, const SDL_FRect& dst) {
    SDL_Surface* target = offscreen.get();
    const SdlSheet& sheet = *sheets[static_cast<std::size_t>(frame.sheet)];
    const SDL_Surface* pixels = sheet.pixels.get();
    if (target == nullptr || target->format->format != SDL_PIXELFORMAT_ARGB8888 || SDL_MUSTLOCK(target) ||
        pixels->format->format != SDL_PIXELFORMAT_ARGB8888 || (trans && !sheet.opaqueOutsideKey)) {
        return false;
    }
    UprightCopy copy;
    if (!PlanUprightCopy(
            ConstSurface(static_cast<const unsigned char*>(pixels->pixels), pixels->w, pixels->h, pixels->pitch),
            Target(), Rect{source.x, source.y, source.w, source.h}, FRect{dst.x, dst.y, dst.w, dst.h}, copy)) {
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

// True when the triangles `order` are a fan: each (c, r[i], r[i + 1]) about one corner c, round a
// rim that closes (the last triangle's far corner is the first one's near corner).
bool IsFan(const std::vector<int>& order) {
    const std::size_t n = order.size() / 3;
    if (n < 3 || order.size() % 3 != 0) {
        return false;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t next = (i + 1) % n;
        if (order[3 * i] != order[0] || order[3 * i + 2] != order[3 * next + 1]) {
            return false;
        }
    }
    return true;
}

// The spans of the triangles `order` of `v` within `clip`, row by row, then left to right within a
// row.
std::vector<Span> SortedSpans(const std::vector<SDL_Vertex>& v, const std::vector<int>& order, const Rect& clip) {
    auto fixed = [&v](int k) {
        const SDL_FPoint p = v[static_cast<std::size_t>(k)].position;
        return FixedPoint{static_cast<std::int64_t>(static_cast<int>(p.x)) * 2,
                          static_cast<std::int64_t>(static_cast<int>(p.y)) * 2};
    };
    std::vector<Span> spans;
    // A fan round one centre (an oval's): where it allows, one span a row, as they come.
    if (IsFan(order)) {
        std::vector<FixedPoint> rim;
        rim.reserve(order.size() / 3);
        for (std::size_t i = 0; i < order.size(); i += 3) {
            rim.push_back(fixed(order[i + 1]));
        }
        if (FanSpans(fixed(order[0]), rim, clip, spans)) {
            return spans;
        }
    }
    for (std::size_t i = 0; i < order.size(); i += 3) {
        TriangleSpans(fixed(order[i]), fixed(order[i + 1]), fixed(order[i + 2]), clip, spans);
    }
    return SortByRow(std::move(spans), clip.h);
}

} // namespace

void SdlKit::State::FillTriangles(const std::vector<SDL_Vertex>& v, const std::vector<int>& order, Color color) {
    SDL_Renderer* r = renderer.get();
    const SDL_Color c = ShapeVertexColor(color);
    // Spans give the same pixels in blend none, in add, and in alpha blend at full opacity; a
    // translucent alpha blend rounds differently in the renderer's triangle path.
    const bool exact = (blendMode != BlendAlpha || c.a == 255) && order.size() % 3 == 0 && !order.empty();
    if (exact && !PairsAnyRectangle(v, order)) {
        SDL_Rect viewport{0, 0, 0, 0};
        SDL_RenderGetViewport(r, &viewport);
        const Rect clip{0, 0, viewport.w, viewport.h};
        std::vector<Rect> rects;
        if (SpansToRects(SortedSpans(v, order, clip), rects)) {
            if (!rects.empty() && !FillRectsExact(rects.data(), static_cast<int>(rects.size()), c, ShapeBlendMode())) {
                std::vector<SDL_Rect> fills;
                fills.reserve(rects.size());
                for (const Rect& rect : rects) {
                    fills.push_back(SDL_Rect{rect.x, rect.y, rect.w, rect.h});
                }
                SDL_SetRenderDrawBlendMode(r, ShapeBlendMode());
                SDL_SetRenderDrawColor(r, c.r, c.g, c.b, c.a);
                SDL_RenderFillRects(r, fills.data(), static_cast<int>(fills.size()));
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
        const Rect whole{static_cast<int>(rect.x), static_cast<int>(rect.y), std::max(static_cast<int>(rect.w), 1),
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
    const Rect exact{x1, y1, x2 - x1, y2 - y1};
    if (fill && s.FillRectsExact(&exact, 1, s.ShapeVertexColor(color), s.ShapeBlendMode())) {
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
