// Whole runs of a grade, headless and seeded: a short input script walks the menus to a grade,
// then --autoplay plays the levels (or the script alone passes the cards and results), and the
// trace and the settings file tell what happened. Nothing is looked at but the trace, so the runs
// use the renderer that draws nothing (with the small surface at half rate as the settings).
#include "GameProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace E2E {
namespace {

// Title -> START -> the stage select's row `grade` -> GamePlay (the run's first level starts in
// frame 344).
std::string MenuScript(int grade) {
    std::string script = "# logo, title START\n0 0\n60 0x10\n61 0\n150 0x10\n151 0\n";
    for (int g = 0; g < grade; ++g) {
        script += std::to_string(200 + 10 * g) + " 0x1\n" + std::to_string(201 + 10 * g) + " 0\n";
    }
    script += "# choose the grade\n280 0x10\n281 0\n";
    return script;
}

constexpr const char* SmallSettings = "[Window]\nWindowSize=0\n[Draw]\nHalfDraw=1\n";

// The chain as a player sees it: per level, the present types (two fish each, cheapest first).
// Returns the multiplier (counter + 1) expected for each catch of `types`, in landing order.
std::vector<int> ChainMultipliers(const std::vector<int>& present, const std::vector<int>& types) {
    int left[8] = {};
    for (int t : present) {
        left[t] = 2;
    }
    // The cheapest type of which two fish swim; failing that the cheapest left; else 0. Points
    // grow with the type index.
    auto pick = [&] {
        for (int t = 0; t < 8; ++t) {
            if (left[t] >= 2) {
                return t;
            }
        }
        for (int t = 0; t < 8; ++t) {
            if (left[t] > 0) {
                return t;
            }
        }
        return 0;
    };
    int combo = 0;
    bool chain = false;
    int target = pick();
    std::vector<int> out;
    for (int type : types) {
        left[type] -= 1;
        int m = 0;
        if (chain) {
            combo = std::min(target == type ? combo + 1 : 0, 7);
            m = combo;
        }
        out.push_back(m + 1);
        if (left[type] > 0) {
            chain = true;
            target = type;
        } else {
            chain = false;
            target = pick();
            if (left[target] <= 1) {
                combo = 0;
            }
        }
    }
    return out;
}

constexpr int Points[8] = {50, 100, 200, 300, 400, 500, 600, 999};

class RunTest : public GameProcessTest {
protected:
    // Runs the game for `frames` frames with the script and settings given; the trace's lines.
    std::vector<std::string> Play(const std::string& script, const std::vector<std::string>& extra, int frames) {
        WriteFile(Dir() / "input.txt", script);
        WriteFile(Dir() / "G.ini", SmallSettings);
        std::vector<std::string> args = {"--renderer", "null",      "--seed",   "20240601",
                                         "--input",    "input.txt", "--trace",  "t.jsonl",
                                         "--settings", "G.ini",     "--frames", std::to_string(frames)};
        args.insert(args.end(), extra.begin(), extra.end());
        const GameRun run = Run(args);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return Lines(ReadFile(Dir() / "t.jsonl"));
    }

    // Checks every level's catches against the chain rule and its level score, and the run's
    // running total; returns the final total.
    static int CheckLevels(const std::vector<std::string>& trace, const std::vector<std::vector<int>>& present) {
        std::vector<int> types;
        std::vector<int> points;
        int level = 0;
        int total = 0;
        for (const std::string& line : trace) {
            const std::string event = Field(line, Traced::EventField);
            if (event == "catch") {
                types.push_back(IntField(line, "type"));
                points.push_back(IntField(line, "points"));
                EXPECT_EQ(IntField(line, "points"), (IntField(line, "combo") + 1) * Points[types.back()]) << line;
            } else if (event == Traced::LevelEvent) {
                EXPECT_EQ(IntField(line, Traced::Level::Level), level) << line;
                const std::vector<int> expected = ChainMultipliers(present[static_cast<std::size_t>(level)], types);
                int sum = 0;
                for (std::size_t k = 0; k < types.size(); ++k) {
                    EXPECT_EQ(points[k], expected[k] * Points[types[k]]) << "level " << level << ", catch " << k;
                    sum += points[k];
                }
                if (Field(line, Traced::Level::Result) == Traced::Level::Cleared) {
                    EXPECT_EQ(types.size(), present[static_cast<std::size_t>(level)].size() * 2) << line;
                    EXPECT_EQ(IntField(line, Traced::Level::LevelScore), sum) << line;
                } else {
                    EXPECT_EQ(IntField(line, Traced::Level::LevelScore), 0) << line;
                    EXPECT_EQ(IntField(line, Traced::Level::TimeBonus), 0) << line;
                }
                total += IntField(line, Traced::Level::LevelScore) + IntField(line, Traced::Level::TimeBonus);
                EXPECT_EQ(IntField(line, Traced::Level::Total), total) << line;
                types.clear();
                points.clear();
                ++level;
            }
        }
        return total;
    }

