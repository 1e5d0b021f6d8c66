// The ending roll after a grade's last level: the cast, the staff credits and a closing block
// scroll up one after the other; once the closing block stops, the run's score, the high score
// and the unlock notice appear. Up / Down change the speed, button 1 goes to the title and
// Escape to the stage select.
#pragma once

#include "framework/SceneBase.h"
#include "scene/DrivenScreen.h"

#include <cstdint>

namespace Scene {

// One line of a credits block. Columns and rows are in steps of 32 pixels from the block's
// left edge and top.
struct CreditLine {
    std::int32_t column;
    std::int32_t row;
    const char* text;
    std::uint32_t colour; // 0xRRGGBB, turned into the kit's colour value when drawn
};

constexpr std::uint32_t CreditHeading = 0xFF0000; // red
constexpr std::uint32_t CreditName = 0xFFFFFF;    // white

constexpr int StaffLineCount = 13;
constexpr int ProduceLineCount = 3;

// The staff block: headings in column 0, names in column 1, empty rows between the groups.
inline constexpr CreditLine staffLines[StaffLineCount] = {
    {0, 0, "Plan", CreditHeading},
    {1, 1, "Wadamoku Team", CreditName},
    {0, 6, "Program", CreditHeading},
    {1, 7, "Wadamoku Team Programmers", CreditName},
    {0, 12, "Graphics", CreditHeading},
    {1, 13, "Wadamoku Team Pixel Artists", CreditName},
    {0, 18, "Thanks", CreditHeading},
    {1, 19, "The Bridge Testers", CreditName},
    {1, 20, "Music: Wadamoku Sound Crew", CreditName},
    {1, 21, "Everyone at the Village Pond", CreditName},
    {0, 26, "Special Thanks", CreditHeading},
    {1, 27, "All Our Playtesters", CreditName},
    {1, 28, "And You, for Playing!", CreditName},
};

// The closing block, which stops in place before the results appear.
inline constexpr CreditLine produceLines[ProduceLineCount] = {
    {0, 0, "Produce", CreditHeading},
    {1, 1, "Wadamoku Team", CreditName},
    {1, 2, "Thank you for playing", CreditName},
};

class Credit : public Framework::SceneBase, public DrivenScreen {
public:
    // finalScore: the run's score; newHighScore: it beat the high score as it stood before the
    // run (the play scene has already stored it); newLevels: the run unlocked a grade.
    // Starts the ending music.
    Credit(std::int32_t finalScore, bool newHighScore, bool newLevels);

    // Changes `speed` and chooses the next scene; never moves the roll.
    Framework::SceneBase* Update() override;
    // Draws the roll, then advances `scroll` and switches blocks (once per drawn frame).
    void Draw() override;
    const char* SceneName() const override { return "Credit"; }
    // Button 1 once the results are shown.
    std::int32_t TapTowards(std::int32_t grade) const override;

    // The points as the cast shows them: "+50", or "＋⑨⑨⑨" for the 999-point type.
    static void FormatPoints(std::int32_t points, char* buffer, int size);
    // True once the closing block has reached its place: every draw from then on shows it
    // still, with the results.
    bool ResultsShown() const;

    static constexpr std::int32_t MaxSpeed = 16;

    std::int32_t scroll = 0;     // pixels the current block has scrolled; 0 at each block's start
    bool castDone = false;       // the cast block has left the screen
    bool creditsDone = false;    // the staff block has left the screen
    std::int32_t speed = 1;      // pixels added to `scroll` per drawn frame, 0..16
    bool newHighScore = false;   // the run set a new high score
    bool newLevels = false;      // the run unlocked at least one grade
    std::int32_t finalScore = 0; // the run's final score
};

} // namespace Scene
