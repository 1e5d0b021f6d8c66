// Replays: a session's button bits together with everything else that decides how it goes, so
// that anyone can play it back and see the same game (--record FILE, --replay FILE, and the best
// run, kept as best.replay beside the settings file).
//
// A replay is text, one item per line:
//
//     wadamoku-replay 1        the format line: always first, with the format's version
//     game 1.0.0               the game's version that recorded it
//     seed 0x1F2E3D4C5B6A7988  the random generator's seed (the clock's when none was given)
//     level none               --level: "none", or GRADE:LEVEL
//     WindowSize 0             the settings that change what happens, by their settings-file
//     FullScreen 0             names (ReplaySettings); each exactly once, in any order
//     ...
//     input                    the end of the header
//     0 0x0                    FRAME BITS lines, as in an --input script
//     31 0x10
//     end 600                  the frames the session ran (none in a record cut short)
//
// Blank lines and text after '#' are ignored everywhere after the format line.
#pragma once

#include "framework/automation/InputScript.h"
#include "platform/Files.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Framework {

class Application;

// The version of the replay format this game writes and plays.
constexpr int ReplayFormatVersion = 1;
// The first word of a replay.
constexpr std::string_view ReplayMagic = "wadamoku-replay";
// The best run's replay, beside the settings file.
constexpr const char* BestReplayName = "best.replay";

// The settings a replay carries: those the screens and the play read, so that they go the same
// way whatever the player's own settings file says. The settings left out only say how the
// picture and the sound reach the player (window position, display, Hardware, FpsControl,
// volumes, Log, Info), not what happens.
struct ReplaySettings {
    std::int32_t windowSize = 2; // the drawing surface: every layout and fish path
    bool fullScreen = false;     // the config screen's starting screen choice
    bool halfDraw = false;       // the animations counted in drawn frames (the result tally, ...)
    bool bgmOn = true;           // the config screen's rows, and the music started
    bool seOn = true;            // the config screen's rows, and the sound effects started
    bool debugCheat = false;     // button 4 reels faster and widens the hook
    bool maniacUnlocked = false; // the stage select's rows
    bool saintUnlocked = false;
    std::int32_t highScore = 0; // shown on the screens; decides a new record

    static ReplaySettings From(const Application& app);
    void ApplyTo(Application& app) const;
    bool operator==(const ReplaySettings&) const = default;
};

struct ReplayHeader {
    std::string gameVersion;
    std::uint64_t seed = 0;
    std::int32_t playGrade = -1; // --level, -1 without
    std::int32_t playLevel = -1;
    ReplaySettings settings;
    bool operator==(const ReplayHeader&) const = default;
};

// The game's version, as --version prints it.
const char* GameVersion();
// The header of a session of `app` seeded with `seed`: the game's version, the --level option
// and the settings as they stand now.
ReplayHeader CaptureReplayHeader(const Application& app, std::uint64_t seed);

// The header lines of a replay, "input" line included.
std::string FormatReplayHeader(const ReplayHeader& header);
// One FRAME BITS line.
std::string FormatReplayEntry(std::int32_t frame, std::int32_t bits);
// The "end" line.
std::string FormatReplayEnd(std::int32_t frames);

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
    // The frames the recorded session ran, or -1 when the record has no end line.
    std::int32_t EndFrame() const { return endFrame_; }

private:
    ReplayHeader header_;
    InputScript script_;
    std::int32_t endFrame_ = -1;
};

// The session's input so far, kept in memory from the first frame on, for best.replay. Notes
// the bits the game reads as the input recorder does: the first reading of each frame, a line
// when it changes.
class SessionRecord {
public:
    explicit SessionRecord(ReplayHeader header) : header_(std::move(header)) {}
    void Note(std::int32_t frame, std::int32_t bits);
    // The whole replay of the session up to and including the last frame noted.
    std::string Text() const;
    const ReplayHeader& Header() const { return header_; }

private:
    ReplayHeader header_;
    std::vector<std::pair<std::int32_t, std::int32_t>> entries_;
    bool started_ = false;
    std::int32_t lastFrame_ = 0;
};

// Where best.replay goes for `app`: beside its settings file.
std::string BestReplayPath(const Application& app);
// Called when a run has set a new high score: writes the session so far as best.replay with the
// crash-safe save (Platform::SaveFile: a killed write leaves the previous file whole) and traces a
// "bestReplay" event. Nothing is written during a replay or without a session record. True
// when the file was written.
bool KeepBestRun(const Application& app, Platform::FileOps& ops = Platform::FileOps::Default());

} // namespace Framework
