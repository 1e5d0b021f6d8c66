// The golden replay: a committed input script and seed, played with the autoplayer through the
// first level of NORMAL, must give the committed trace event for event. Any change in the game's
// behaviour (scoring, fish motion, timing, sounds, scene flow) shows here as the first event
// that differs.
//
// The trace is also the play version's witness: tests/golden/normal-level.play holds the
// PlayVersion it was recorded under, and a trace that changes while PlayVersion stays the same
// fails (replays of the old play would be ranked as if they were of the new). When a change of
// behaviour is meant, raise PlayVersion (replay/Replay.h), then update the trace
// deliberately and commit both with the change that caused them:
//   WADAMOKU_UPDATE_GOLDEN=1 ./build/test/tests/wadamoku_e2e --gtest_filter='GoldenReplay*'
// (the test then writes tests/golden/normal-level.trace and .play in the source tree and passes;
// it refuses while PlayVersion is unchanged); review the trace's diff before committing it.
#include "GameProcess.h"

#include "replay/Replay.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace E2E {
namespace {

const std::filesystem::path GoldenDir = WADAMOKU_GOLDEN_DIR;
constexpr const char* Seed = "20240601";
// The first level ends (in frame 2559) and its result is taken; the run stops as the second
// level begins (frame 2996).
constexpr int Frames = 3000;
constexpr const char* Settings = "[Window]\nWindowSize=0\n[Draw]\nHalfDraw=1\n";

bool UpdateRequested() {
    const char* value = std::getenv("WADAMOKU_UPDATE_GOLDEN");
    return value != nullptr && std::string(value) == "1";
}

// "" when equal; otherwise which event differs first, with both lines.
std::string FirstDifference(const std::vector<std::string>& expected, const std::vector<std::string>& actual) {
    for (std::size_t i = 0; i < expected.size() || i < actual.size(); ++i) {
        const std::string want = i < expected.size() ? expected[i] : "(no more events)";
        const std::string got = i < actual.size() ? actual[i] : "(no more events)";
        if (want != got) {
            return "first differing event is #" + std::to_string(i + 1) + " (line " + std::to_string(i + 1) +
                   " of the golden trace)\n  expected: " + want + "\n  actual:   " + got;
        }
    }
    return {};
}

class GoldenReplayTest : public GameProcessTest {};

TEST_F(GoldenReplayTest, TheFirstNormalLevelReplaysEventForEvent) {
    const std::filesystem::path script = GoldenDir / "normal-level.input";
    const std::filesystem::path golden = GoldenDir / "normal-level.trace";
    ASSERT_TRUE(std::filesystem::exists(script)) << script;
    WriteFile(Dir() / "G.ini", Settings);
    // The null renderer: the trace is the same as a drawn run's (NullRendererTest), in a fraction of the time.
    const GameRun run = Run({"--renderer", "null", "--seed", Seed, "--input", script.string(), "--autoplay", "--trace",
                             "t.jsonl", "--settings", "G.ini", "--frames", std::to_string(Frames)});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string actualText = ReadFile(Dir() / "t.jsonl");
    const std::vector<std::string> actual = Lines(actualText);
    ASSERT_FALSE(EventsOf(actual, Traced::LevelEvent).empty()) << "the replay reaches the level's end";

    const std::filesystem::path playFile = GoldenDir / "normal-level.play";
    const int recordedPlay = std::filesystem::exists(playFile) ? std::stoi(ReadFile(playFile)) : 0;
    const std::string difference =
        std::filesystem::exists(golden) ? FirstDifference(Lines(ReadFile(golden)), actual) : "no golden trace";
    if (UpdateRequested()) {
        ASSERT_TRUE(difference.empty() || recordedPlay != Framework::PlayVersion)
            << "play changed under PlayVersion " << Framework::PlayVersion << ": raise it first (replay/Replay.h)\n"
            << difference;
        WriteFile(golden, actualText);
        WriteFile(playFile, std::to_string(Framework::PlayVersion) + "\n");
        GTEST_SKIP() << "wrote " << golden << " (" << actual.size() << " events); review its diff";
    }
    ASSERT_TRUE(std::filesystem::exists(golden)) << golden << " is missing; see the comment at the top";
    EXPECT_TRUE(difference.empty()) << difference << "\nIf the change is meant, raise PlayVersion and update "
                                    << "the golden trace (see tests/e2e/GoldenReplayTest.cpp).";
    EXPECT_EQ(recordedPlay, Framework::PlayVersion)
        << "PlayVersion was raised: re-record the golden trace under it (see tests/e2e/GoldenReplayTest.cpp).";
}

} // namespace
} // namespace E2E
