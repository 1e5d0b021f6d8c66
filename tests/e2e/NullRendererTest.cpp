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
                                  int expectedExit = 0) {
        WriteText(Dir() / "G.ini", settings);
        args.insert(args.end(), {"--seed", "20240601", "--trace", "t.jsonl", "--settings", "G.ini"});
        const GameRun run = Run(args);
        EXPECT_EQ(run.exitCode, expectedExit) << run.err;
        return Lines(ReadText(Dir() / "t.jsonl"));
    }
};

// The last level of NORMAL played by the autoplayer, its tally, the ending roll sped up and its
// results, then button 1 back to the title: once drawn (small surface, every second frame, to
// keep the sanitised build quick) and once on the null renderer.
TEST_F(NullRendererTest, AWholeRunTracesTheSameEventsAsTheDrawnRun) {
    // The roll starts in frame 3432 here (the small surface changes the autoplayer's course).
    std::string script = "# on the roll: Up for a faster scroll, then button 1 for the title\n";
    for (int f = 3500; f < 3530; f += 2) {
        script += std::to_string(f) + " 0x8\n" + std::to_string(f + 1) + " 0\n";
    }
    script += "4300 0x10\n4301 0\n";
    WriteText(Dir() / "input.txt", script);
    const std::string settings = "[Window]\nWindowSize=0\n[Draw]\nHalfDraw=1\n";
    const std::vector<std::string> args = {"--level", "0:2", "--autoplay", "--input", "input.txt", "--frames", "4400"};

    std::vector<std::string> drawnArgs = args;
    drawnArgs.push_back("--headless");
    const auto drawn = Play(drawnArgs, settings);
    std::vector<std::string> nullArgs = args;
    nullArgs.insert(nullArgs.end(), {"--renderer", "null"});
    const auto undrawn = Play(nullArgs, settings);

    ASSERT_EQ(SceneNames(drawn), (std::vector<std::string>{"LoadResource", "GamePlay", "Credit", "Title"}))
        << "the run went through the level, the roll and back to the title";
    EXPECT_EQ(EventsOf(drawn, "catch").size(), 6u) << "the level's six fish";
    ASSERT_EQ(undrawn.size(), drawn.size());
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        EXPECT_EQ(undrawn[i], drawn[i]) << "event " << i;
    }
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
    EXPECT_EQ(IntField(EventsOf(trace, "scene")[1], "frame"), 37) << "right after the 37 loading frames";
    const auto levels = EventsOf(trace, "level");
    ASSERT_EQ(levels.size(), 1u);
    EXPECT_EQ(Field(levels[0], "grade"), "3");
    EXPECT_EQ(Field(levels[0], "level"), "2");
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
