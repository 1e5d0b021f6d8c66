// What ties replays to the running game: the header of this session, the recorded settings put
// in place of the player's, and the best run kept as best.replay.
#pragma once

#include "platform/Files.h"
#include "replay/Replay.h"

#include <cstdint>
#include <string>

namespace Framework {

class Application;

// The settings of `app` that a replay carries, as they stand now.
ReplaySettings CurrentReplaySettings(const Application& app);
// Puts the recorded `settings` into the fields of `app` that they bind.
void ApplyReplaySettings(const ReplaySettings& settings, Application& app);

// The header of a session of `app` seeded with `seed`: the game's version, the --level option
// and the settings as they stand now.
ReplayHeader CaptureReplayHeader(const Application& app, std::uint64_t seed);

// A run begins: its first level is about to be made (by the stage select, or by the loading
// screen for --level) in the pass whose frameCount is now. The best run's record starts afresh
// here, with what the game needs to go on identically from this point: the frame clock, the
// generator's state, the buttons in force and the settings as they stand (the high score
// included). Nothing without a session record.
void BeginRun(Application& app, std::int32_t grade, std::int32_t level);
// In a run's replay (options.runStart), the pass that makes the run's first level: puts back the
// frame clock, the generator's state and the buttons the run began with.
void StartReplayedRun(Application& app);

// Where best.replay goes for `app`: beside its settings file.
std::string BestReplayPath(const Application& app);
// Called when a run has set a new high score `total`: writes the run's replay so far, closed with
// that total, as best.replay with the crash-safe save (Platform::SaveFile: a killed write leaves
// the previous file whole) and traces a "bestReplay" event. Nothing is written during a replay, or
// without a run under way. True when the file was written.
bool KeepBestRun(const Application& app, std::int32_t total, Platform::FileOps& ops = Platform::FileOps::Default());

} // namespace Framework
