// What ties replays to the running game: the header of this session, the recorded settings put
// in place of the player's, and the best run kept as best.replay.
#pragma once

#include "framework/automation/Replay.h"
#include "framework/settings/IniFile.h"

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

// Where best.replay goes for `app`: beside its settings file.
std::string BestReplayPath(const Application& app);
// Called when a run has set a new high score: writes the session so far as best.replay with the
// settings file's crash-safe save (a killed write leaves the previous file whole) and traces a
// "bestReplay" event. Nothing is written during a replay or without a session record. True
// when the file was written.
bool KeepBestRun(const Application& app, IniFile::FileOps& ops = IniFile::FileOps::Default());

} // namespace Framework
