// The angler on the bridge. Turns the buttons into walking, letting the line out and hauling it
// in, charging a strike (button 1 held) and striking (button 1 released). A strike while the
// hook box touches a fish hooks it; the line then reels in by itself and the fish is landed and
// scored once the line is fully in.
//
// Position: `x`, `y` are the angler's feet in play-field pixels (24.8); the rod tip is 32 pixels
// right of and 96 pixels above them at scale 2, whichever way the angler faces.
#pragma once

#include "game/MovingObject.h"

#include <cstdint>
#include <memory>

namespace Game {

class EffectPool;
class FishingRod;
class FishManager;

class Player : public MovingObject {
public:
    static constexpr std::int32_t StartX = -208;           // px
    static constexpr std::int32_t StartY = 100;            // px
    static constexpr std::int32_t WalkLimit = 208;         // whole pixels of x stay within +-208
    static constexpr std::int32_t WalkStep = 3;            // px per update
    static constexpr std::int32_t FirstLineLength = 51200; // 200 px in 24.8
    static constexpr std::int32_t LineStep = 4;            // px per update, letting out or hauling in
    static constexpr std::int32_t MinReelSpeed = 2;        // half pixels per update
    static constexpr std::int32_t MaxPower = 7;
    static constexpr std::int32_t CheatReach = 128;    // px added on every side of the hook box
    static constexpr std::int32_t CheatReel = 1280;    // 5 px in 24.8, extra reeling per update
    static constexpr std::int32_t ReelRingPeriod = 16; // frames between two "fish on" rings
    static constexpr std::int32_t EffectSlots = 8;

    // At (-208, 100) facing right, enabled, with a 200-pixel line; creates the effect pool and
    // then the rod, its tip at (-176, 4).
    Player();
    // Destroys the rod (and its physics world), then the effects.
    ~Player() override;

    // Position, scale, line, facing, scores (not carriedScore), power and charge back to their
    // constructor values. Leaves enabled, fishes, the rod and the effects alone. 0.
    std::int32_t Init() override;
    // One update: walk and clamp, place the rod tip, change or reel the line, land a catch, step
    // the world, test the hook box, strike, charge, run the effects. 0.
    std::int32_t Update() override;
    // The angler, the bridge over its lower part, the rod with line and hook, the effects. 0.
    std::int32_t Draw() override;

    // Rod tip in play-field pixels for the current position.
    std::int32_t TipX() const;
    std::int32_t TipY() const;
    // Screen pixel of the hook's centre (where the player's effects are spawned).
    std::int32_t HookScreenX() const;
    std::int32_t HookScreenY() const;

    std::int32_t levelScore = 0;               // points landed in this level
    std::int32_t carriedScore = 0;             // the run's total after its previous levels
    std::int32_t timeBonus = 0;                // set by the play scene at the level's end
    std::int32_t lineLength = FirstLineLength; // requested line, 24.8 px; the rod clamps it
    bool moved = false;                        // x changed in this update
    bool enabled = true;                       // obeys the buttons, strikes and lands
    std::int32_t power = 0;                    // strike power 0..7
    std::int32_t chargeFrames = 0;             // updates held since the last power step
    std::int32_t reelSpeed = MinReelSpeed;     // reeling with a fish on, half pixels per update
    FishManager* fishes = nullptr;             // the level's fish, owned by the play scene
    std::unique_ptr<EffectPool> effects;       // 8 slots
    std::unique_ptr<FishingRod> rod;           // destroyed before the effects

private:
    // The steps of Update, in their order.
    // Walks on Left or Right (while enabled) and keeps x within the walk limit; sets `moved`.
    void Walk();
    // Puts the rod tip where the angler holds it.
    void FollowTip();
    // Reels a hooked fish in (`cheat`: faster) or lets the line out or hauls it in; lands the
    // fish once it is reeled in. `frameCount` times the "fish on" rings.
    void ReelOrLand(bool cheat, std::int32_t frameCount);
    // Tests the hook box against the fish (`cheat`: a wider box) and keeps the touch count;
    // returns the fish touched, or -1.
    std::int32_t TestHook(bool cheat);
    // On button 1's release: hooks the fish `index` when one touches, else jerks the hook.
    void Strike(std::int32_t index);
    // Builds up the strike power while button 1 is held.
    void Charge();
    // Effects are spawned at the hook's screen point.
    void SpawnAtHook(std::int32_t kind);
};

} // namespace Game
