// The config screen: music on/off, sound effects on/off and the screen layout. Edits stay in
// the scene until the player confirms; confirming stores them through the settings writers,
// the other exits drop them.
#pragma once

#include "framework/SceneBase.h"

#include <cstdint>

namespace Scene {

// One screen layout and the two settings values stored for it.
struct ScreenChoice {
    const char* label;
    std::int32_t windowSize; // the WindowSize key
    std::int32_t fullScreen; // the FullScreen key, 0 or 1
};

constexpr int ScreenChoiceCount = 4;
constexpr ScreenChoice ScreenChoiceTable[ScreenChoiceCount] = {
    {"512x384", 0, 0},
    {"640x384", 1, 0},
    {"640x480", 2, 0},
    {"640x480(FULL)", 2, 1},
};

class Config : public Framework::SceneBase {
public:
    // Copies the stored settings into the edited values and asks for the menu music.
    Config();

    // Returns this, a new Title, or nullptr when the title cannot be created.
    Framework::SceneBase* Update() override;
    // Also eases `barY` towards the highlighted row, so the marker moves once per drawn frame.
    void Draw() override;
    const char* SceneName() const override { return "Config"; }

    // The layout shown for the stored WindowSize / FullScreen: sizes 0 and 1 ignore FullScreen,
    // every other size is the 640x480 layout, windowed or full screen.
    static std::int32_t ScreenChoiceFor(std::int32_t windowSize, bool fullScreen);

    static constexpr std::int32_t RowCount = 5;
    static constexpr std::int32_t RowBgm = 0;
    static constexpr std::int32_t RowSe = 1;
    static constexpr std::int32_t RowScreen = 2;
    static constexpr std::int32_t RowConfirm = 3;
    static constexpr std::int32_t RowBack = 4;
    // Top of each row's label below H / 2 - 160, in pixels (multiples of 16, the marker's step).
    static constexpr std::int32_t rowOffsets[RowCount] = {0, 64, 128, 256, 288};

    std::int32_t cursor = 0;       // highlighted row, 0..4
    std::int32_t barY = 0;         // vertical offset of the star marker in pixels
    bool bgm = true;               // edited music switch
    bool se = true;                // edited sound-effect switch
    std::int32_t screenChoice = 0; // edited layout, index into ScreenChoiceTable
};

} // namespace Scene
