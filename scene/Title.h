// The title screen: animated backdrop, the logo fading in, the high score and a sliding
// three-item menu (start, settings, quit). Left alone for 1800 updates it hands over to the
// opening logo, which comes back here: the two form the attract loop.
#pragma once

#include "framework/SceneBase.h"
#include "scene/DrivenScreen.h"

#include <cstdint>

namespace Scene {

class Title : public Framework::SceneBase, public DrivenScreen {
public:
    // Starts the menu music (it runs on when it is already playing).
    Title();

    // Returns this, a new StageSelect / Config / Logo, or nullptr to end the program.
    Framework::SceneBase* Update() override;
    void Draw() override;
    const char* SceneName() const override { return "Title"; }
    // START (after moving the cursor left to it) once the menu takes input.
    std::int32_t TapTowards(std::int32_t grade) const override;

    // Menu items, left to right.
    static constexpr std::int32_t ItemStart = 0;
    static constexpr std::int32_t ItemSettings = 1;
    static constexpr std::int32_t ItemQuit = 2;
    // Updates without an accepted input before the logo takes over.
    static constexpr std::int32_t IdleLimit = 1800;

    std::int32_t cursor = 0; // highlighted item, 0..2
    std::int32_t slide = 0;  // horizontal offset of the menu strip in pixels: +-256 after a move, eased to 0
    std::int32_t idle = 0;   // updates since the last accepted input (or since the scene began)

private:
    // The scrolling backdrop and the logo fading in.
    void DrawBackdrop(std::int32_t W, std::int32_t H) const;
    // The high score, the menu strip and its arrows (once the intro is over).
    void DrawMenu(std::int32_t W, std::int32_t H) const;
};

} // namespace Scene
