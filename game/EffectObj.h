// A short-lived effect standing still at a screen point: splashes, strike rings, the landing star.
#pragma once

#include "game/MovingObject.h"

#include <cstdint>

namespace Game {

// Effect kinds. 5 is unused; any other value ends on its first update.
enum EffectKind : std::int32_t {
    EffectSplashIn = 0,  // splash03: a fish falls back into the water fast
    EffectSplashOut = 1, // splash02: a fish leaps out of the water fast
    EffectStrike = 2,    // yellow ring: the angler strikes
    EffectTouch = 3,     // white ring: a new fish touches the hook
    EffectReel = 4,      // red ring: a fish is on the line
    EffectStar = 6,      // star: a fish is landed
};

class EffectObj : public MovingObject {
public:
    EffectObj() = default;
    ~EffectObj() override = default;

    // Every member 0, inactive. 0.
    std::int32_t Init() override;
    // Advances `progress` by the kind's step (4 for kinds 0..5, 8 for the star, 256 otherwise);
    // the effect ends (inactive) once it reaches 256. 0.
    std::int32_t Update() override;
    // Draws an active effect at (x >> 8, y >> 8) screen pixels. Sets brightness and blend mode. 0.
    std::int32_t Draw() override;

    // Progress step per update of `kind`.
    static std::int32_t StepOf(std::int32_t kind);

    std::int32_t kind = 0;
    std::int32_t progress = 0; // 0 at the start, the effect ends at 256
};

} // namespace Game
