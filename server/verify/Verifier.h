// The heart of the server: a run is ranked at the score the game itself reaches when it re-plays
// the replay, never at the score the client claims.
#pragma once

#include "server/storage/Storage.h"
#include "server/verify/ReplayFacts.h"
#include "server/verify/Sandbox.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Server {

struct VerifierConfig {
    std::string program;  // the game binary that re-plays
    std::string tempRoot; // a folder per job is made in it
    SandboxLimits limits;
};

// Re-plays `replay` with the game in the sandbox and judges it. A replay the game refuses, a
// crash, an endless loop or a memory blow-up is a rejection with a reason; a re-play the server
// could not run at all (a missing program, no temporary folder, or cancelled by `keepGoing`) is
// left Queued.
Verdict VerifyReplay(const std::string& replay, std::optional<int> claimedScore, const VerifierConfig& config,
                     const std::function<bool()>& keepGoing = {});

// The play version that `config.program` plays, asked before the server starts: the program
// records a one-frame session in the sandbox (which also shows that it runs and loads its
// pictures and sounds), and the replay's `play` line answers. nullopt, with one line in `error`,
// when it could not be asked.
std::optional<std::string> VerifierPlayVersion(const VerifierConfig& config, std::string& error);

// Removes the job folders in `tempRoot` left by servers that are gone (killed mid-re-play).
void RemoveStaleJobFolders(const std::string& tempRoot);

// The verdict from the trace of a finished re-play (JSON lines): the run is the one whose third
// level (level 2) ends in the trace, of the replay's run grade, or the last such run for a whole
// session; its score is that level event's total, and a claimed score must equal it.
//
// A verified verdict also names the play (Verdict::identity): a SHA-256 over the play version,
// window size, grade and random start, and each catch (type, combo, points) and level end (grade,
// level, result, level score, time bonus, total) of the run with its frame counted from the
// replay's start. Two replays whose re-plays did the same have the same identity whatever else
// their text says; the pond (Verdict::pond) is the same hash of the first four alone.
Verdict JudgeTrace(const ReplayFacts& facts, std::string_view trace, std::optional<int> claimedScore);

} // namespace Server
