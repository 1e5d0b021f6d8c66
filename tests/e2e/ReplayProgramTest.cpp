// Replays as a player shares them: a session recorded (without a seed, under the recorder's own
// settings) plays back the same under anyone's settings and saves nothing there; the best run
// is kept as best.replay and plays back to the same score; damaged replays are refused before
// anything starts. The runs draw nothing: only their traces and files are looked at.
#include "GameProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace E2E {
namespace {

namespace fs = std::filesystem;

// The trace as a replay must repeat it: the settings event (it names each run's own file and
// settings) left out, and of the saves only what was to be saved (a replay saves nothing, and
// its events say so).
std::vector<std::string> Comparable(const std::vector<std::string>& trace) {
    std::vector<std::string> out;
    for (const std::string& line : trace) {
        const std::string event = Field(line, Traced::EventField);
        if (event == "settings") {
            continue;
        }
        if (event == "save" || event == "bestReplay") {
            out.push_back(Field(line, Traced::FrameField) + " " + event + " " + Field(line, "key") + "=" +
                          Field(line, "value"));
        } else {
            out.push_back(line);
        }
    }
    return out;
}

// Title -> START -> the stage select's row `grade` -> GamePlay (frame 344).
std::string MenuScript(int grade) {
    std::string script = "0 0\n60 0x10\n61 0\n150 0x10\n151 0\n";
    for (int g = 0; g < grade; ++g) {
        script += std::to_string(200 + 10 * g) + " 0x1\n" + std::to_string(201 + 10 * g) + " 0\n";
    }
    return script + "280 0x10\n281 0\n";
}

// A level of the NORMAL grade is cleared by the autoplayer well within this many frames.
constexpr int LevelFrames = 4500;

class ReplayProgramTest : public GameProcessTest {
protected:
    void SetUp() override {
        GameProcessTest::SetUp();
        for (const char* folder : {"a", "b"}) {
            fs::create_directory(Dir() / folder);
        }
    }
    std::vector<std::string> Trace(const std::string& file) { return Lines(ReadFile(Dir() / file)); }
    std::vector<std::string> FilesIn(const std::string& folder) {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(Dir() / folder)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }
};

TEST_F(ReplayProgramTest, ARecordWithoutASeedReplaysTheSameTrace) {
    const GameRun record = Run({"--renderer", "null", "--level", "0:0", "--autoplay", "--record", "run.replay",
                                "--trace", "a.jsonl", "--settings", "a/G.ini", "--frames", "1500"});
    ASSERT_EQ(record.exitCode, 0) << record.err;
    const std::string text = ReadFile(Dir() / "run.replay");
    EXPECT_NE(text.find("\nseed 0x"), std::string::npos) << "the clock's seed is written down";
    EXPECT_NE(text.find("\nlevel 0:0\n"), std::string::npos);
    EXPECT_NE(text.find("\n0 0x0\n"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 9), "end 1500\n");
    ASSERT_FALSE(EventsOf(Trace("a.jsonl"), "catch").empty()) << "the autoplayer's presses are in the record";

    // No --seed, --level, --autoplay or --frames: the replay holds them.
    const GameRun replay =
        Run({"--renderer", "null", "--replay", "run.replay", "--trace", "b.jsonl", "--settings", "b/G.ini"});
    ASSERT_EQ(replay.exitCode, 0) << replay.err;
    EXPECT_TRUE(replay.err.empty()) << replay.err;
    EXPECT_EQ(Comparable(Trace("b.jsonl")), Comparable(Trace("a.jsonl")));
}

TEST_F(ReplayProgramTest, ASmallWindowAndUnlockedGradesReplayTheSameUnderOtherSettingsWhichStayUntouched) {
    WriteFile(Dir() / "a/G.ini", "[Window]\nWindowSize=0\n[Game]\nManiac=1\nSaint=1\n");
    WriteFile(Dir() / "script.txt", MenuScript(3));
    const GameRun record = Run({"--renderer", "null", "--input", "script.txt", "--autoplay", "--record", "run.replay",
                                "--trace", "a.jsonl", "--settings", "a/G.ini", "--frames", "1500"});
    ASSERT_EQ(record.exitCode, 0) << record.err;
    const auto recorded = Trace("a.jsonl");
    ASSERT_EQ(SceneNames(recorded),
              (std::vector<std::string>{"LoadResource", "Logo", "Title", "StageSelect", "GamePlay"}));

    // The friend's settings differ in every key the replay carries.
    const std::string friends = "[Window]\r\nWindowSize=2\r\nFullScreen=1\r\n[Draw]\r\nHalfDraw=1\r\n"
                                "[Sound]\r\nBgm=0\r\nSe=0\r\n[Debug]\r\nCheat=1\r\n"
                                "[Game]\r\nManiac=0\r\nSaint=0\r\nHighScore=4321\r\n";
    WriteFile(Dir() / "b/G.ini", friends);
    const GameRun replay =
        Run({"--renderer", "null", "--replay", "run.replay", "--trace", "b.jsonl", "--settings", "b/G.ini"});
    ASSERT_EQ(replay.exitCode, 0) << replay.err;
    const auto replayed = Trace("b.jsonl");
    EXPECT_EQ(Comparable(replayed), Comparable(recorded));
    ASSERT_FALSE(replayed.empty());
    EXPECT_EQ(Field(replayed.front(), "windowSize"), "0") << replayed.front();
    EXPECT_EQ(Field(replayed.front(), "saintUnlocked"), "true") << replayed.front();
    EXPECT_EQ(Field(replayed.front(), "debugCheat"), "false") << replayed.front();
    EXPECT_EQ(ReadFile(Dir() / "b/G.ini"), friends);
    EXPECT_EQ(FilesIn("b"), std::vector<std::string>{"G.ini"});
}

TEST_F(ReplayProgramTest, TheBestRunIsKeptOnANewHighScoreOnlyAndReplaysToTheSameScore) {
    const std::vector<std::string> lastLevel = {"--renderer", "null",       "--level",
                                                "0:2",        "--autoplay", "--settings",
                                                "a/G.ini",    "--frames",   std::to_string(LevelFrames)};
    auto run = [&](const std::string& seed, const std::string& trace) {
        std::vector<std::string> args = lastLevel;
        args.insert(args.end(), {"--seed", seed, "--trace", trace});
        const GameRun game = Run(args);
        EXPECT_EQ(game.exitCode, 0) << game.err;
        return Trace(trace);
    };

    // A new high score: the session so far is kept beside the settings file.
    const auto first = run("5", "a.jsonl");
    const auto levels = EventsOf(first, Traced::LevelEvent);
    ASSERT_EQ(levels.size(), 1u);
    const std::string score = Field(levels[0], Traced::Level::Total);
    ASSERT_GT(std::stoi(score), 0);
    const auto kept = EventsOf(first, "bestReplay");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(Field(kept[0], "ok"), "true") << kept[0];
    EXPECT_EQ(Field(kept[0], "path"), "a/best.replay") << kept[0];
    const std::string best = ReadFile(Dir() / "a/best.replay");
    EXPECT_NE(best.find("\nHighScore 0\n"), std::string::npos) << "the settings as the run began";
    EXPECT_NE(best.find("\nlevel 0:2\nrun 0:2\n"), std::string::npos) << "a --level launch stays marked";
    EXPECT_EQ(best.substr(best.rfind("\nend ") + 1),
              "end " + std::to_string(IntField(kept[0], Traced::FrameField) + 1) + "\ntotal " + score + "\n");

    // No new high score: the best run stays as it was.
    WriteFile(Dir() / "a/G.ini", "[Game]\nHighScore=99999999\n");
    const auto second = run("6", "a2.jsonl");
    ASSERT_EQ(EventsOf(second, Traced::LevelEvent).size(), 1u);
    EXPECT_TRUE(EventsOf(second, "save").empty());
    EXPECT_TRUE(EventsOf(second, "bestReplay").empty());
    EXPECT_EQ(ReadFile(Dir() / "a/best.replay"), best);

    // Anyone can check the score, whatever their own high score; nothing is saved for them.
    const std::string friends = "[Game]\nHighScore=5\n";
    WriteFile(Dir() / "b/G.ini", friends);
    const GameRun replay =
        Run({"--renderer", "null", "--replay", "a/best.replay", "--trace", "b.jsonl", "--settings", "b/G.ini"});
    ASSERT_EQ(replay.exitCode, 0) << replay.err;
    const auto replayed = Trace("b.jsonl");
    const auto replayedLevels = EventsOf(replayed, Traced::LevelEvent);
    ASSERT_EQ(replayedLevels.size(), 1u);
    EXPECT_EQ(Field(replayedLevels[0], Traced::Level::Total), score);
    const auto saves = EventsOf(replayed, "save");
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(Field(saves[0], "value"), score);
    EXPECT_EQ(Field(saves[0], "skipped"), "replay");
    EXPECT_EQ(Field(EventsOf(replayed, "bestReplay").at(0), "skipped"), "replay");
    EXPECT_EQ(replayed.back(), "{\"frame\":" + std::to_string(IntField(kept[0], Traced::FrameField) + 1) +
                                   ",\"event\":\"exit\",\"code\":0}");
    EXPECT_EQ(ReadFile(Dir() / "b/G.ini"), friends);
    EXPECT_EQ(FilesIn("b"), std::vector<std::string>{"G.ini"});
}

// The catches and level ends of a trace in frames first..last, as their lines.
std::vector<std::string> PlayEvents(const std::vector<std::string>& trace, int first, int last) {
    std::vector<std::string> out;
    for (const std::string& line : trace) {
        const std::string event = Field(line, Traced::EventField);
        const int frame = IntField(line, Traced::FrameField);
        if ((event == "catch" || event == Traced::LevelEvent) && frame >= first && frame <= last) {
            out.push_back(line);
        }
    }
    return out;
}

// A session of several runs (the autoplayer going round the menus), cut where a run after the
// first sets the record: best.replay holds that run alone, from the pass its first level was
// made in, and re-plays it with the same catches and level ends at the same frames.
TEST_F(ReplayProgramTest, TheBestRunOfALongerSessionHoldsThatRunAloneAndReplaysItsEvents) {
    constexpr int SessionFrames = 4 * 3 * LevelFrames;
    for (const char* seed : {"11", "12", "13", "14", "15", "16"}) {
        SCOPED_TRACE(std::string("seed ") + seed);
        const std::vector<std::string> args = {"--renderer", "null",       "--autoplay-loop", "--seed",
                                               seed,         "--settings", "a/G.ini"};
        auto session = [&](int frames, const std::string& trace) {
            fs::remove(Dir() / "a/G.ini");
            fs::remove(Dir() / "a/best.replay");
            std::vector<std::string> all = args;
            all.insert(all.end(), {"--frames", std::to_string(frames), "--trace", trace});
            const GameRun game = Run(all);
            EXPECT_EQ(game.exitCode, 0) << game.err;
            return Trace(trace);
        };
        // The first record after the first run ends the session.
        const auto kept = EventsOf(session(SessionFrames, "long.jsonl"), "bestReplay");
        if (kept.size() < 2) {
            continue; // the first run stayed the best: another seed
        }
        const int recordFrame = IntField(kept[1], Traced::FrameField);
        const auto trace = session(recordFrame + 1, "s.jsonl");
        ASSERT_EQ(EventsOf(trace, "bestReplay").size(), 2u);
        const auto runs = EventsOf(trace, Traced::LevelEvent);
        ASSERT_GE(runs.size(), 6u) << "two runs of three levels";

        const std::string best = ReadFile(Dir() / "a/best.replay");
        ASSERT_EQ(best.rfind("wadamoku-replay 2\n", 0), 0u) << best;
        const std::size_t clockAt = best.find("\nclock ");
        ASSERT_NE(clockAt, std::string::npos) << best;
        const int clock = std::stoi(best.substr(clockAt + 7));
        EXPECT_GT(clock, IntField(runs[2], Traced::FrameField)) << "the run begins after the run before it ended";
        EXPECT_NE(best.find("\nlevel none\nrun 0:0\n"), std::string::npos) << best;
        EXPECT_EQ(best.substr(best.rfind("\nend ") + 1), "end " + std::to_string(recordFrame + 1) + "\ntotal " +
                                                             Field(runs.back(), Traced::Level::Total) + "\n");

        const GameRun replay = Run({"--renderer", "null", "--replay", "a/best.replay", "--trace", "r.jsonl"});
        ASSERT_EQ(replay.exitCode, 0) << replay.err;
        const auto replayed = Trace("r.jsonl");
        const auto expected = PlayEvents(trace, clock, recordFrame);
        ASSERT_EQ(EventsOf(expected, Traced::LevelEvent).size(), 3u);
        EXPECT_EQ(PlayEvents(replayed, 0, recordFrame), expected);
        EXPECT_EQ(Field(EventsOf(replayed, "save").back(), "value"), Field(runs.back(), Traced::Level::Total));
        return;
    }
    FAIL() << "no seed gave a session whose record is set by a later run";
}

TEST_F(ReplayProgramTest, DamagedReplaysEndWithCodeTwoAndOneLineBeforeAnythingStarts) {
    const std::string header = "game 1.0.0\nseed 0x2A\nlevel none\nWindowSize 0\nFullScreen 0\nHalfDraw 0\n"
                               "Bgm 1\nSe 1\nCheat 0\nManiac 0\nSaint 0\nHighScore 0\n";
    const struct {
        const char* label;
        std::string text;
        const char* message;
    } cases[] = {
        {"a later format version", "wadamoku-replay 3\n" + header + "input\n0 0\n",
         "r.replay:1: replay format 3; this game plays formats 1 to 2"},
        {"a damaged header", "wadamoku-replay 1\n" + header + "seed 0x2B\ninput\n0 0\n",
         "r.replay:14: damaged header: \"seed\" given twice"},
        {"a header cut off", "wadamoku-replay 1\ngame 1.0.0\nseed 0x2",
         "r.replay: damaged header: no \"input\" line ends it"},
        {"a missing setting", "wadamoku-replay 1\n" + header.substr(0, header.find("Cheat")) + "input\n0 0\n",
         "r.replay: the header lacks the setting Cheat"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        WriteFile(Dir() / "r.replay", c.text);
        const GameRun run = Run({"--headless", "--replay", "r.replay", "--trace", "t.jsonl", "--settings", "b/G.ini"});
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err, std::string("wadamoku: ") + c.message + "\n");
        EXPECT_FALSE(fs::exists(Dir() / "t.jsonl"));
        EXPECT_TRUE(FilesIn("b").empty());
    }
}

} // namespace
} // namespace E2E
