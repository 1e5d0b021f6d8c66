// The four difficulty grades and the twelve levels: which fish swim in each level and the title
// line its card shows. A grade differs from another only by its fish; the clock and the scoring
// are the same everywhere.
#pragma once

#include "game/FishTypeTable.h"

#include <cstdint>

namespace Scene {

constexpr std::int32_t GradeCount = 4;
constexpr std::int32_t LevelsPerGrade = 3;
constexpr std::int32_t LevelCount = GradeCount * LevelsPerGrade;

// Grade indices as the stage select passes them.
enum Grade : std::int32_t { GradeNormal = 0, GradeHard = 1, GradeManiac = 2, GradeSaint = 3 };

constexpr const char* GradeNames[GradeCount] = {"NORMAL", "HARD", "MANIAC", "SAINT MANIAC"};

// One level: a presence flag per fish type (1 = two fish of that type swim) and the title line
// under the level number on its card. Title lines are UTF-8; the card lays them out by their
// length in Shift-JIS (at most 16 bytes, see ShiftJisLength), 8 pixels per byte.
struct LevelRow {
    std::uint8_t present[Game::FishTypeCount];
    const char* title;
};

// Indexed by grade x 3 + level.
constexpr LevelRow LevelTable[LevelCount] = {
    // NORMAL
    {{0, 1, 1, 0, 0, 0, 0, 0}, "はじめての橋の上"},
    {{1, 1, 1, 0, 0, 0, 0, 0}, "小さなトゲに注意"},
    {{0, 1, 1, 0, 1, 0, 0, 0}, "苔むした池の主"},
    // HARD
    {{0, 1, 1, 1, 0, 0, 0, 0}, "月夜のサギ色"},
    {{1, 1, 1, 1, 0, 0, 0, 0}, "ゆれる水面の影"},
    {{0, 1, 1, 1, 0, 1, 0, 0}, "赤い鎧の来訪者"},
    // MANIAC
    {{0, 1, 1, 0, 1, 1, 0, 0}, "夕焼けの大物たち"},
    {{0, 1, 1, 0, 0, 1, 1, 0}, "影と鎧のワルツ"},
    {{0, 1, 1, 0, 1, 0, 1, 1}, "黄金の姫が来る"},
    // SAINT MANIAC
    {{1, 1, 1, 1, 1, 0, 0, 1}, "ALL STARS 集合"},
    {{1, 1, 1, 1, 1, 1, 0, 1}, "池のぬし総出演"},
    {{1, 1, 1, 1, 1, 1, 1, 1}, "最後の一本勝負"},
};

// The row of a grade and level, both clamped to their ranges.
const LevelRow& LevelRowFor(std::int32_t grade, std::int32_t level);
// Number of fish types present in a row.
std::int32_t PresentTypeCount(const LevelRow& row);

// Length in bytes of UTF-8 `text` once encoded in Shift-JIS: one byte for ASCII and for the
// half-width katakana (U+FF61..U+FF9F), two for every other character (the full-width ones).
// A malformed byte counts as one. nullptr counts 0.
std::int32_t ShiftJisLength(const char* text);

} // namespace Scene
