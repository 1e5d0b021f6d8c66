// SdlKit: draw state, shapes, text and image drawing.
//
// Brightness multiplies every draw: images and text through the texture's colour
// modulation, shapes by multiplying their colour here. Blend none draws opaquely; alpha p
// mixes p/255 of the source over the destination; add p adds p/255 of the source.
// Images are always copied with SDL's blend (or add) mode so that key pixels, whose alpha is
// 0, stay invisible even in blend none; every other pixel of a picture is opaque.
#include "platform/SdlKit.h"

#include "platform/SdlKitState.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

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

} // namespace

void SdlKit::State::FillQuad(const SDL_Vertex (&v)[4], Color color) {
    SDL_FRect rect;
    if (UprightRect(v, &rect)) {
        if (rect.w > 0.0f && rect.h > 0.0f) {
            PrepareShapeColor(color);
            SDL_RenderFillRectF(renderer.get(), &rect);
        }
        return;
    }
    const int order[6] = {0, 1, 2, 0, 2, 3};
    SDL_SetRenderDrawBlendMode(renderer.get(), ShapeBlendMode());
    SDL_RenderGeometry(renderer.get(), nullptr, v, 4, order, 6);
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
            v.push_back(
                Vertex(cx + rx * static_cast<float>(std::cos(t)), cy + ry * static_cast<float>(std::sin(t)), c));
            order.insert(order.end(), {0, 1 + i, 1 + (i + 1) % n});
        }
        SDL_SetRenderDrawBlendMode(s.renderer.get(), s.ShapeBlendMode());
        SDL_RenderGeometry(s.renderer.get(), nullptr, v.data(), static_cast<int>(v.size()), order.data(),
                           static_cast<int>(order.size()));
    } else {
        std::vector<SDL_Point> p;
        p.reserve(static_cast<std::size_t>(n) + 1);
        for (int i = 0; i <= n; ++i) {
            const double t = 2.0 * std::numbers::pi * i / n;
            p.push_back(SDL_Point{x + static_cast<int>(std::lround(radiusX * std::cos(t))),
                                  y + static_cast<int>(std::lround(radiusY * std::sin(t)))});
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
    SDL_Texture* texture = frame != nullptr ? s.TextureFor(*frame, trans) : nullptr;
    if (texture == nullptr || srcW <= 0 || srcH <= 0 || x1 == x2 || y1 == y2) {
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
    s.PrepareTexture(texture);
    if (flip == SDL_FLIP_NONE) {
        SDL_RenderCopyF(s.renderer.get(), texture, &src, &dst);
    } else {
        SDL_RenderCopyExF(s.renderer.get(), texture, &src, &dst, 0.0, nullptr, static_cast<SDL_RendererFlip>(flip));
    }
}

void SdlKit::State::CopyRotated(const SdlFrame& frame, bool trans, int x, int y, double pivotX, double pivotY,
                                double scale, double angle, bool flip) {
    SDL_Texture* texture = TextureFor(frame, trans);
    if (texture == nullptr || scale == 0.0 || !std::isfinite(scale) || !std::isfinite(angle)) {
        return;
    }
    if (scale < 0.0) { // a negative scale turns the picture half round
        scale = -scale;
        angle += std::numbers::pi;
    }
    // Flipped, the picture is mirrored about its vertical middle; the pivot is taken on the
    // picture as drawn, so the mirrored pivot stays at (x, y).
    if (flip) {
        pivotX = frame.source.w - pivotX;
    }
    const SDL_FPoint centre{static_cast<float>(pivotX * scale), static_cast<float>(pivotY * scale)};
    const SDL_FRect dst{static_cast<float>(x - pivotX * scale), static_cast<float>(y - pivotY * scale),
                        static_cast<float>(frame.source.w * scale), static_cast<float>(frame.source.h * scale)};
    PrepareTexture(texture);
    SDL_RenderCopyExF(renderer.get(), texture, &frame.source, &dst, Degrees(angle), &centre,
                      flip ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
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
    SDL_Texture* texture = frame != nullptr ? s.TextureFor(*frame, trans) : nullptr;
    if (texture == nullptr) {
        return;
    }
    const SDL_Surface* sheet = s.sheets[static_cast<std::size_t>(frame->sheet)]->pixels.get();
    const float u1 = static_cast<float>(frame->source.x) / static_cast<float>(sheet->w);
    const float v1 = static_cast<float>(frame->source.y) / static_cast<float>(sheet->h);
    const float u2 = static_cast<float>(frame->source.x + frame->source.w) / static_cast<float>(sheet->w);
    const float v2 = static_cast<float>(frame->source.y + frame->source.h) / static_cast<float>(sheet->h);
    // Geometry takes brightness and alpha from the vertices (SDL ignores the texture's colour
    // and alpha modulation here); the blend mode still comes from the texture.
    const SDL_Color c{s.brightR, s.brightG, s.brightB, s.SourceAlpha()};
    SDL_SetTextureBlendMode(texture, s.blendMode == BlendAdd ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND);
    const SDL_Vertex v[4] = {
        {SDL_FPoint{static_cast<float>(x1), static_cast<float>(y1)}, c, SDL_FPoint{u1, v1}},
        {SDL_FPoint{static_cast<float>(x2), static_cast<float>(y2)}, c, SDL_FPoint{u2, v1}},
        {SDL_FPoint{static_cast<float>(x3), static_cast<float>(y3)}, c, SDL_FPoint{u2, v2}},
        {SDL_FPoint{static_cast<float>(x4), static_cast<float>(y4)}, c, SDL_FPoint{u1, v2}},
    };
    const int order[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(s.renderer.get(), texture, v, 4, order, 6);
}

} // namespace Platform
