// The screens as a player meets them, on the renderer that draws nothing: what follows what, and
// when.
#include "GameProcess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace E2E {
namespace {

class ScreenFlowTest : public GameProcessTest {
protected:
    // Runs the game with a fresh settings file; the trace's lines.
    std::vector<std::string> Play(const std::string& script, int frames, int expectedExit = 0) {
        std::vector<std::string> args = {"--renderer", "null",       "--seed", "7",        "--trace",
                                         "t.jsonl",    "--settings", "G.ini",  "--frames", std::to_string(frames)};
        if (!script.empty()) {
            WriteFile(Dir() / "input.txt", script);
            args.insert(args.end(), {"--input", "input.txt"});
        }
        const GameRun run = Run(args);
        EXPECT_EQ(run.exitCode, expectedExit) << run.err;
        return Lines(ReadFile(Dir() / "t.jsonl"));
    }

    // The pass in which the n-th scene event (0-based) happened.
    static int SceneFrame(const std::vector<std::string>& trace, std::size_t n) {
        const auto scenes = EventsOf(trace, "scene");
        return n < scenes.size() ? IntField(scenes[n], Traced::FrameField) : -1;
    }
};

// Loading takes 37 passes, the logo hands over in its update with frame 753, and the title goes
// back to the logo after 1800 updates without input.
TEST_F(ScreenFlowTest, WithoutInputTheGameWalksLoadingLogoTitleAndBackToTheLogo) {
    const auto trace = Play("", 2700);
    ASSERT_EQ(SceneNames(trace), (std::vector<std::string>{"LoadResource", "Logo", "Title", "Logo"}));
    const int logo = SceneFrame(trace, 1);
    const int title = SceneFrame(trace, 2);
    EXPECT_EQ(logo, 37);
    // The logo runs its frame 0 in the pass after it was created.
    EXPECT_EQ(title - (logo + 1), 753);
    EXPECT_EQ(SceneFrame(trace, 3) - (title + 1), 1799) << "the 1800th title update returns the logo";
    EXPECT_EQ(Field(trace.back(), Traced::EventField), Traced::ExitEvent);
    EXPECT_EQ(Field(trace.back(), Traced::Exit::Code), "0");
    EXPECT_TRUE(EventsOf(trace, "save").empty());
}

// Bits: 1 Down, 2 Left, 4 Right, 8 Up, 0x10 button 1, 0x1000 Escape.
TEST_F(ScreenFlowTest, ScriptedInputVisitsEveryMenuScreenAndEscapeGoesBackOneScreenPerPress) {
    const std::string script = "# skip the logo\n60 0x10\n61 0\n"
                               "# title: Right to CONFIG, choose\n130 0x4\n131 0\n150 0x10\n151 0\n"
                               "# config: Escape back to the title\n200 0x1000\n201 0\n"
                               "# title: START\n280 0x10\n281 0\n"
                               "# stage select: Escape to the title, START again\n330 0x1000\n331 0\n"
                               "400 0x10\n401 0\n"
                               "# stage select: NORMAL\n450 0x10\n451 0\n"
                               "# play: a tap of Escape, six frames long\n600 0x1000\n606 0\n";
    const auto trace = Play(script, 1000);
    ASSERT_EQ(SceneNames(trace),
              (std::vector<std::string>{"LoadResource", "Logo", "Title", "Config", "Title", "StageSelect", "Title",
                                        "StageSelect", "GamePlay", "StageSelect"}));
    EXPECT_EQ(SceneFrame(trace, 9), 600) << "play leaves for the stage select in the press's first update";
    EXPECT_EQ(trace.back(), "{\"frame\":1000,\"event\":\"exit\",\"code\":0}") << "the stage select stays";
    EXPECT_TRUE(EventsOf(trace, "save").empty()) << "nothing was confirmed";
}

// Escape in play, from a NORMAL level started at once: each press leaves one screen, whether it
// is a tap or held for seconds.
TEST_F(ScreenFlowTest, EscapeInPlayLeavesOneScreenPerPress) {
    struct Case {
        const char* label;
        const char* presses;            // script lines from frame 400 on
        std::vector<std::string> after; // scenes after GamePlay
        std::vector<int> at;            // the frames in which they came
        int exitFrame;
    };
    const Case cases[] = {
        {"a tap stops at the stage select", "400 0x1000\n406 0\n", {"StageSelect"}, {400}, 800},
        {"held for 300 frames still stops there", "400 0x1000\n700 0\n", {"StageSelect"}, {400}, 800},
        {"three taps end the program",
         "400 0x1000\n406 0\n450 0x1000\n456 0\n500 0x1000\n506 0\n",
         {"StageSelect", "Title"},
         {400, 450},
         500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Skip the logo, START on the title, NORMAL on the stage select.
        const std::string script = "60 0x10\n61 0\n150 0x10\n151 0\n250 0x10\n251 0\n" + std::string(c.presses);
        const auto trace = Play(script, 800);
        std::vector<std::string> expected = {"LoadResource", "Logo", "Title", "StageSelect", "GamePlay"};
        expected.insert(expected.end(), c.after.begin(), c.after.end());
        ASSERT_EQ(SceneNames(trace), expected);
        ASSERT_LT(SceneFrame(trace, 4), 400) << "play began before the first press";
        for (std::size_t i = 0; i < c.at.size(); ++i) {
            EXPECT_EQ(SceneFrame(trace, 5 + i), c.at[i]) << c.after[i];
        }
        EXPECT_EQ(trace.back(), "{\"frame\":" + std::to_string(c.exitFrame) + ",\"event\":\"exit\",\"code\":0}");
    }
}

} // namespace
} // namespace E2E
