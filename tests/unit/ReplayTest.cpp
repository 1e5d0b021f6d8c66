// Replay files: what they hold and which ones are refused, the recorded settings in place of the
// player's (with nothing saved), and the best run's replay written crash-safely.
#include "FaultyFileOps.h"
#include "FrameworkFixture.h"

#include "framework/automation/Replay.h"
#include "framework/automation/SessionReplay.h"
#include "framework/settings/Settings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace FrameworkTest {
namespace {

using FileFaults::FaultyOps;

using TestSupport::ReadFile;
using TestSupport::WriteFile;

Framework::ReplayHeader SampleHeader() {
    Framework::ReplayHeader header;
    header.gameVersion = "1.0.0";
    header.seed = 0xFEDCBA9876543210ULL;
    header.playGrade = 3;
    header.playLevel = 2;
    using Framework::Setting;
    header.settings[Setting::WindowSize] = 0;
    header.settings[Setting::FullScreen] = 1;
    header.settings[Setting::HalfDraw] = 1;
    header.settings[Setting::Bgm] = 0;
    header.settings[Setting::Cheat] = 1;
    header.settings[Setting::Maniac] = 1;
    header.settings[Setting::Saint] = 1;
    header.settings[Setting::HighScore] = 12345;
    return header;
}

// The sample replay as written, line by line.
const std::vector<std::string> SampleLines = {
    "wadamoku-replay 1", "game 1.0.0",   "seed 0xFEDCBA9876543210",
    "level 3:2",         "FullScreen 1", "WindowSize 0",
    "HalfDraw 1",        "Bgm 0",        "Se 1",
    "Cheat 1",           "Maniac 1",     "Saint 1",
    "HighScore 12345",   "input",        "0 0x0",
    "30 0x10",           "31 0x0",       "end 90",
};

std::string Join(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

// The sample with line `index` (0-based) replaced by `line`, or removed when `line` is null.
std::string SampleWith(std::size_t index, const char* line) {
    std::vector<std::string> lines = SampleLines;
    if (line == nullptr) {
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(index));
    } else {
        lines[index] = line;
    }
    return Join(lines);
}

TEST(ReplayFile, WrittenAndReadBackGivesTheSameHeaderInputAndEnd) {
    const std::string text = Framework::FormatReplayHeader(SampleHeader()) + Framework::FormatReplayEntry(0, 0) +
                             Framework::FormatReplayEntry(30, 0x10) + Framework::FormatReplayEntry(31, 0) +
                             Framework::FormatReplayEnd(90);
    EXPECT_EQ(text, Join(SampleLines));

    Framework::Replay replay;
    std::string error;
    ASSERT_TRUE(replay.Parse(text, "r", error)) << error;
    EXPECT_EQ(replay.Header(), SampleHeader());
    EXPECT_EQ(replay.Script().Entries(),
              (std::vector<std::pair<std::int32_t, std::int32_t>>{{0, 0}, {30, 16}, {31, 0}}));
    EXPECT_EQ(replay.EndFrame(), 90);

    // Comments, blank lines, CRLF and any order of the header's items read the same; a record cut
    // short (no end line) plays as far as it goes.
    std::vector<std::string> lines = SampleLines;
    std::swap(lines[1], lines[12]);
    lines.insert(lines.begin() + 1, "# shared by a friend\r");
    lines.insert(lines.begin() + 5, "");
    lines.pop_back();
    ASSERT_TRUE(replay.Parse(Join(lines), "r", error)) << error;
    EXPECT_EQ(replay.Header(), SampleHeader());
    EXPECT_EQ(replay.EndFrame(), -1);
}

TEST(ReplayFile, RefusedFilesSayWhatIsWrongInOneLine) {
    const struct {
        const char* label;
        std::string text;
        const char* message;
    } cases[] = {
        {"another format version", SampleWith(0, "wadamoku-replay 2"),
         "r:1: replay format 2; this game plays format 1"},
        {"a bare input script", "0 0\n30 0x10\n",
         "r:1: not a wadamoku replay (the first line is not \"wadamoku-replay 1\")"},
        {"an empty file", "", "r:1: not a wadamoku replay"},
        {"no version", SampleWith(0, "wadamoku-replay"), "r:1: damaged header: the format line is not"},
        {"a bad seed", SampleWith(2, "seed 0xZZ"), "r:3: damaged header: bad value \"0xZZ\" for seed"},
        {"a seed of 65 bits", SampleWith(2, "seed 0x1FFFFFFFFFFFFFFFF"), "r:3: damaged header: bad value"},
        {"a level out of range", SampleWith(3, "level 4:0"), "r:4: damaged header: bad value \"4:0\" for level"},
        {"an on/off setting of 2", SampleWith(9, "Cheat 2"), "r:10: damaged header: bad value \"2\" for Cheat"},
        {"a setting without value", SampleWith(4, "WindowSize"), "r:5: damaged header: expected NAME VALUE"},
        {"an unknown item", SampleWith(5, "Volume 3"), "r:6: damaged header: unknown item \"Volume\""},
        {"an item given twice", SampleWith(5, "FullScreen 0"), "r:6: damaged header: \"FullScreen\" given twice"},
        {"no input line", Join({SampleLines.begin(), SampleLines.begin() + 13}),
         "r: damaged header: no \"input\" line ends it"},
        {"no seed", SampleWith(2, nullptr), "r: damaged header: it lacks \"seed\""},
        {"a missing setting", SampleWith(9, nullptr), "r: the header lacks the setting Cheat"},
        {"another missing setting", SampleWith(12, nullptr), "r: the header lacks the setting HighScore"},
        {"a bad input line", SampleWith(15, "30 banana"), "r:16: bad button bits 'banana'"},
        {"input after the end", Join(SampleLines) + "95 0x1\n", "r:19: nothing may follow the end line"},
        {"an end before the input", SampleWith(17, "end 31"), "r:18: the end (frame 31) comes before"},
        {"a bad end", SampleWith(17, "end soon"), "r:18: expected \"end FRAMES\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Framework::Replay replay;
        std::string error;
        EXPECT_FALSE(replay.Parse(c.text, "r", error));
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

TEST(ReplayFile, TheSessionRecordNotesTheFirstReadingOfAFrameAndEachChange) {
    Framework::SessionRecord record(SampleHeader());
    EXPECT_EQ(record.Text(), Join({SampleLines.begin(), SampleLines.begin() + 14})) << "nothing noted yet";
    const std::pair<std::int32_t, std::int32_t> notes[] = {{0, 0}, {0, 0x1000}, {1, 0}, {30, 0x10}, {30, 0}, {31, 0}};
    for (const auto& [frame, bits] : notes) {
        record.Note(frame, bits);
    }
    record.Note(89, 0);
    EXPECT_EQ(record.Text(), Join(SampleLines));
}

// ---- Played back: the recorded settings, nothing saved ------------------------------------------

using ReplaySettingsTest = FrameworkFixture;

TEST_F(ReplaySettingsTest, TheRecordedSettingsReplaceThePlayersAndNothingIsSaved) {
    const std::string players = "[Window]\nWindowSize=2\nFullScreen=0\n[Draw]\nHalfDraw=0\nFpsControl=2\n"
                                "[Sound]\nBgm=1\nSe=0\nSeVolume=40\n[Debug]\nCheat=0\nInfo=1\n"
                                "[Game]\nManiac=0\nSaint=0\nHighScore=99999\n";
    WriteSettings(players);
    app.options.replaySettings = SampleHeader().settings;
    app.LoadSettings();
    EXPECT_EQ(Framework::CurrentReplaySettings(app), SampleHeader().settings);
    // What only says how the game reaches the player stays the player's.
    EXPECT_TRUE(app.unlimitedFrameRate);
    EXPECT_EQ(app.seVolume, 40);
    EXPECT_TRUE(app.debugInfo);

    trace.clear();
    app.session = std::make_shared<Framework::SessionRecord>(SampleHeader());
    Framework::UnlockManiac();
    Framework::SaveWindowSize(1);
    Framework::SaveHighScore(123456);
    EXPECT_EQ(ReadFile(app.options.settingsFile), players);
    EXPECT_FALSE(std::filesystem::exists(TempDir() / Framework::BestReplayName));
    EXPECT_EQ(app.highScore, 123456) << "the replay goes on with the values in memory";
    EXPECT_EQ(app.windowSize, 1);
    EXPECT_EQ(
        trace,
        (std::vector<std::string>{
            R"({"frame":0,"event":"save","section":"Game","key":"Maniac","value":"1","ok":false,"skipped":"replay"})",
            R"({"frame":0,"event":"save","section":"Window","key":"WindowSize","value":"1","ok":false,"skipped":"replay"})",
            R"({"frame":0,"event":"save","section":"Game","key":"HighScore","value":"123456","ok":false,"skipped":"replay"})",
            R"({"frame":0,"event":"bestReplay","ok":false,"skipped":"replay"})",
        }));
}

TEST_F(ReplaySettingsTest, ANewHighScoreKeepsTheSessionAsBestReplayBesideTheSettings) {
    app.frameCount = 89;
    app.session = std::make_shared<Framework::SessionRecord>(SampleHeader());
    app.session->Note(0, 0);
    app.session->Note(30, 0x10);
    app.session->Note(31, 0);
    app.session->Note(89, 0);
    Framework::SaveHighScore(500);
    const auto best = TempDir() / Framework::BestReplayName;
    EXPECT_EQ(ReadFile(best), Join(SampleLines));
    EXPECT_EQ(trace.back(), R"({"frame":89,"event":"bestReplay","path":")" + best.string() + R"(","ok":true})");
}

// A write killed (or failing) at any step of the save leaves the previous best run whole, or
// the new one whole once the rename has happened.
TEST_F(ReplaySettingsTest, AKilledWriteLeavesThePreviousBestReplayWhole) {
    const auto best = TempDir() / Framework::BestReplayName;
    const std::string previous = "wadamoku-replay 1\n# the previous best\n";
    const struct {
        int step;
        FaultyOps::Mode mode;
        bool newOnDisk;
    } cases[] = {{1, FaultyOps::Crash, false}, {2, FaultyOps::Crash, false}, {3, FaultyOps::Crash, false},
                 {4, FaultyOps::Crash, false}, {5, FaultyOps::Crash, false}, {6, FaultyOps::Crash, true},
                 {2, FaultyOps::Fail, false},  {3, FaultyOps::Fail, false},  {5, FaultyOps::Fail, false}};
    app.session = std::make_shared<Framework::SessionRecord>(SampleHeader());
    app.session->Note(0, 0x10);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode == FaultyOps::Crash ? "killed" : "failing") + " at step " +
                     std::to_string(c.step));
        WriteFile(best, previous);
        FaultyOps ops(c.step, c.mode);
        const bool ok = Framework::KeepBestRun(app, ops);
        if (c.mode == FaultyOps::Fail) {
            EXPECT_FALSE(ok);
        }
        EXPECT_EQ(ReadFile(best), c.newOnDisk ? app.session->Text() : previous);
    }
}

} // namespace
} // namespace FrameworkTest