    static std::vector<std::string> Saves(const std::vector<std::string>& trace) {
        std::vector<std::string> out;
        for (const std::string& line : EventsOf(trace, "save")) {
            out.push_back(Field(line, "key") + "=" + Field(line, "value"));
        }
        return out;
    }
};

const std::vector<std::string> PlayToTheRoll = {"LoadResource", "Logo",     "Title",    "StageSelect",
                                                "GamePlay",     "GamePlay", "GamePlay", "Credit"};

TEST_F(RunTest, TheAutoplayerClearsANormalRunAndTheFinalTotalBecomesTheHighScore) {
    const auto trace = Play(MenuScript(0), {"--autoplay"}, 11000);
    ASSERT_EQ(SceneNames(trace), PlayToTheRoll) << "the run reached the ending roll";
    const auto levels = EventsOf(trace, Traced::LevelEvent);
    ASSERT_EQ(levels.size(), 3u);
    for (const std::string& line : levels) {
        EXPECT_EQ(Field(line, Traced::Level::Result), Traced::Level::Cleared) << line;
        EXPECT_EQ(Field(line, Traced::Level::Grade), "0") << line;
        EXPECT_GT(IntField(line, Traced::Level::TimeBonus), 0) << line;
    }
    const int total = CheckLevels(trace, {{1, 2}, {0, 1, 2}, {1, 2, 4}});
    EXPECT_EQ(Saves(trace), std::vector<std::string>{"HighScore=" + std::to_string(total)}) << "no grade unlocked";
    EXPECT_NE(ReadFile(Dir() / "G.ini").find("HighScore=" + std::to_string(total)), std::string::npos);
}

TEST_F(RunTest, AHardRunWithTwoOrMoreClearedLevelsUnlocksManiac) {
    const auto trace = Play(MenuScript(1), {"--autoplay"}, 14000);
    ASSERT_EQ(SceneNames(trace), PlayToTheRoll);
    const auto levels = EventsOf(trace, Traced::LevelEvent);
    ASSERT_EQ(levels.size(), 3u);
    const auto cleared = std::count_if(levels.begin(), levels.end(), [](const std::string& line) {
        return Field(line, Traced::Level::Result) == Traced::Level::Cleared;
    });
    EXPECT_GE(cleared, 2);
    const int total = CheckLevels(trace, {{1, 2, 3}, {0, 1, 2, 3}, {1, 2, 3, 5}});
    EXPECT_EQ(Saves(trace), (std::vector<std::string>{"Maniac=1", "HighScore=" + std::to_string(total)}));
    const std::string settings = ReadFile(Dir() / "G.ini");
    EXPECT_NE(settings.find("Maniac=1"), std::string::npos) << settings;
    EXPECT_EQ(settings.find("Saint"), std::string::npos) << settings;
}

// Without fishing every level times out: the clock runs out in the level's update 257 + 10800,
// the panel takes input from its update 65 on, and the bars close in 33 more. Button 1 is tapped
// only from 10 updates into each panel until the bars close, never while a level runs or during
// a title card (where a press would hold the card).
TEST_F(RunTest, AHardRunWithoutFishingTimesOutThreeTimesAndWritesNothing) {
    std::string script = MenuScript(1);
    const int firstLevel = 344;
    const int levelLength = 257 + 10800 + 64 + 33; // the first tap taken is in the panel's update 65
    for (int k = 0; k < 3; ++k) {
        const int from = firstLevel + k * levelLength + 256 + 10800 + 10;
        script += "# level " + std::to_string(k + 1) + "'s panel\n";
        for (int f = from; f < from + 80; f += 2) {
            script += std::to_string(f) + " 0x10\n" + std::to_string(f + 1) + " 0\n";
        }
    }
    const auto trace = Play(script, {}, firstLevel + 3 * levelLength + 100);
    ASSERT_EQ(SceneNames(trace), PlayToTheRoll);
    const auto levels = EventsOf(trace, Traced::LevelEvent);
    ASSERT_EQ(levels.size(), 3u);
    for (const std::string& line : levels) {
        EXPECT_EQ(Field(line, Traced::Level::Result), Traced::Level::TimeUp) << line;
        EXPECT_EQ(Field(line, Traced::Level::LevelScore), "0") << line;
        EXPECT_EQ(Field(line, Traced::Level::TimeBonus), "0") << line;
        EXPECT_EQ(Field(line, Traced::Level::Total), "0") << line;
    }
    EXPECT_TRUE(EventsOf(trace, "catch").empty());
    int falls = 0;
    for (const std::string& line : EventsOf(trace, "se")) {
        falls += Field(line, "name") == "fall00.wav" ? 1 : 0;
    }
    EXPECT_EQ(falls, 3);
    EXPECT_TRUE(Saves(trace).empty());
    EXPECT_EQ(ReadFile(Dir() / "G.ini"), SmallSettings);
}

} // namespace
} // namespace E2E
