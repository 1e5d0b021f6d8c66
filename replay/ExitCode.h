// The game program's exit codes, as scripts, the test suites and the leaderboard's verifier (which
// re-plays a run with the game and judges it by how it ended) read them. docs/reference.md lists
// them under "Exit codes"; the DocsCheck test holds that table to this enum.
#pragma once

namespace Framework {

enum class ExitCode : int {
    // An orderly end: the loop ended as asked (--frames, the player leaving, a replay's end), and
    // after --help or --version.
    Normal = 0,
    // A picture or sound of the Resource folder could not be loaded; the run ends after that frame.
    LoadFailed = 1,
    // A bad command line, or an automation file (input script, replay, record or trace) that
    // cannot be used. Said before any window opens; nothing starts.
    BadLaunch = 2,
    // The run went on to its end, but its trace, its record or a screenshot could not be written
    // (a screenshot's frame the run never reached included).
    WriteFailed = 3,
    // The window or the drawing could not be started. A parent on a POSIX system reads it as 255.
    StartFailed = -1,
};

// What main returns for `code`, and what the trace's exit event says.
constexpr int ExitValue(ExitCode code) {
    return static_cast<int>(code);
}

} // namespace Framework
