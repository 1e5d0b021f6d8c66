/*
 * Keeps a level's fish in a fixed array whose indices stay put; only drawOrder is sorted. Update
 * moves the fish and rebuilds that order, which Draw and HitTest then follow. Land takes a hooked
 * fish out, keeps the per-type counts in step with the active flags, and carries the combo chain
 * from one catch to the next, with PickTarget choosing a new target when a type runs out.
 */
#include "game/FishManager.h"

#include "framework/Trace.h"
#include "game/FishTypeTable.h"
#include "game/PlayField.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace Game {

namespace {

constexpr std::int32_t NoPoints = 10000000; // above every type's points

} // namespace

FishManager::FishManager(std::int32_t size)
    : capacity(std::max(size, 0)), fish(std::make_unique<FishObj[]>(static_cast<std::size_t>(capacity))),
      drawOrder(std::make_unique<std::int32_t[]>(static_cast<std::size_t>(capacity))) {
    catchLog = std::make_unique<CatchRecord[]>(static_cast<std::size_t>(capacity));
    for (std::int32_t i = 0; i < capacity; ++i) {
        // Set once for the life of the slot: FishObj::Init leaves it alone, and the fish reads
        // soundOn, the target and the chain through it.
        fish[i].manager = this;
        drawOrder[i] = i;
    }
}

FishManager::~FishManager() = default;

std::int32_t FishManager::AddFish(std::int32_t fishType) {
    if (fishType < 0 || fishType >= FishTypeCount) {
        return -1;
    }
    for (std::int32_t i = 0; i < capacity; ++i) {
        FishObj& f = fish[i];
        if (!f.active) {
            // Init resets type to 1 and points to 0, so both are assigned after it.
            f.Init();
            f.type = fishType;
            f.points = FishTypeTable[fishType].points;
            ++remaining;
            ++remainingByType[fishType];
            return i;
        }
    }
    return -1;
}

void FishManager::Update() {
    for (std::int32_t i = 0; i < capacity; ++i) {
        if (fish[i].active) {
            fish[i].Update();
        }
    }
    // At most 16 entries: an insertion sort is stable, allocates nothing and is cheap.
    for (std::int32_t i = 0; i < capacity; ++i) {
        // Starting from array order each time makes equal depth keys fall back to it, not to the
        // last frame's order.
        drawOrder[i] = i;
    }
    for (std::int32_t i = 1; i < capacity; ++i) {
        const std::int32_t index = drawOrder[i];
        const std::int32_t key = fish[index].depthKey;
        std::int32_t j = i;
        // The strict comparison leaves equal keys in place: depth keys 5, -3, 5 give the order 1,
        // 0, 2.
        while (j > 0 && fish[drawOrder[j - 1]].depthKey > key) {
            drawOrder[j] = drawOrder[j - 1];
            --j;
        }
        drawOrder[j] = index;
    }
}

void FishManager::Draw() {
    for (std::int32_t k = 0; k < capacity; ++k) {
        FishObj& f = fish[drawOrder[k]];
        if (f.active) {
            f.DrawShadow();
        }
    }
    // A second pass, so that no shadow is painted over a fish drawn earlier.
    for (std::int32_t k = 0; k < capacity; ++k) {
        FishObj& f = fish[drawOrder[k]];
        if (f.active) {
            f.Draw();
        }
    }
}

bool FishManager::HitTest(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::int32_t& index) const {
    bool found = false;
    index = -1;
    if (w <= 0 || h <= 0) {
        return false;
    }
    for (std::int32_t k = 0; k < capacity; ++k) {
        const std::int32_t i = drawOrder[k];
        const FishObj& f = fish[i];
        if (!f.active) {
            continue;
        }
        const std::optional<PixelBox> box = f.HookableBox(f.heading);
        if (!box) {
            continue;
        }
        // Boxes that merely touch do not overlap: a fish box with left 10 and width 28 is hit from
        // x = 37 but not from x = 38.
        if (box->left + box->width > x && box->left < x + w && box->top + box->height > y && box->top < y + h) {
            found = true;
            index = i;
            // If a chain runs but no target fish overlaps, the loop goes on to the end and the
            // last overlapping fish of another type is returned.
            if (chainActive && f.type == targetType) {
                return true;
            }
        }
    }
    return found;
}

