#include "game/Player.h"

#include "framework/Application.h"
#include "framework/InputControl.h"
#include "game/EffectPool.h"
#include "game/FishManager.h"
#include "game/FishingRod.h"
#include "game/PlayField.h"
#include "platform/Kit.h"
#include "resource/Catalogue.h"

#include <algorithm>

namespace Game {

namespace {

// Rod tip relative to the feet, in units of `scale`: 16 right and 48 up.
constexpr double TipRight = 16.0;
constexpr double TipUp = 48.0;

// The bridge: five 128-pixel planks over 640 pixels centred on the screen, 92 pixels above the
// screen's middle. A glint runs along each plank during 8 of every 40 animation steps.
constexpr std::int32_t BridgeTiles = 5;
constexpr std::int32_t BridgeSpan = 640;
constexpr std::int32_t BridgeAboveCentre = 92;
constexpr std::int32_t BridgeCycle = 40;
constexpr std::int32_t BridgeStill = 32;
constexpr std::int32_t BridgeTilePhase = 16;

std::int32_t StateOf(int record) {
    return Framework::Button(record).state;
}

bool Down(int record) {
    return Framework::Button(record).down;
}

} // namespace

Player::Player() {
    scale = 2.0;
    x = ToFixed(StartX);
    y = ToFixed(StartY);
    effects = std::make_unique<EffectPool>(EffectSlots);
    rod = std::make_unique<FishingRod>(WholePixels(lineLength), TipX(), TipY());
}

Player::~Player() = default;

std::int32_t Player::Init() {
    scale = 2.0;
    x = ToFixed(StartX);
    y = ToFixed(StartY);
    lineLength = FirstLineLength;
    facingLeft = false;
    moved = false;
    levelScore = 0;
    timeBonus = 0;
    reelSpeed = MinReelSpeed;
    power = 0;
    chargeFrames = 0;
    return 0;
}

std::int32_t Player::TipX() const {
    return WholePixels(x) - Trunc(scale * -TipRight);
}

std::int32_t Player::TipY() const {
    return WholePixels(y) - Trunc(scale * TipUp);
}

std::int32_t Player::HookScreenX() const {
    return ScreenX(WholePixels(rod->x));
}

std::int32_t Player::HookScreenY() const {
    return ScreenY(WholePixels(rod->y));
}

void Player::SpawnAtHook(std::int32_t kind) {
    // A full pool drops the effect; nothing else depends on it.
    effects->Spawn(HookScreenX(), HookScreenY(), kind);
}

std::int32_t Player::Update() {
    const Framework::Application& app = Framework::Application::Instance();
    const bool cheat = app.debugCheat && Down(Framework::Button4);
    Walk();
    FollowTip();
    if (enabled) {
        ReelOrLand(cheat, app.frameCount);
    }
    rod->Update(); // one physics step; the rod publishes the new hook centre
    // The hook test comes before the strike, so a strike in the very update in which a fish
    // first touches the hook succeeds.
    if (fishes != nullptr) {
        const std::int32_t index = TestHook(cheat);
        Strike(index);
    }
    // Charging comes after the strike, so the power held up to the release is the one that counts.
    if (enabled) {
        Charge();
    }
    rod->power = power;
    effects->UpdateAll();
    return 0;
}

void Player::Walk() {
    // Left before Right; the clamp holds also while disabled. Both keep the fraction of x.
    const std::int32_t before = x;
    moved = false;
    if (enabled) {
        if (Down(Framework::ButtonLeft)) {
            x -= ToFixed(WalkStep);
            facingLeft = true;
        } else if (Down(Framework::ButtonRight)) {
            x += ToFixed(WalkStep);
            facingLeft = false;
        }
    }
    if (WholePixels(x) < -WalkLimit) {
        x = WithWholePixels(x, -WalkLimit);
    } else if (WholePixels(x) > WalkLimit) {
        x = WithWholePixels(x, WalkLimit);
    }
    moved = x != before;
}

void Player::FollowTip() {
    rod->tipBody->SetTransform(b2Vec2(PixelsToMetres(TipX()), PixelsToMetres(TipY())), 0.0f);
}

void Player::ReelOrLand(bool cheat, std::int32_t frameCount) {
    if (rod->hooked) {
        reelSpeed = std::max(reelSpeed, MinReelSpeed);
        lineLength -= reelSpeed * (FixedOne / 2);
        if (cheat) {
            lineLength -= CheatReel;
        }
        if (frameCount % ReelRingPeriod == 0) {
            SpawnAtHook(EffectReel);
        }
    } else if (Down(Framework::ButtonUp)) {
        lineLength -= ToFixed(LineStep);
    } else if (Down(Framework::ButtonDown)) {
        lineLength += ToFixed(LineStep);
    }
    rod->SetLineLength(lineLength);
    if (rod->hooked && rod->reeledIn) {
        const std::int32_t points = fishes != nullptr ? fishes->Land(rod.get()) : 0;
        rod->hooked = false;
        levelScore += points;
        SpawnAtHook(EffectStar);
        Resource::PlaySe(Resource::coin03_wav);
    }
}

std::int32_t Player::TestHook(bool cheat) {
    const std::int32_t d = cheat ? CheatReach : 0;
    std::int32_t index = -1;
    const bool found =
        fishes->HitTest(WholePixels(rod->x) - rod->hitWidth / 2 - d, WholePixels(rod->y) - rod->hitHeight / 2 - d,
                        rod->hitWidth + 2 * d, rod->hitHeight + 2 * d, index);
    if (found) {
        rod->touchFrames += 1;
        const bool newTouch = index != rod->fishIndex;
        rod->fishIndex = index;
        if (newTouch && index >= 0 && !rod->hooked) {
            SpawnAtHook(EffectTouch);
        }
    } else {
        rod->touchFrames = 0;
        rod->fishIndex = -1;
    }
    return index;
}

void Player::Strike(std::int32_t index) {
    if (!enabled || rod->hooked || StateOf(Framework::Button1) != Framework::ButtonReleased) {
        return;
    }
    Resource::PlaySe(Resource::swing32_wav);
    SpawnAtHook(EffectStrike);
    if (rod->touchFrames != 0) {
        Resource::PlaySe(Resource::voice016_a_wav);
        reelSpeed = power + 2;
        if (index >= 0 && index < fishes->capacity) {
            fishes->fish[index].hook = rod.get();
            fishes->fish[index].inWater = false;
        }
        rod->hooked = true;
        rod->Kick(2);
    } else {
        // A strike into empty water jerks the hook hard.
        rod->Kick(10);
    }
}

void Player::Charge() {
    if (Down(Framework::Button1)) {
        chargeFrames += 1;
        rod->charging = true;
    } else {
        chargeFrames = 0;
        power = 0;
        rod->charging = false;
    }
    if (chargeFrames > 10 * power + 10) {
        power = std::min(power + 1, MaxPower);
        chargeFrames = 0;
    }
}

std::int32_t Player::Draw() {
    Platform::Kit& kit = Platform::GetKit();
    const Framework::Application& app = Framework::Application::Instance();
    const std::int32_t W = app.screenWidth;
    const std::int32_t H = app.screenHeight;
    const std::int32_t clock = std::max(app.frameCount, 0);

    frame = (clock / 8) % 4 + (moved ? 4 : 0) + (facingLeft ? 8 : 0);
    const std::int32_t h0 = Resource::player[0].height;
    kit.DrawRotatedImage(ScreenX(WholePixels(x)), ScreenY(WholePixels(y)) - Trunc(h0 * scale * 0.5), scale, 0.0,
                         Resource::player[frame].handle, true, false);

    const std::int32_t bw = Resource::bridge[0].width;
    for (std::int32_t k = 0; k < BridgeTiles; ++k) {
        const std::int32_t e = std::max((clock / 4 + BridgeTilePhase * k) % BridgeCycle - BridgeStill, 0);
        kit.DrawRotatedImage(k * bw + bw / 2 + W / 2 - BridgeSpan / 2, H / 2 - BridgeAboveCentre, 1.0, 0.0,
                             Resource::bridge[e].handle, true, false);
    }

    rod->Draw();
    effects->DrawAll();
    return 0;
}

} // namespace Game
