#include "game/FishObj.h"

#include "framework/Application.h"
#include "game/EffectPool.h"
#include "game/FishManager.h"
#include "game/FishTypeTable.h"
#include "game/FishingRod.h"
#include "game/PlayField.h"
#include "platform/Kit.h"
#include "platform/PortableMath.h"
#include "resource/Catalogue.h"
#include "resource/DrawRoutines.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Game {

namespace {

constexpr std::int32_t SplashSlots = 2;
constexpr std::int32_t FishFrames = 64; // 8 x 8 frames of the `fish` sheet
constexpr std::int32_t LoudSplash = 100;
constexpr std::int32_t QuietSplash = 10;
constexpr std::int32_t SplashSpeed = 256; // |vy| above this at a crossing makes a splash effect

const Resource::ImageFrame& FishFrame(std::int32_t index) {
    static const Resource::ImageFrame none{};
    return index >= 0 && index < FishFrames ? Resource::fish[index] : none;
}

// Starts `sound` (when the fish's sounds are on), then sets the volume of its next play: the
// volume chosen at one splash applies to the following splash of the same kind.
void Splash(const Resource::SoundEntry& sound, bool soundOn, std::int32_t nextVolume) {
    if (soundOn) {
        Resource::PlaySe(sound);
    }
    if (sound.handle >= 0) {
        Platform::GetKit().SetNextPlayVolume(nextVolume, sound.handle);
    }
}

} // namespace

FishObj::FishObj() : effects(std::make_unique<EffectPool>(SplashSlots)) {}

FishObj::~FishObj() = default;

std::int32_t FishObj::Init() {
    Platform::Kit& kit = Platform::GetKit();
    x = ToFixed(kit.GetRandom(224) + 16);
    y = ToFixed(kit.GetRandom(256) + 66);
    heading = static_cast<double>(kit.GetRandom(628) / 100);
    turnRate = (kit.GetRandom(10) - 5) / 1000.0 + 0.015;
    vx = 0;
    vy = 0;
    maxRadialSpeed = 512;
    maxSwimSpeed = 512;
    jumpSpeed = 1280;
    maxFallSpeed = 768;
    hitWidth = 28;
    hitHeight = 60;
    scale = 2.0;
    hook = nullptr;
    age = 0;
    points = 0;
    depthKey = 0;
    type = 1;
    active = true;
    inWater = true;
    return 0;
}

std::int32_t FishObj::WaterPointX(double at) const {
    return Trunc(WholePixels(x) * Platform::Cos(at));
}

std::int32_t FishObj::WaterPointY(double at) const {
    return PondCentreY + Trunc(0.25 * WholePixels(x) * Platform::Sin(at));
}

std::optional<PixelBox> FishObj::HookableBox(double at) const {
    const std::int32_t yp = WholePixels(y);
    const std::int32_t above = hitHeight / 2 - yp;
    if (above <= 0 || hitWidth <= 0) {
        return std::nullopt;
    }
    return PixelBox{WaterPointX(at) - hitWidth / 2, WaterPointY(at) + yp - hitHeight / 2, hitWidth,
                    std::min(above, hitHeight)};
}

std::int32_t FishObj::Update() {
    if (hook == nullptr) {
        Platform::Kit& kit = Platform::GetKit();

        // Radial motion: a random walk in the water, free flight in the air.
        if (inWater) {
            vx += kit.GetRandom(64) - 32;
            vx = std::clamp(vx, -maxRadialSpeed / 2, maxRadialSpeed / 2);
        } else {
            vx = std::clamp(vx, -maxRadialSpeed, maxRadialSpeed);
        }
        x += vx;
        if (x < MinRadius) {
            x = MinRadius;
            vx = 0;
        }
        if (x > MaxRadius) {
            x = MaxRadius;
            vx = 0;
        }
        if (vx < -2) {
            vx += 2;
        } else if (vx > 2) {
            vx -= 2;
        } else {
            vx = 0;
        }

        // Vertical motion: a pull toward the water line in the water, gravity in the air.
        if (inWater) {
            vy += y > 0 ? -16 : 16;
            vy = std::clamp(vy, -maxSwimSpeed, maxSwimSpeed);
            // The leap draw is made only while rising.
            if (vy < 0 && kit.GetRandom(100) == 0) {
                vy = -jumpSpeed;
            }
        } else {
            vy += 32;
            if (vy >= maxFallSpeed) {
                vy = maxFallSpeed;
            }
        }
        y += vy;

        // Crossing the water line, half the hit height above it.
        const std::int32_t yp = WholePixels(y);
        const std::int32_t threshold = -hitHeight / 2;
        const bool soundOn = manager != nullptr && manager->soundOn;
        if (inWater && yp < threshold) {
            vx *= 2;
            inWater = false;
            const bool fast = vy < -SplashSpeed;
            Splash(Resource::mizu07_wav, soundOn, fast ? LoudSplash : QuietSplash);
            if (fast) {
                effects->Spawn(ScreenX(WaterPointX()), ScreenY(WaterPointY()), EffectSplashOut);
            }
        } else if (!inWater && yp > threshold) {
            vx /= 2;
            inWater = true;
            const bool fast = vy > SplashSpeed;
            Splash(Resource::water01_a_wav, soundOn, fast ? LoudSplash : QuietSplash);
            if (fast) {
                effects->Spawn(ScreenX(WaterPointX()), ScreenY(WaterPointY()), EffectSplashIn);
            }
        }

        // Turning: fastest just under the water line, 1/50 of the rate 48 px or more from it.
        if (inWater) {
            const std::int32_t d = std::min(std::abs(yp - hitHeight / 2) + 1, 49);
            heading += turnRate * (50 - d) / 50;
        } else {
            heading += turnRate * 0.25;
        }
        depthKey = Trunc(Platform::Sin(heading) * WholePixels(x));
    }

    effects->UpdateAll();
    ++age;
    return 0;
}

