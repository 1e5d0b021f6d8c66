// The renderer that draws nothing and the option that starts play directly, as the built program
// runs them: a run on the null renderer tells the same story, event for event, as the drawn run
// with the same seed and input; it refuses screenshots; --level skips the menus or is refused.
#include "GameProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace E2E {
namespace {

class NullRendererTest : public GameProcessTest {
protected:
    // Runs the game with `args` and a fresh settings file of `settings`; the trace's lines.
    std::vector<std::string> Play(std::vector<std::string> args, const std::string& settings = "",
                                  const std::string& seed = "20240601", int expectedExit = 0) {
        WriteFile(Dir() / "G.ini", settings);
        args.insert(args.end(), {"--seed", seed, "--trace", "t.jsonl", "--settings", "G.ini"});
        const GameRun run = Run(args);
        EXPECT_EQ(run.exitCode, expectedExit) << run.err;
        return Lines(ReadFile(Dir() / "t.jsonl"));
    }
};

// A whole run, from loading to the exit: NORMAL's first level played by the autoplayer, its tally,
// the next level's title card left with Escape for the stage select. Once drawn, once on the
// null renderer.
TEST_F(NullRendererTest, AWholeRunTracesTheSameEventsAsTheDrawnRun) {
    WriteFile(Dir() / "input.txt", "# Escape on the next level's title card\n1250 0x1000\n1251 0\n");
    const std::vector<std::string> args = {"--level", "0:0", "--autoplay", "--input", "input.txt", "--frames", "1300"};

    std::vector<std::string> drawnArgs = args;
    drawnArgs.push_back("--headless");
    const auto drawn = Play(drawnArgs, "", "7"); // with this seed the level is cleared in frame 918
    std::vector<std::string> nullArgs = args;
    nullArgs.insert(nullArgs.end(), {"--renderer", "null"});
    const auto undrawn = Play(nullArgs, "", "7");

    ASSERT_EQ(SceneNames(drawn), (std::vector<std::string>{"LoadResource", "GamePlay", "GamePlay", "StageSelect"}))
        << "the run went through the level, its tally and the next title card";
    EXPECT_EQ(EventsOf(drawn, "catch").size(), 4u) << "the level's four fish";
    ASSERT_EQ(undrawn.size(), drawn.size());
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        EXPECT_EQ(undrawn[i], drawn[i]) << "event " << i;
    }
}

// --autoplay-loop goes from the ending roll back through the title and the stage select to the
// grade it played, and plays it again.
TEST_F(NullRendererTest, TheAutoplayLoopPlaysTheGradeAgainAfterTheRoll) {
    const auto trace =
        Play({"--renderer", "null", "--level", "1:2", "--autoplay-loop", "--frames", "12000"}, "[Game]\nManiac=1\n");
    const std::vector<std::string> scenes = SceneNames(trace);
    ASSERT_GE(scenes.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(scenes.begin(), scenes.begin() + 6),
              (std::vector<std::string>{"LoadResource", "GamePlay", "Credit", "Title", "StageSelect", "GamePlay"}));
    const auto levels = EventsOf(trace, Traced::LevelEvent);
    ASSERT_GE(levels.size(), 2u) << "a level of the second round ended";
    for (const std::string& line : levels) {
        EXPECT_EQ(Field(line, Traced::Level::Grade), "1") << line;
    }
    EXPECT_EQ(Field(levels[1], Traced::Level::Level), "0") << "the second round starts at the grade's first level";
}

TEST_F(NullRendererTest, ScreenshotsAreRefusedBeforeAnythingStarts) {
    const GameRun run = Run({"--renderer", "null", "--screenshot", "5:shot.png", "--trace", "t.jsonl"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("--screenshot cannot be used with --renderer null"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(Dir() / "shot.png"));
    EXPECT_FALSE(std::filesystem::exists(Dir() / "t.jsonl")) << "nothing started";
}

// Play starts right after loading at the grade and level asked for; the grade's last level
// leads to the ending roll. The grade need not be unlocked.
TEST_F(NullRendererTest, LevelStartsPlayAtItsGradeAndLevelAfterLoading) {
    const auto trace = Play({"--renderer", "null", "--level", "3:2", "--autoplay", "--frames", "6000"});
    ASSERT_GE(SceneNames(trace).size(), 2u);
    EXPECT_EQ(SceneNames(trace)[0], "LoadResource");
    EXPECT_EQ(SceneNames(trace)[1], "GamePlay");
    EXPECT_EQ(IntField(EventsOf(trace, "scene")[1], Traced::FrameField), 37) << "right after the 37 loading frames";
    const auto levels = EventsOf(trace, Traced::LevelEvent);
    ASSERT_EQ(levels.size(), 1u);
    EXPECT_EQ(Field(levels[0], Traced::Level::Grade), "3");
    EXPECT_EQ(Field(levels[0], Traced::Level::Level), "2");
    EXPECT_EQ(SceneNames(trace).back(), "Credit");
}

TEST_F(NullRendererTest, LevelOutOfRangeIsRefusedWithExitCode2) {
    for (const char* level : {"4:0", "0:3", "1", "x:y"}) {
        SCOPED_TRACE(level);
        const GameRun run = Run({"--renderer", "null", "--level", level, "--frames", "10"});
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.err.find("--level"), std::string::npos) << run.err;
    }
}

} // namespace
} // namespace E2E
