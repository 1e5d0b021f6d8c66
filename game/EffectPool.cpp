/*
 * Hands out effect slots by linear search. Nothing releases a slot explicitly: an effect that ends
 * in Update clears its own active flag, and a later Spawn may take the slot again.
 */
#include "game/EffectPool.h"

#include "game/PlayField.h"

#include <algorithm>

namespace Game {

// The member count is declared before effects, so the clamped value is ready when the array is
// sized.
EffectPool::EffectPool(std::int32_t size)
    : count(std::max(size, 0)), effects(std::make_unique<EffectObj[]>(static_cast<std::size_t>(count))) {}

EffectPool::~EffectPool() = default;

std::int32_t EffectPool::Spawn(std::int32_t x, std::int32_t y, std::int32_t kind) {
    for (std::int32_t i = 0; i < count; ++i) {
        EffectObj& effect = effects[i];
        if (!effect.active) {
            // Init must come first: it zeroes the progress a finished effect left at 256 or more,
            // and it clears active, which is set again below.
            effect.Init();
            effect.x = ToFixed(x);
            effect.y = ToFixed(y);
            effect.kind = kind;
            effect.active = true;
            return 0;
        }
    }
    return -1;
}

void EffectPool::UpdateAll() {
    for (std::int32_t i = 0; i < count; ++i) {
        if (effects[i].active) {
            effects[i].Update();
        }
    }
}

void EffectPool::DrawAll() {
    for (std::int32_t i = 0; i < count; ++i) {
        if (effects[i].active) {
            effects[i].Draw();
        }
    }
}

std::int32_t EffectPool::ActiveCount() const {
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        n += effects[i].active ? 1 : 0;
    }
    return n;
}

} // namespace Game
