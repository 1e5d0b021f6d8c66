// The words of the trace (--trace FILE, JSON lines) that other programs read: the leaderboard's
// verifier judges a re-played run by its level and exit events, and the test suites and scripts
// read the same. The game writes them and its readers match them through these names, so that
// each is spelled once. The spellings are the trace's format (docs/reference.md, "Trace"): a
// change breaks every reader and every recorded trace.
#pragma once

#include <string_view>

namespace Framework::Trace {

// The two fields every event starts with: the frameCount of the pass it happened in, and its
// name.
inline constexpr std::string_view FrameField = "frame";
inline constexpr std::string_view EventField = "event";

// A level ends.
inline constexpr std::string_view LevelEvent = "level";
namespace Level {
inline constexpr std::string_view Grade = "grade";           // 0..3
inline constexpr std::string_view Level = "level";           // 0..2 within the grade; 2 ends a run
inline constexpr std::string_view Result = "result";         // Cleared or TimeUp
inline constexpr std::string_view LevelScore = "levelScore"; // 0 for a level that timed up
inline constexpr std::string_view TimeBonus = "timeBonus";
inline constexpr std::string_view Total = "total"; // the run's total so far
// The values of Result.
inline constexpr std::string_view Cleared = "cleared";
inline constexpr std::string_view TimeUp = "timeup";
} // namespace Level

// The program ends; the last event of a trace.
inline constexpr std::string_view ExitEvent = "exit";
namespace Exit {
inline constexpr std::string_view Code = "code"; // the exit code (ExitCode) as main returns it
} // namespace Exit

} // namespace Framework::Trace
