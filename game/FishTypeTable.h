// The eight fish characters: what each is worth and what it is called. Row t is also row t
// of the `fish` image sheet (frame 0 portrait, 1-2 swimming, 3-4 struggling on the hook).
#pragma once

#include <cstdint>

namespace Game {

struct FishType {
    std::int32_t points;
    const char* shortName;
    const char* longName;
};

constexpr int FishTypeCount = 8;

constexpr FishType FishTypeTable[FishTypeCount] = {
    {50, "Chibi", "Chibitoge"},    {100, "Winter", "Winter Uniform"},      {200, "Summer", "Summer Uniform"},
    {300, "Moonhrn", "Moonheron"}, {400, "Moriyo", "Talvane Moriyo"},      {500, "Gretti", "Grendor"},
    {600, "Ombrix", "Ombrix-san"}, {999, "Mirel", "Her Grace Mirel-chan"},
};

// What landing a fish worth `points` brings at chain counter `combo` (0..7): the chain multiplies
// by combo + 1.
constexpr std::int32_t CatchPoints(std::int32_t points, std::int32_t combo) {
    return (combo + 1) * points;
}

} // namespace Game
