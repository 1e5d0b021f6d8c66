// Replay files: what they hold and which ones are refused, the recorded settings in place of the
// player's (with nothing saved), and the best run's replay written crash-safely.
#include "FaultyFileOps.h"
#include "FrameworkFixture.h"

#include "framework/automation/SessionReplay.h"
#include "framework/settings/Settings.h"
#include "replay/Replay.h"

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

// The header of the sample: one run of SAINT MANIAC from a --level 3:2 launch.
Framework::ReplayHeader SampleHeader() {
    using Framework::Setting;
    // Format version, play version and the Se setting are left at their defaults. SampleLines
    // expects them as 2, PlayVersion and 1, so changing a default in ReplayHeader breaks the text
    // comparison below.
    Framework::ReplayHeader header;
    header.gameVersion = "1.0.0";
    // The top bit is set, so the value fits only an unsigned 64-bit number; reading or writing it
    // as signed would show up in the round trip.
    header.seed = 0xFEDCBA9876543210ULL;
    header.playGrade = 3;
    header.playLevel = 2;
    header.runGrade = 3;
    header.runLevel = 2;
    header.clock = 28;
    // The leading zero digit checks the padding: the text must hold all 16 hex digits,
    // 0x0123456789ABCDEF.
    header.randomState = 0x0123456789ABCDEFULL;
    // Each recorded setting, the default Se of 1 included, differs from the one in the player's
    // file used by TheRecordedSettingsReplaceThePlayersAndNothingIsSaved. A setting that was not
    // replaced therefore shows there. Keep them different when changing either side.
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
    "wadamoku-replay 2", // 0
    "game 1.0.0",
    "play " + std::to_string(Framework::PlayVersion),
    "seed 0xFEDCBA9876543210",
    "level 3:2",
    "run 3:2", // 5
    "clock 28",
    "random 0x0123456789ABCDEF",
    "FullScreen 1",
    "WindowSize 0",
    "HalfDraw 1", // 10
    "Bgm 0",
    "Se 1",
    "Cheat 1",
    "Maniac 1",
    "Saint 1", // 15
    "HighScore 12345",
    "input",
    "28 0x0",
    "30 0x10",
    "31 0x0", // 20
    "end 90",
    "total 4321",
};

// A session recorded by the first format, which had no play version and no runs.
const std::vector<std::string> FormatOneLines = {
    "wadamoku-replay 1", "game 1.0.0", "seed 0x2A", "level none", "WindowSize 1", "FullScreen 0",
    "HalfDraw 0",        "Bgm 1",      "Se 1",      "Cheat 0",    "Maniac 0",     "Saint 0",
    "HighScore 0",       "input",      "0 0x0",     "40 0x10",    "end 90",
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
        // Removing a line moves the later ones up by one, so a fault reported behind it would
        // carry a lower number than its index suggests.
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(index));
    } else {
        // Replacing keeps the line count, so a fault at index i is reported as line i + 1: index
        // 13, "Cheat 2", gives "r:14".
        lines[index] = line;
    }
    return Join(lines);
}

TEST(ReplayFile, WrittenAndReadBackGivesTheSameHeaderInputEndAndTotal) {
    // The text is put together from the separate formatting functions, header first, then one
    // entry per input change, the end and the total. Comparing it with SampleLines before parsing
    // pins the written form itself, which a mere round trip would not do.
    const std::string text = Framework::FormatReplayHeader(SampleHeader()) + Framework::FormatReplayEntry(28, 0) +
                             Framework::FormatReplayEntry(30, 0x10) + Framework::FormatReplayEntry(31, 0) +
                             Framework::FormatReplayEnd(90) + Framework::FormatReplayTotal(4321);
    EXPECT_EQ(text, Join(SampleLines));

    Framework::Replay replay;
    std::string error;
    ASSERT_TRUE(replay.Parse(text, "r", error)) << error;
    EXPECT_EQ(replay.Header(), SampleHeader());
    EXPECT_EQ(replay.Script().Entries(),
              (std::vector<std::pair<std::int32_t, std::int32_t>>{{28, 0}, {30, 16}, {31, 0}}));
    EXPECT_EQ(replay.EndFrame(), 90);
    EXPECT_EQ(replay.ClaimedTotal(), 4321);

    // Comments, blank lines, CRLF and any order of the header's items read the same; a record cut
    // short (no end line) plays as far as it goes.
    std::vector<std::string> lines = SampleLines;
    // This exchanges "game 1.0.0" with "Se 1", so an item of the run's identity stands among the
    // settings and the other way round. The format line stays first, because the parser refuses a
    // file that does not begin with it.
    std::swap(lines[1], lines[12]);
    // The carriage return here and the newline added by Join make one CRLF ending.
    lines.insert(lines.begin() + 1, "# shared by a friend\r");
    lines.insert(lines.begin() + 5, "");
    // The two removals drop "total 4321" and then "end 90".
    lines.pop_back();
    lines.pop_back();
    ASSERT_TRUE(replay.Parse(Join(lines), "r", error)) << error;
    EXPECT_EQ(replay.Header(), SampleHeader());
    // The same Replay object held 90 and 4321 from the first parse, so -1 here also shows that a
    // new parse forgets the earlier end and total.
    EXPECT_EQ(replay.EndFrame(), -1);
    EXPECT_EQ(replay.ClaimedTotal(), -1);
}

