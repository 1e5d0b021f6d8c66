// Small drawing and input steps the screens share: the fade-in from black, the high-score line
// and the wrapping menu cursor.
#pragma once

#include <cstdint>

namespace Scene {

// How many drawn frames a screen takes to come in from black.
constexpr std::int32_t FadeInFrames = 32;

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

} // namespace Scene