std::int32_t FishManager::Land(FishingRod* rod) {
    if (rod == nullptr) {
        return 0;
    }
    FishObj* caught = nullptr;
    for (std::int32_t i = 0; i < capacity; ++i) {
        if (fish[i].active && fish[i].hook == rod) {
            caught = &fish[i];
            break;
        }
    }
    if (caught == nullptr) {
        return 0;
    }

    caught->hook = nullptr;
    caught->active = false;
    // The counts go down before the chain is worked out, because the test for fish left of this
    // type and PickTarget both read them without the landed fish.
    --remaining;
    const std::int32_t fishType = caught->type;
    const bool typeInRange = fishType >= 0 && fishType < FishTypeCount;
    if (typeInRange) {
        --remainingByType[fishType];
    }

    // The catch that starts a chain scores x1, as m stays 0. With combo at 0, the next two of the
    // same type raise it to 1 and 2 and score x2 and x3; another type drops it to 0.
    std::int32_t m = 0;
    if (chainActive) {
        combo = targetType == fishType ? combo + 1 : 0;
        combo = std::min(combo, MaxCombo);
        m = combo;
    }
    const std::int32_t gained = CatchPoints(caught->points, m);

    if (typeInRange && remainingByType[fishType] > 0) {
        chainActive = true;
        targetType = fishType;
    } else {
        chainActive = false;
        targetType = PickTarget();
        // With at least two of the new target left, combo survives the break: from a combo of 2,
        // the next catch scores x1, and if that starts a chain, a second of its type scores x4.
        if (remainingByType[targetType] <= 1) {
            combo = 0;
        }
    }

    // Takes the first free entry; with the log full the catch still scores but is not recorded.
    for (std::int32_t i = 0; i < capacity; ++i) {
        if (catchLog[i].catcher == nullptr) {
            catchLog[i] = CatchRecord{rod, fishType, m};
            break;
        }
    }

    Framework::TraceEvent("catch").Int("type", fishType).Int("combo", m).Int("points", gained);
    return gained;
}

std::int32_t FishManager::NextChainMultiplier() const {
    // A combo of 0 gives 2, and a combo of 7 is capped and gives 8.
    return std::clamp(combo + 1, 0, MaxCombo) + 1;
}

// One pass tracks the cheapest fish overall and the cheapest with a partner. A pair wins even when
// dearer, since a lone fish cannot continue a chain. The result is a valid index into
// remainingByType, which Land relies on.
std::int32_t FishManager::PickTarget() const {
    std::int32_t lowest = NoPoints;
    std::int32_t lowestType = -1;
    std::int32_t lowestPair = NoPoints;
    std::int32_t lowestPairType = -1;
    for (std::int32_t i = 0; i < capacity; ++i) {
        const FishObj& f = fish[i];
        if (!f.active) {
            continue;
        }
        if (f.points < lowest) {
            lowest = f.points;
            lowestType = f.type;
        }
        const bool pairLeft = f.type >= 0 && f.type < FishTypeCount && remainingByType[f.type] >= 2;
        if (pairLeft && f.points < lowestPair) {
            lowestPair = f.points;
            lowestPairType = f.type;
        }
    }
    if (lowestPairType >= 0) {
        return lowestPairType;
    }
    if (lowestType >= 0 && lowestType < FishTypeCount) {
        return lowestType;
    }
    return 0;
}

std::int32_t FishManager::ComputeTimeBonus(std::int32_t levelScore, std::int32_t timeLeftFrames) {
    // Integer division drops the part second: 1859 frames count as 30 seconds, so a level score of
    // 5000 earns 150.
    const std::int32_t seconds = std::max(timeLeftFrames, 0) / 60;
    return Trunc(levelScore * 0.001 * seconds);
}

} // namespace Game
