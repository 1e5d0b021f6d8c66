// Small drawing and input steps the screens share: the fade-in from black, the high-score line,
// the menu cursor moved by Up and Down, and the way a menu screen leaves.
#pragma once

#include <cstdint>
#include <functional>

namespace Framework {
class SceneBase;
}

namespace Scene {

// How many drawn frames a screen takes to come in from black.
constexpr std::int32_t FadeInFrames = 32;
// The fade-out level a menu screen's choice sets; each screen lowers it at its own pace.
constexpr std::int32_t FadeOutStart = 256;

// While `frame` < FadeInFrames: a black W x H box over the screen, its alpha falling from 256 by
// 8 a frame. True when it drew. Leaves the blend mode at alpha.
bool DrawFadeIn(std::int32_t W, std::int32_t H, std::int32_t frame);

// "HIGH SCORE: nnnnnn" in the bitmap font (6 pixels a character) with its top-left at (x, y),
// when `highScore` is not 0. Uses the caller's brightness and blend mode.
void DrawHighScoreLine(std::int32_t x, std::int32_t y, std::int32_t highScore);

// A menu cursor moved past either end of `count` rows comes round at the other end.
constexpr std::int32_t WrapCursor(std::int32_t cursor, std::int32_t count) {
    if (cursor < 0) {
        return count - 1;
    }
    return cursor >= count ? 0 : cursor;
}

// The menu cursor's step in an update: Up (or else Down) pressed in it moves `cursor` one row up
// (down) with the cursor sound, on past the rows `skipped` names (none when it is empty), and
// round at either end of `count` rows. Returns the row highlighted from now on (`cursor` brought
// round into 0..count-1 when neither was pressed).
std::int32_t MoveMenuCursor(std::int32_t cursor, std::int32_t count,
                            const std::function<bool(std::int32_t row)>& skipped = nullptr);

// The end of a menu screen's Update (the stage select's, the config screen's). `next` is what the
// update has decided so far (`&screen` to stay). While the screen is closing, its fade-out level
// falls by `fadeStep` an update, and the update that finds it run out (<= 0) hands over to
// makeNext(). Escape (`escape`, the screen's EscapePressed() in this update) goes back to the
// title, also during the fade-out, unless this update already hands over. Returns the successor
// (the caller's to own) or `next`.
Framework::SceneBase* FinishMenuUpdate(Framework::SceneBase& screen, Framework::SceneBase* next, std::int32_t fadeStep,
                                       bool escape, const std::function<Framework::SceneBase*()>& makeNext);

} // namespace Scene
