// One level of play: the title card, a three-minute clock while the angler fishes, the level's
// end when every fish is landed or the clock runs out, the result, and the hand-over to the next
// level of the grade or, after its third level, to the ending roll. Escape leaves for the stage
// select at any time. A run's record (the high score and the unlocked grades) is written once,
// when its third level ends: Escape on that level's results keeps it, and Escape before then
// writes nothing.
//
// The scene owns the level's fish and the angler (with rod, line and effects). Its `fade` is
// the phase counter; `closing` is unused.
#pragma once

#include "framework/InputControl.h"
#include "framework/SceneBase.h"
#include "game/FishManager.h"
#include "game/Player.h"
#include "scene/DrivenScreen.h"
#include "scene/LevelTable.h"

#include <array>
#include <cstdint>
#include <memory>

namespace Scene {

enum PlayState : std::int32_t {
    PlayIntro = 0,   // title card; fish frozen, angler disabled
    PlayRunning = 1, // the clock runs, the angler fishes
    PlayCleared = 2, // every fish landed; the result tally counts up
    PlayTimeUp = 3,  // the clock ran out with fish left; the failure panel
    PlayLeaving = 4, // black bars close; then the next scene
};

class GamePlay : public Framework::SceneBase, public DrivenScreen {
public:
    static constexpr std::int32_t LevelFrames = 10800; // 3 minutes at 60 updates a second
    static constexpr std::int32_t AlarmFrames = 1800;  // the warning 30 seconds before the end
    static constexpr std::int32_t PhaseStart = 256;    // phase counter at the start of a phase
    static constexpr std::int32_t SkyOpaque = 65536;   // sky layer opacity 256 in 8.8 fixed point
    // A tally row comes into view when its progress reaches TallyShown; progress rises by
    // TallyStep a drawn frame.
    static constexpr std::int32_t TallyShown = 256;
    static constexpr std::int32_t TallyStep = 8;

    // level 0..2 within the grade, grade 0..3 (both clamped). Stops the music, fills the pond
    // with two fish of every type the level has, creates the (disabled) angler.
    GamePlay(std::int32_t level, std::int32_t grade);
    // Releases the sky and tally arrays, then the angler, then the fish.
    ~GamePlay() override;

    // Returns this, the next level's GamePlay, a Credit after the grade's last level, or a
    // StageSelect on Escape (nullptr when a successor cannot be made).
    Framework::SceneBase* Update() override;
    // Sky, backdrop, pond, fish, angler, hooked fish, the phase's overlay, head-up texts, bars.
    // Also fades the sky layers (once per drawn frame).
    void Draw() override;
    const char* SceneName() const override { return "GamePlay"; }
    const GamePlay* Play() const override { return this; }

    // The run's total so far: timeBonus + carriedScore + levelScore of the angler.
    std::int32_t RunTotal() const;
    // This level's row of the level table.
    const LevelRow& Row() const;
    // After a clear: the result has come to rest and its total row has been in view for more
    // than `drawnFrames` drawn frames.
    bool TotalShownFor(std::int32_t drawnFrames) const;
    // After a time-up: the failure panel has been taking input for more than `updates` updates.
    bool PanelOpenFor(std::int32_t updates) const;

    std::int32_t grade = 0;
    std::int32_t level = 0;
    bool lastLevel = false;              // the grade's third level: the run ends after it
    bool newHighScore = false;           // set at the last level's end when the run's total beats highScore
    bool newLevels = false;              // set at the last level's end when the run unlocked a grade
    std::int32_t timeLeft = LevelFrames; // frames
    bool alarmGiven = false;
    std::int32_t clearedCount = 0; // levels of this run in which every fish was landed
    PlayState state = PlayIntro;

    std::unique_ptr<Game::FishManager> fishes;
    std::unique_ptr<Game::Player> player;
    // Reveal progress of the tally rows: one per fish slot, then the total row.
    std::unique_ptr<std::int32_t[]> tallyProgress;
    // Opacity of the four sky layers (day, late afternoon, sunset, night), 8.8 fixed point.
    std::array<std::int32_t, 4> skyAlpha{};

private:
    // The steps of Update for each phase, after the fish and the angler have moved (the closing
    // bars need only their counter).
    void UpdateIntro(const Framework::ButtonState& button1);
    void UpdateRunning();
    void UpdateCleared(const Framework::ButtonState& button1);
    void UpdateTimeUp(const Framework::ButtonState& button1);
    // The level's end: music off, angler off, result phase, time bonus, trace; after the grade's
    // last level also the run's record (SaveRunRecord).
    void EndLevel();
    // Writes the finished run's unlocks and high score and sets newLevels and newHighScore.
    // `cleared`: the last level was cleared (it counts towards the unlocks).
    void SaveRunRecord(bool cleared);
    // The next scene after the closing bars: the next level, or the ending roll after the
    // grade's last level (its record already written by EndLevel).
    Framework::SceneBase* HandOver();
    void DrawSky();
    void DrawHeadUp();
    void DrawBars();
};

} // namespace Scene
