// The stage select: the four difficulty grades and a back row in a vertical menu marked by a
// spinning star. Locked grades are hidden or refused; a chosen grade closes a curtain and
// starts the play scene at the grade's first level.
#pragma once

#include "framework/SceneBase.h"
#include "scene/DrivenScreen.h"

#include <cstdint>

namespace Scene {

class StageSelect : public Framework::SceneBase, public DrivenScreen {
public:
    // Asks for the menu music (it runs on from the title).
    StageSelect();

    // Returns this, a new GamePlay(0, grade) or Title, or nullptr when that cannot be created.
    Framework::SceneBase* Update() override;
    // Also eases `barY` towards the highlighted row, so the marker moves once per drawn frame.
    void Draw() override;
    const char* SceneName() const override { return "StageSelect"; }
    // The cursor moved to `grade`, then chosen.
    std::int32_t TapTowards(std::int32_t grade) const override;

    static constexpr std::int32_t RowCount = 5;
    static constexpr std::int32_t RowManiac = 2;
    static constexpr std::int32_t RowSaint = 3;
    static constexpr std::int32_t RowBack = 4;
    // Top of each row's text below H / 2 - 160, in pixels (multiples of 16, the marker's step).
    static constexpr std::int32_t rowOffsets[RowCount] = {32, 64, 96, 128, 256};

    // The label row `row` shows now, given the unlock flags ("" for the hidden saint row).
    static const char* RowLabel(std::int32_t row, bool maniacUnlocked, bool saintUnlocked);
    // Whether button 1 on `row` is refused with the given unlock flags.
    static bool RowLocked(std::int32_t row, bool maniacUnlocked, bool saintUnlocked);

    std::int32_t cursor = 0; // highlighted row, 0..4
    std::int32_t barY = 0;   // vertical offset of the star marker in pixels, eased towards the row
};

} // namespace Scene
