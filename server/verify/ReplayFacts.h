// What the server needs to know of a submitted replay before it re-plays it, read with the
// game's own replay reader. The one place that knows the replay format's fields: the rest of the
// server asks these facts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Server {

// The most frames a submitted replay may run (about 17 minutes at 60 fps: a whole run of the
// slowest grade with room to spare). Longer replays are refused before any re-play.
constexpr int MaxReplayFrames = 60000;

struct ReplayFacts {
    int formatVersion = 0;
    // The build of play that recorded the replay (Framework::PlayVersion; "0" for format 1, which
    // names none), compared with ServerPlayVersion().
    std::string playVersion;
    // The grade of the one run the replay holds from its first level, -1 for a whole session.
    int runGrade = -1;
    bool levelLaunch = false; // recorded with --level: not a run from the menus
    bool cheat = false;
    int windowSize = 2; // the drawing surface, which shapes every fish path
    int endFrame = -1;  // -1: the record has no end line
    // The frame a run's replay starts at (its clock: the game goes there straight after loading);
    // 0 for a session. Frames keep the session's numbers, so a run's length is endFrame - startFrame.
    int startFrame = 0;
    int lastInputFrame = -1;
    std::optional<int> claimedTotal; // the total the recording game settled for the run
    std::string contentHash;         // ContentHash() of the text: equal for the same replay
    // A hash of what the play is made of (the seed, the window, the buttons and the end): equal
    // for copies of one play whatever their other header lines say.
    std::string playKey;
    // The random state play starts from: a run's generator state at its clock ("random 0x.."),
    // or a session's seed ("seed 0x..": its runs' own states are in neither header nor trace).
    std::string randomStart;
};

// Reads `text` with the game's reader. False with the reader's one-line message (naming the
// replay as "replay") when the game would refuse it.
bool ReadReplayFacts(std::string_view text, ReplayFacts& facts, std::string& error);

// The play version of the game this server re-plays with (Framework::PlayVersion of the replay
// library it is built with): runs recorded by another are not ranked.
std::string ServerPlayVersion();

// Why a replay that reads cleanly cannot be ranked whatever its re-play shows (too long, no end
// line, a cheat, a --level launch, format 1 or another play version), or nullopt.
std::optional<std::string> RefusalBeforeReplay(const ReplayFacts& facts);

} // namespace Server
