// Replays: a session's button bits together with everything else that decides how it goes, so
// that anyone can play it back and see the same game (--record FILE, --replay FILE, and the best
// run, kept as best.replay beside the settings file). Reading, writing and checking a replay
// needs nothing of the game's loop: this is the replay library (wadamoku_replay), which other
// programs link on its own. What ties a replay to the running game is in SessionReplay.h.
//
// A replay is text, one item per line. It holds either a whole session (--record) or one run
// (best.replay: from the pass its first level was made in to the pass that settled its total):
//
//     wadamoku-replay 2        the format line: always first, with the format's version
//     game 1.0.0               the game's version that recorded it
//     play 1                   the build of play that recorded it (PlayVersion)
//     seed 0x1F2E3D4C5B6A7988  the session's random seed (the clock's when none was given)
//     level none               --level: "none", or GRADE:LEVEL (such a launch stays marked)
//     run 0:0                  a run's replay: its grade and first level; "none" for a session
//     clock 2941               a run's: the frame its first level was made in
//     random 0x5D2C..          a run's: the random generator's state at that moment
//     FullScreen 0             the settings that change what happens, by their settings-file
//     WindowSize 0             names (ReplaySettings), as they stood when the record began; each
//     ...                      exactly once, in any order
//     input                    the end of the header
//     2941 0x10                FRAME BITS lines, as in an --input script; a run's first line is
//     2942 0x0                 at its clock, and frames keep the session's numbers
//     end 8600                 the frames the record covers (none in a record cut short)
//     total 12345              a run's: the total the game settled for it
//
// Blank lines and text after '#' are ignored everywhere after the format line. Format 1, without
// play, run, clock, random and total, is still read (as a session).
#pragma once

#include "replay/InputScript.h"
#include "replay/SettingsTable.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Framework {

// The version of the replay format this game writes; it plays this one and the ones before it
// (from OldestReplayFormat on).
constexpr int ReplayFormatVersion = 2;
constexpr int OldestReplayFormat = 1;
// The build of play: raised whenever a change to the game makes the same seed and input go
// another way (scoring, fish, physics, timing, the maths under them). Replays name it, and the
// leaderboard keeps one table per play version. The golden replay test holds it to the golden
// trace: a changed trace under an unchanged PlayVersion fails there.
constexpr int PlayVersion = 1;
// The first word of a replay.
constexpr std::string_view ReplayMagic = "wadamoku-replay";
// The best run's replay, beside the settings file.
constexpr const char* BestReplayName = "best.replay";

// The settings a replay carries: the rows of SettingRows that change play (a header holds those
// and leaves the others at their defaults), by their settings-file names. The rows left out only
// say how the picture and the sound reach the player (window position, display, Hardware,
// FpsControl, volumes, Log, Info), not what happens.
using ReplaySettings = SettingValues;

struct ReplayHeader {
    int formatVersion = ReplayFormatVersion; // as read; what is written is always the current one
    std::string gameVersion;
    int playVersion = PlayVersion; // 0: not recorded (format 1)
    std::uint64_t seed = 0;
    std::int32_t playGrade = -1; // --level, -1 without
    std::int32_t playLevel = -1;
    std::int32_t runGrade = -1; // a run's replay: its grade and first level; -1 for a session
    std::int32_t runLevel = -1;
    std::int32_t clock = 0;        // a run's: the frameCount of the pass its first level was made in
    std::uint64_t randomState = 0; // a run's: the generator's state at that moment
    ReplaySettings settings;
    bool IsRun() const { return runGrade >= 0; }
    bool operator==(const ReplayHeader&) const = default;
};

// The game's version, as --version prints it.
const char* GameVersion();

// The header lines of a replay, "input" line included.
std::string FormatReplayHeader(const ReplayHeader& header);
// One FRAME BITS line.
std::string FormatReplayEntry(std::int32_t frame, std::int32_t bits);
// The "end" line.
std::string FormatReplayEnd(std::int32_t frames);
// The "total" line.
std::string FormatReplayTotal(std::int32_t total);

// A replay read from a file.
class Replay {
public:
    // Reads the file. False with a one-line message (file, line and what is wrong) when it
    // cannot be read, is of another format version, has a damaged header, lacks a setting, or
    // holds a malformed input line.
    bool Load(const std::string& path, std::string& error);
    // The same from text; `source` names it in messages.
    bool Parse(std::string_view text, const std::string& source, std::string& error);

    const ReplayHeader& Header() const { return header_; }
    const InputScript& Script() const { return script_; }
    // The frames the record covers (the frameCount the game ends at), or -1 when it has no end
    // line.
    std::int32_t EndFrame() const { return endFrame_; }
    // A run's total as the game that recorded it settled it, or -1 when the replay has none.
    std::int32_t ClaimedTotal() const { return total_; }

private:
    ReplayHeader header_;
    InputScript script_;
    std::int32_t endFrame_ = -1;
    std::int32_t total_ = -1;
};

// The record of the run under way, kept in memory for best.replay. It holds the session's header
// (for --record) and, once a run has begun, that run's header and the bits the game reads from
// then on, noted as the input recorder notes them: the first reading of each frame, a line when
// they change. A new run starts the record afresh, so it never holds more than the run under way
// and the menus after it, however long the session goes.
class SessionRecord {
public:
    explicit SessionRecord(ReplayHeader sessionHeader) : header_(std::move(sessionHeader)) {}
    const ReplayHeader& Header() const { return header_; }

    // A run begins in the pass `runHeader.clock`, with `bits` in force in it.
    void BeginRun(ReplayHeader runHeader, std::int32_t bits);
    bool InRun() const { return inRun_; }
    // Notes the bits read in pass `frame` (nothing outside a run).
    void Note(std::int32_t frame, std::int32_t bits);
    // The run's replay up to and including the last frame noted, closed with `total`; "" outside
    // a run.
    std::string RunText(std::int32_t total) const;
    // Input lines held now.
    std::size_t Entries() const { return entries_.size(); }

private:
    ReplayHeader header_;
    ReplayHeader runHeader_;
    bool inRun_ = false;
    std::vector<std::pair<std::int32_t, std::int32_t>> entries_;
    std::int32_t lastFrame_ = 0;
};

} // namespace Framework
