// A fixed set of effect slots owned by whatever spawns them (2 for a fish, 8 for the angler).
// Spawning takes a free slot and never allocates.
#pragma once

#include "game/EffectObj.h"

#include <cstdint>
#include <memory>

namespace Game {

class EffectPool {
public:
    // `count` slots (negative counts as 0), all constructed and inactive.
    explicit EffectPool(std::int32_t count);
    EffectPool(const EffectPool&) = delete;
    EffectPool& operator=(const EffectPool&) = delete;
    ~EffectPool();

    // Starts an effect of `kind` at (x, y) whole screen pixels in the first inactive slot:
    // 0, or -1 when every slot is busy (the effect is not shown).
    std::int32_t Spawn(std::int32_t x, std::int32_t y, std::int32_t kind);
    // Update of every active effect, in pool order.
    void UpdateAll();
    // Draw of every active effect, in pool order.
    void DrawAll();
    // Number of active effects.
    std::int32_t ActiveCount() const;

    std::int32_t count = 0;
    std::unique_ptr<EffectObj[]> effects; // `count` slots
};

} // namespace Game