TEST(ReplayFile, AFormatOneSessionStillReadsAsASessionOfNoKnownPlayVersion) {
    Framework::Replay replay;
    std::string error;
    ASSERT_TRUE(replay.Parse(Join(FormatOneLines), "r", error)) << error;
    EXPECT_EQ(replay.Header().formatVersion, 1);
    // Zero stands for no known play version. It cannot be confused with a written one, as "play 0"
    // is refused as a bad value.
    EXPECT_EQ(replay.Header().playVersion, 0);
    EXPECT_FALSE(replay.Header().IsRun());
    EXPECT_EQ(replay.Header().seed, 0x2Au);
    EXPECT_EQ(replay.Header().settings[Framework::Setting::WindowSize], 1);
    EXPECT_EQ(replay.EndFrame(), 90);
}

TEST(ReplayFile, RefusedFilesSayWhatIsWrongInOneLine) {
    std::vector<std::string> formatOneWithPlay = FormatOneLines;
    formatOneWithPlay.insert(formatOneWithPlay.begin() + 2, "play 1");
    const std::string totalBeforeEnd = Join({SampleLines.begin(), SampleLines.begin() + 21}) + "total 5\nend 90\n";
    // Messages are the expected beginnings of the errors. A fault tied to a line reads "r:N:",
    // while something found lacking once the header is complete has no line to name and reads
    // "r:". The end frame is exclusive: with the last input at frame 31, "end 31" is refused,
    // since that frame must still be played.
    const struct {
        const char* label;
        std::string text;
        const char* message;
    } cases[] = {
        {"a newer format version", SampleWith(0, "wadamoku-replay 3"),
         "r:1: replay format 3; this game plays formats 1 to 2"},
        {"a bare input script", "0 0\n30 0x10\n",
         "r:1: not a wadamoku replay (the first line is not \"wadamoku-replay 2\")"},
        {"an empty file", "", "r:1: not a wadamoku replay"},
        {"no version", SampleWith(0, "wadamoku-replay"), "r:1: damaged header: the format line is not"},
        {"a bad play version", SampleWith(2, "play 0"), "r:3: damaged header: bad value \"0\" for play"},
        {"a bad seed", SampleWith(3, "seed 0xZZ"), "r:4: damaged header: bad value \"0xZZ\" for seed"},
        {"a seed of 65 bits", SampleWith(3, "seed 0x1FFFFFFFFFFFFFFFF"), "r:4: damaged header: bad value"},
        {"a level out of range", SampleWith(4, "level 4:0"), "r:5: damaged header: bad value \"4:0\" for level"},
        {"a run out of range", SampleWith(5, "run 3:3"), "r:6: damaged header: bad value \"3:3\" for run"},
        {"a clock before the start", SampleWith(6, "clock -1"), "r:7: damaged header: bad value \"-1\" for clock"},
        {"a bad generator state", SampleWith(7, "random many"), "r:8: damaged header: bad value \"many\" for random"},
        {"an on/off setting of 2", SampleWith(13, "Cheat 2"), "r:14: damaged header: bad value \"2\" for Cheat"},
        {"a setting without value", SampleWith(9, "WindowSize"), "r:10: damaged header: expected NAME VALUE"},
        {"an unknown item", SampleWith(10, "Volume 3"), "r:11: damaged header: unknown item \"Volume\""},
        {"an item given twice", SampleWith(10, "FullScreen 0"), "r:11: damaged header: \"FullScreen\" given twice"},
        {"an item of a later format", Join(formatOneWithPlay), "r:3: damaged header: unknown item \"play\""},
        {"no input line", Join({SampleLines.begin(), SampleLines.begin() + 17}),
         "r: damaged header: no \"input\" line ends it"},
        {"no seed", SampleWith(3, nullptr), "r: damaged header: it lacks \"seed\""},
        {"no play version", SampleWith(2, nullptr), "r: damaged header: it lacks \"play\""},
        {"a run without its clock", SampleWith(6, nullptr), "r: damaged header: it lacks \"clock\""},
        {"a session with a generator state", SampleWith(5, "run none"),
         "r: damaged header: \"clock\" belongs to a run's replay"},
        {"a missing setting", SampleWith(13, nullptr), "r: the header lacks the setting Cheat"},
        {"another missing setting", SampleWith(16, nullptr), "r: the header lacks the setting HighScore"},
        {"a bad input line", SampleWith(19, "30 banana"), "r:20: bad button bits 'banana'"},
        {"input after the total", Join(SampleLines) + "95 0x1\n",
         "r:24: nothing may follow the end line but its total"},
        {"two totals", Join(SampleLines) + "total 5\n", "r:24: nothing may follow the end line but its total"},
        {"input after a format one end", Join(FormatOneLines) + "95 0x1\n", "r:18: nothing may follow the end line"},
        {"a total before the end", totalBeforeEnd, "r:22: the total comes after the end line"},
        {"a bad total", SampleWith(22, "total -3"), "r:23: expected \"total SCORE\""},
        {"an end before the input", SampleWith(21, "end 31"), "r:22: the end (frame 31) comes before"},
        {"a bad end", SampleWith(21, "end soon"), "r:22: expected \"end FRAMES\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Framework::Replay replay;
        std::string error;
        EXPECT_FALSE(replay.Parse(c.text, "r", error));
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test and the rest of the error is free to vary.
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

// The record keeps the run under way only: nothing before its first level is made, the first
// reading of each frame after it and each change, and a new run starts it afresh.
TEST(ReplayFile, TheSessionRecordHoldsTheRunUnderWayAlone) {
    // A session header without a run: grade and level are -1 and the clock is back at 0.
    Framework::ReplayHeader session = SampleHeader();
    session.runGrade = session.runLevel = -1;
    session.clock = 0;
    Framework::SessionRecord record(session);
    // The bits change repeatedly before the run starts, so input leaking from the menus would add
    // lines to the text compared below.
    for (std::int32_t frame = 0; frame < 28; ++frame) {
        record.Note(frame, frame % 3 == 0 ? 0x10 : 0);
    }
    EXPECT_FALSE(record.InRun());
    EXPECT_EQ(record.RunText(1), "") << "no run yet";

    // The bits given here become the entry at the run's clock, "28 0x0".
    record.BeginRun(SampleHeader(), 0);
    // Frame 28 already has its reading from BeginRun, so 0x1000 is dropped. Frame 29 brings no
    // change and gets no line. Frame 30 keeps its first reading, 0x10, and ignores the second.
    // Frame 31 is a change again, which leaves the three input lines of the sample.
    const std::pair<std::int32_t, std::int32_t> notes[] = {{28, 0x1000}, {29, 0}, {30, 0x10}, {30, 0}, {31, 0}};
    for (const auto& [frame, bits] : notes) {
        record.Note(frame, bits);
    }
    // Unchanged bits add no input line but still move the end: the last noted frame is 89, so the
    // record ends at 90.
    record.Note(89, 0);
    EXPECT_EQ(record.RunText(4321), Join(SampleLines));

    Framework::ReplayHeader next = SampleHeader();
    next.clock = 500;
    record.BeginRun(next, 0x4);
    EXPECT_EQ(record.Entries(), 1u);
    // "input" directly followed by frame 500 shows that nothing of the first run is left. With no
    // reading noted yet, the end is one past the clock, 501.
    EXPECT_NE(record.RunText(0).find("input\n500 0x4\nend 501\ntotal 0\n"), std::string::npos);
}

// ---- Played back: the recorded settings, nothing saved ------------------------------------------

using ReplaySettingsTest = FrameworkFixture;

TEST_F(ReplaySettingsTest, TheRecordedSettingsReplaceThePlayersAndNothingIsSaved) {
    const std::string players = "[Window]\nWindowSize=2\nFullScreen=0\n[Draw]\nHalfDraw=0\nFpsControl=2\n"
                                "[Sound]\nBgm=1\nSe=0\nSeVolume=40\n[Debug]\nCheat=0\nInfo=1\n"
                                "[Game]\nManiac=0\nSaint=0\nHighScore=99999\n";
    WriteSettings(players);
    // The recorded settings must be in the options before LoadSettings runs, as that call puts
    // them over the values from the player's file.
    app.options.replaySettings = SampleHeader().settings;
    app.LoadSettings();
    EXPECT_EQ(Framework::CurrentReplaySettings(app), SampleHeader().settings);
    // What only says how the game reaches the player stays the player's.
    EXPECT_TRUE(app.unlimitedFrameRate);
    // The volume stays at the player's 40 although Se itself was replaced, from 0 to 1.
    EXPECT_EQ(app.seVolume, 40);
    EXPECT_TRUE(app.debugInfo);

    trace.clear();
    // With a run under way there is something to keep as the best replay, so the missing file
    // below is due to the playback and not to an empty record.
    app.session = std::make_shared<Framework::SessionRecord>(SampleHeader());
    app.session->BeginRun(SampleHeader(), 0);
    Framework::UnlockManiac();
    Framework::SaveWindowSize(1);
    Framework::SaveHighScore(123456);
    EXPECT_EQ(ReadFile(app.options.settingsFile), players);
    EXPECT_FALSE(std::filesystem::exists(TempDir() / Framework::BestReplayName));
    EXPECT_EQ(app.highScore, 123456) << "the replay goes on with the values in memory";
    EXPECT_EQ(app.windowSize, 1);
    // Three saves give four events, because a high score reports both its setting and the best
    // replay. Each is still traced, with ok false and the reason, so a skipped save can be told
    // from one that was never tried.
    EXPECT_EQ(
        trace,
        (std::vector<std::string>{
            R"({"frame":0,"event":"save","section":"Game","key":"Maniac","value":"1","ok":false,"skipped":"replay"})",
            R"({"frame":0,"event":"save","section":"Window","key":"WindowSize","value":"1","ok":false,"skipped":"replay"})",
            R"({"frame":0,"event":"save","section":"Game","key":"HighScore","value":"123456","ok":false,"skipped":"replay"})",
            R"({"frame":0,"event":"bestReplay","ok":false,"skipped":"replay"})",
        }));
}

TEST_F(ReplaySettingsTest, ANewHighScoreKeepsTheRunAsBestReplayBesideTheSettings) {
    // The frame count only dates the trace event; the end of the replay comes from the last Note,
    // also at 89.
    app.frameCount = 89;
    app.session = std::make_shared<Framework::SessionRecord>(SampleHeader());
    app.session->BeginRun(SampleHeader(), 0);
    app.session->Note(30, 0x10);
    app.session->Note(31, 0);
    app.session->Note(89, 0);
    Framework::SaveHighScore(4321);
    const auto best = TempDir() / Framework::BestReplayName;
    // The saved score becomes the replay's total, which is why 4321 has to match the sample's last
    // line.
    EXPECT_EQ(ReadFile(best), Join(SampleLines));
    EXPECT_EQ(trace.back(), R"({"frame":89,"event":"bestReplay","path":")" + best.string() + R"(","ok":true})");
}

// A write killed (or failing) at any step of the save leaves the previous best run whole, or
// the new one whole once the rename has happened.
TEST_F(ReplaySettingsTest, AKilledWriteLeavesThePreviousBestReplayWhole) {
    const auto best = TempDir() / Framework::BestReplayName;
    // The content is only compared byte for byte and never parsed, so it needs just to differ from
    // the new run's text.
    const std::string previous = "wadamoku-replay 1\n# the previous best\n";
    // The step counts the file operations of one save, and the fault strikes at that one. A kill
    // at steps 1 to 5 must leave the old file; at step 6 the rename is already done, so the new
    // one is expected. Adding or reordering operations in the save shifts these numbers.
    const struct {
        int step;
        FaultyOps::Mode mode;
        bool newOnDisk;
    } cases[] = {{1, FaultyOps::Crash, false}, {2, FaultyOps::Crash, false}, {3, FaultyOps::Crash, false},
                 {4, FaultyOps::Crash, false}, {5, FaultyOps::Crash, false}, {6, FaultyOps::Crash, true},
                 {2, FaultyOps::Fail, false},  {3, FaultyOps::Fail, false},  {5, FaultyOps::Fail, false}};
    app.session = std::make_shared<Framework::SessionRecord>(SampleHeader());
    app.session->BeginRun(SampleHeader(), 0x10);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode == FaultyOps::Crash ? "killed" : "failing") + " at step " +
                     std::to_string(c.step));
        // The old file is put back for each case, since the kill at step 6 leaves the new run in
        // its place.
        WriteFile(best, previous);
        FaultyOps ops(c.step, c.mode);
        const bool ok = Framework::KeepBestRun(app, 700, ops);
        // The result matters only for a failing operation, which the save must report. A killed
        // process would never get to return one.
        if (c.mode == FaultyOps::Fail) {
            EXPECT_FALSE(ok);
        }
        EXPECT_EQ(ReadFile(best), c.newOnDisk ? app.session->RunText(700) : previous);
    }
}

} // namespace
} // namespace FrameworkTest