std::int32_t FishObj::Draw() {
    if (!active || hook != nullptr) {
        return 0;
    }
    Platform::Kit& kit = Platform::GetKit();
    const Framework::Application& app = Framework::Application::Instance();
    kit.SetDrawBright(255, 255, 255);
    kit.SetDrawBlendMode(Platform::BlendNone, 0);

    frame = 8 * type + 1 + (inWater ? (age / 8) % 2 : (age / 4) % 2);
    const std::int32_t px = ScreenX(WaterPointX());
    const std::int32_t py = ScreenY(WaterPointY());
    const std::int32_t yp = WholePixels(y);
    // Visible height above the water line in screen pixels: from the centre, half the scaled
    // frame (32) minus the depth, at most the whole scaled frame (64).
    const std::int32_t scaled = Trunc(FrameSize * scale);
    const std::int32_t v = std::min(scaled / 2 - yp, scaled);

    if (!inWater) {
        kit.DrawRotatedImage(px, py + yp, scale, 0.0, FishFrame(frame).handle, true, false);
    } else if (v > 0) {
        // The upper part of the fish, cut at the water line, then its ripple ring.
        Resource::DrawImagePart(px, py + yp, FrameSize, Trunc(v / scale), Trunc(scale), FishFrame(frame));
        const std::int32_t ring = (3 * type + app.frameCount / 4) % 8;
        kit.DrawRotatedImage(px, py, 2.0, 0.0, Resource::splash01[(ring + 8) % 8].handle, true, false);
    }

    DrawMarker();

    if (app.debugInfo) {
        const Platform::Color red = kit.GetColor(255, 0, 0);
        kit.SetDrawBlendMode(Platform::BlendNone, 0);
        kit.DrawBox(px - 32, py + yp - 32, px + 32, py + yp - 32 + v,
                    inWater ? kit.GetColor(0, 255, 255) : kit.GetColor(255, 255, 255), false);
        kit.DrawCircle(px, py, 3, red, false);
        kit.DrawCircle(px, py + yp, 3, red, true);
    }

    effects->DrawAll();
    return 0;
}

void FishObj::DrawShadow() {
    if (!active || inWater || hook != nullptr) {
        return;
    }
    Platform::Kit& kit = Platform::GetKit();
    kit.SetDrawBright(255, 255, 255);
    kit.SetDrawBlendMode(Platform::BlendAlpha, 128);
    kit.DrawOval(ScreenX(WaterPointX()), ScreenY(WaterPointY()) - 4, Trunc(FrameSize * scale * 0.25),
                 Trunc(FrameSize * scale * 0.125), kit.GetColor(0, 0, 0), true);
}

void FishObj::DrawHooked() {
    if (!active || hook == nullptr) {
        return;
    }
    Platform::Kit& kit = Platform::GetKit();
    kit.SetDrawBright(255, 255, 255);
    kit.SetDrawBlendMode(Platform::BlendNone, 0);

    // The fish hangs with its top at the hook's centre.
    const std::int32_t qx = ScreenX(WholePixels(hook->x));
    const std::int32_t qy = ScreenY(WholePixels(hook->y));
    frame = 8 * type + 3 + (age / 8) % 2;
    kit.DrawRotatedImage(qx, qy + 32, scale, 0.0, FishFrame(frame).handle, true, false);

    DrawMarker();

    if (type < 0 || type >= FishTypeCount) {
        return;
    }
    const FishType& row = FishTypeTable[type];
    Resource::DrawFontText(qx, qy + 64, 5, 0, 1.0, "%s", row.shortName);
    if (manager != nullptr && manager->chainActive && type == manager->targetType) {
        Resource::DrawFontText(qx + 20, qy + 74, 5, 0, 1.0, "+%3d x%d", row.points, manager->NextChainMultiplier());
    } else {
        Resource::DrawFontText(qx + 20, qy + 74, 5, 0, 1.0, "+%3d", row.points);
    }
}

void FishObj::DrawMarker() {
    if (manager == nullptr || type != manager->targetType || (age / 32) % 2 == 0) {
        return;
    }
    // Frame 0 is the plain target mark; frames 1..7 read "x2" .. "x8".
    const std::int32_t m = manager->chainActive ? manager->NextChainMultiplier() - 1 : 0;
    std::int32_t mx = 0;
    std::int32_t my = 0;
    if (hook != nullptr) {
        mx = ScreenX(WholePixels(hook->x)) + 16;
        my = ScreenY(WholePixels(hook->y)) - 12;
    } else {
        // Also shown while the fish is under water.
        mx = ScreenX(WaterPointX()) + 16;
        my = ScreenY(WaterPointY()) + WholePixels(y) - 40;
    }
    Platform::GetKit().DrawRotatedImage(mx, my, 1.0, 0.0, Resource::help[m].handle, true, false);
}

} // namespace Game
