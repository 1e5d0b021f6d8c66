// One level's fish: their motion and draw order, the hook test, and the scoring of catches with
// the combo chain. Everything is allocated at construction; nothing per frame.
#pragma once

#include "game/FishObj.h"
#include "game/FishTypeTable.h"

#include <cstdint>
#include <memory>

namespace Game {

class FishingRod;

// One landed fish. An entry is free while `catcher` is none.
struct CatchRecord {
    FishingRod* catcher = nullptr; // the rod that landed it
    std::int32_t type = 0;
    std::int32_t combo = 0; // chain counter applied: the catch scored (combo + 1) x points
};

class FishManager {
public:
    static constexpr std::int32_t MaxCombo = 7; // x8 at most

    // `capacity` fish slots (negative counts as 0), all constructed, inactive, their `manager`
    // set to this container; counts, chain and catch log zeroed; drawOrder 0..n-1.
    explicit FishManager(std::int32_t capacity);
    FishManager(const FishManager&) = delete;
    FishManager& operator=(const FishManager&) = delete;
    ~FishManager();

    // Starts a fish of `type` (0..7) in the first inactive slot: Init, type, points from
    // FishTypeTable, remaining and remainingByType + 1. Its index, or -1 when none is free or
    // the type is out of range.
    std::int32_t AddFish(std::int32_t type);

    // Moves every active fish (array order), then sorts drawOrder by ascending depthKey.
    void Update();
    // Shadows of every active fish, then the fish, both in drawOrder.
    void Draw();
    // Is a hookable fish (its part above the water line) in the box with top-left (x, y) and size
    // w x h, in whole play-field pixels? Returns found and sets `index` (-1 when none): while a
    // chain runs, the first fish of the target type in drawOrder; otherwise the last overlapping
    // fish in drawOrder (the nearest). An empty box finds nothing.
    bool HitTest(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::int32_t& index) const;

    // Lands the first active fish hanging on `rod`: takes it out of the pond, advances or resets
    // the chain, picks the next target when its type is gone, logs the catch and returns its
    // points ((counter + 1) x points). 0 and no change without a rod or a fish on it.
    std::int32_t Land(FishingRod* rod);
    // The cheapest type of which two fish still swim; failing that the cheapest type left;
    // type 0 when no fish is active. Ties go to the first fish in array order.
    std::int32_t PickTarget() const;
    // The multiplier the next catch of the target type scores while the chain runs, 2..8: the
    // counter one step on, capped as Land caps it. What the hooked fish's popup and the target
    // marker show.
    std::int32_t NextChainMultiplier() const;
    // Time bonus of a level: trunc(levelScore x 0.001 x whole seconds left). No bonus for a
    // negative time.
    static std::int32_t ComputeTimeBonus(std::int32_t levelScore, std::int32_t timeLeftFrames);

    bool soundOn = true;    // splash sounds are played; the scene clears it at the level's end
    std::int32_t combo = 0; // chain counter 0..7
    bool chainActive = false;
    std::int32_t targetType = 0;
    std::unique_ptr<CatchRecord[]> catchLog; // `capacity` entries, landing order
    std::int32_t remaining = 0;              // fish not yet landed
    std::int32_t remainingByType[FishTypeCount] = {};
    std::int32_t capacity = 0;
    std::unique_ptr<FishObj[]> fish;           // `capacity` fish
    std::unique_ptr<std::int32_t[]> drawOrder; // fish indices, far fish first
};

} // namespace Game
