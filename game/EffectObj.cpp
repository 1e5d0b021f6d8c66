#include "game/EffectObj.h"

#include "game/PlayField.h"
#include "platform/Kit.h"
#include "resource/Catalogue.h"

#include <algorithm>

namespace Game {

namespace {

constexpr std::int32_t EffectEnd = 256;

// Disc colours of the ring kinds 2, 3, 4.
struct Rgb {
    int r, g, b;
};
constexpr Rgb RingColours[3] = {{255, 255, 0}, {255, 255, 255}, {255, 0, 0}};

} // namespace

std::int32_t EffectObj::Init() {
    x = y = vx = vy = 0;
    maxRadialSpeed = jumpSpeed = maxFallSpeed = 0;
    hitWidth = hitHeight = 0;
    active = inWater = facingLeft = false;
    frame = 0;
    kind = 0;
    progress = 0;
    return 0;
}

std::int32_t EffectObj::StepOf(std::int32_t effectKind) {
    if (effectKind >= 0 && effectKind <= 5) {
        return 4;
    }
    if (effectKind == EffectStar) {
        return 8;
    }
    return EffectEnd;
}

std::int32_t EffectObj::Update() {
    if (active) {
        progress += StepOf(kind);
        if (progress >= EffectEnd) {
            active = false;
        }
    }
    return 0;
}

std::int32_t EffectObj::Draw() {
    if (!active) {
        return 0;
    }
    Platform::Kit& kit = Platform::GetKit();
    const std::int32_t sx = WholePixels(x);
    const std::int32_t sy = WholePixels(y);
    const std::int32_t p = progress;
    kit.SetDrawBright(255, 255, 255);
    kit.SetDrawBlendMode(Platform::BlendNone, 0);
    switch (kind) {
    case EffectSplashIn:
    case EffectSplashOut: {
        // Eight frames, eight updates each; the splash sits 4 px below the water point.
        frame = std::min(p / 32, 7);
        const Resource::ImageFrame* sheet = kind == EffectSplashIn ? Resource::splash03 : Resource::splash02;
        kit.DrawRotatedImage(sx, sy + 4, 2.0, 0.0, sheet[frame].handle, true, false);
        break;
    }
    case EffectStrike:
    case EffectTouch:
    case EffectReel: {
        // A disc that grows to a radius of 126 px while it fades out.
        const Rgb c = RingColours[kind - EffectStrike];
        kit.SetDrawBlendMode(Platform::BlendAdd, (EffectEnd - p) / 2);
        kit.DrawCircle(sx, sy, p / 2, kit.GetColor(c.r, c.g, c.b), true);
        break;
    }
    case EffectStar:
        // The kit clamps the parameter to 255, so the star stays at full strength for its first half.
        kit.SetDrawBlendMode(Platform::BlendAdd, 2 * (EffectEnd - p));
        kit.DrawRotatedImage(sx, sy, p * 0.01 + 0.5, p * 0.01, Resource::star[0].handle, false, false);
        break;
    default:
        break;
    }
    return 0;
}

} // namespace Game
