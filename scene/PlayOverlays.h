// The overlays the play scene draws over the pond: the title card at a level's start, the result
// tally after a clear, the failure panel after a time-up, the new-record badge and the fish card
// (a portrait with its points). They are drawing steps: they change nothing but the tally's
// reveal progress.
#pragma once

#include <cstdint>

namespace Scene {

class GamePlay;

enum FishCardLayout : std::int32_t {
    FishCardTitle = 0, // name above, points below, in the bitmap font, centred
    FishCardTally = 1, // points (and multiplier) to the right, in the kit's font
};

// `fish` frame 8 x type + (imageFrame mod 8) centred at (x, y) with `scale`, then its texts in
// `layout`; `combo` is the chain counter a tally row shows as "x(combo + 1)" when not 0. Draws
// nothing for a type outside 0..7 or a scale of 0 or less. Uses the caller's blend mode.
void DrawFishCard(std::int32_t x, std::int32_t y, std::int32_t type, FishCardLayout layout, std::int32_t imageFrame,
                  std::int32_t combo, double scale);
// The level number, its title line and the level's cast over two dark bands.
void DrawTitleCard(const GamePlay& play);
// The landed fish in columns of four, the score, the time bonus and the total, revealed row by
// row (advances play.tallyProgress), with their sounds: the first row in the 32nd drawn frame of
// the tally, each later one 31 drawn frames after the one before (a row starts counting in the
// frame in which the one before it shows); then the cleared message and, on a record, the badge.
void DrawResultTally(GamePlay& play);
// Score 0 and the carried total, the badge on a record, and the time-up message dropping in and
// then tilting once the panel takes input.
void DrawFailurePanel(const GamePlay& play);
// "NEW RECORD!" pulsing under the panel; `frame` is the scene's frame.
void DrawNewRecordBadge(std::int32_t frame);

} // namespace Scene
