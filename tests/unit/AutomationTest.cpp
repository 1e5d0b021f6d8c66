// Scripted input, the input record and the kit's input filter that joins them.
#include "FrameworkFixture.h"

#include "framework/automation/Automation.h"
#include "framework/automation/InputRecorder.h"
#include "framework/automation/SessionReplay.h"
#include "replay/InputScript.h"
#include "replay/Replay.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace FrameworkTest {
namespace {

using Entries = std::vector<std::pair<std::int32_t, std::int32_t>>;

using TestSupport::ReadFile;
using TestSupport::WriteFile;

// ---- The script reader -----------------------------------------------------------------------------

TEST(InputScript, GoodScriptsGiveTheirEntries) {
    // Each text is paired with the entries it must give, in file order. The cases also mark the
    // accepted limits: a frame may be written in hex (0x10 reads as 16) and may go up to
    // 2147483647, the largest 32-bit signed value, and the bits may go up to 0x3FFF.
    const std::vector<std::pair<std::string, Entries>> cases = {
        {"", {}},
        {"# only a comment\n\n   \n", {}},
        {"0 0\n30 16\n31 0\n", {{0, 0}, {30, 16}, {31, 0}}},
        {"5 0x10", {{5, 16}}},                         // no final newline
        {"\t7\t0X1000   # Escape\r\n", {{7, 0x1000}}}, // tabs, CRLF, comment after the entry
        {"0x10 0x3FFF\n", {{16, 0x3FFF}}},
        {"2147483647 1\n", {{2147483647, 1}}},
    };
    for (const auto& [text, entries] : cases) {
        SCOPED_TRACE(::testing::PrintToString(text));
        Framework::InputScript script;
        std::string error;
        ASSERT_TRUE(script.Parse(text, "s", error)) << error;
        EXPECT_EQ(script.Entries(), entries);
    }
}

TEST(InputScript, MalformedLinesAreRejectedWithTheirLineNumber) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"0 0\n12\n", "s:2: expected FRAME BITS"},
        {"0 0 0\n", "s:1: unexpected text after FRAME BITS"},
        {"# header\n\nx 1\n", "s:3: bad frame number 'x'"},
        {"-1 0\n", "s:1: bad frame number '-1'"},
        {"2147483648 0\n", "s:1: bad frame number"},
        {"1 0x4000\n", "s:1: bad button bits '0x4000'"},
        {"1 -16\n", "s:1: bad button bits"},
        {"1 16abc\n", "s:1: bad button bits"},
        {"1 0x\n", "s:1: bad button bits"},
        {"10 1\n5 0\n", "s:2: frame 5 does not come after frame 10"},
        {"10 1\n10 0\n", "s:2: frame 10 does not come after frame 10"},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(::testing::PrintToString(text));
        Framework::InputScript script;
        std::string error;
        EXPECT_FALSE(script.Parse(text, "s", error));
        // A substring search lets a case give only the part of the message it cares about, as
        // those for "1 -16" and "1 16abc" do.
        EXPECT_NE(error.find(message), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        // A failed parse leaves no entries, even when earlier lines were good: "0 0" comes before
        // the bad line "12" in the first case, yet nothing of it remains.
        EXPECT_TRUE(script.Entries().empty());
    }
}

TEST(InputScript, BitsAtHoldFromTheirFrameOn) {
    Framework::InputScript script;
    std::string error;
    ASSERT_TRUE(script.Parse("3 0x10\n5 0\n9 0x1000\n", "s", error));
    // Frames are taken on both sides of each entry. Before the first entry the bits are 0 (frame
    // 2), an entry counts from its own frame (3) until the next one takes over (5), and the last
    // entry holds without end (frame 100000 still gives 0x1000).
    const std::vector<std::pair<std::int32_t, std::int32_t>> expected = {{0, 0}, {2, 0}, {3, 0x10},   {4, 0x10},
                                                                         {5, 0}, {8, 0}, {9, 0x1000}, {100000, 0x1000}};
    for (const auto& [frame, bits] : expected) {
        EXPECT_EQ(script.BitsAt(frame), bits) << "frame " << frame;
    }
}

TEST(InputScript, LoadReportsAMissingFile) {
    Framework::InputScript script;
    std::string error;
    EXPECT_FALSE(script.Load("/nonexistent/dir/input.txt", error));
    EXPECT_EQ(error, "/nonexistent/dir/input.txt: cannot read the input script: No such file or directory");
}

// A script is a regular file or a FIFO that another program feeds; a folder or a device is
// refused with its reason (a folder would otherwise read as an empty script).
TEST(InputScript, LoadTakesOnlyARegularFileOrAFifo) {
    const auto dir = std::filesystem::path(WADAMOKU_TEST_TMP) / "InputScriptKinds";
    // Clears what an interrupted run may have left, since mkfifo fails when its path already
    // exists.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "folder");
    struct Case {
        std::string path;
        const char* error; // nullptr: loads
    };
    const Case cases[] = {
        {(dir / "folder").string(), "cannot read the input script: it is a folder"},
        {"/dev/null", "cannot read the input script: it is neither a regular file nor a FIFO"},
        {(dir / "fifo").string(), nullptr},
    };
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The FIFO's writer: another program handing the script over.
        std::thread writer;
        // Opening a FIFO for writing blocks until a reader opens it, so the writer needs a thread
        // of its own; on this thread it would wait forever for the Load below.
        if (c.error == nullptr) {
            // The stream is a temporary, so it closes at the end of the statement. That close
            // gives the reader its end of file.
            writer = std::thread([&] { std::ofstream(c.path) << "0 0\n5 0x10\n"; });
        }
        Framework::InputScript script;
        std::string error;
        const bool loaded = script.Load(c.path, error);
        // A std::thread destroyed while still joinable terminates the program, so the join comes
        // before the checks and the end of the loop body.
        if (writer.joinable()) {
            writer.join();
        }
        if (c.error == nullptr) {
            EXPECT_TRUE(loaded) << error;
            EXPECT_EQ(script.Entries(), (Entries{{0, 0}, {5, 0x10}}));
        } else {
            EXPECT_FALSE(loaded);
            EXPECT_EQ(error, c.path + ": " + c.error);
        }
    }
    std::filesystem::remove_all(dir);
}

// ---- The record -------------------------------------------------------------------------------------

TEST(InputRecorder, WritesTheHeaderTheFirstReadingEachChangeOncePerFrameAndTheEnd) {
    const auto path = std::filesystem::path(WADAMOKU_TEST_TMP) / "InputRecorder.txt";
    std::filesystem::create_directories(path.parent_path());
    struct Case {
        std::vector<std::pair<std::int32_t, std::int32_t>> notes; // frame, bits
        std::string lines;                                        // after the header
    };
    // A line is written only when the bits differ from the last accepted reading, and the end line
    // is the last noted frame plus one. With 5:0x10, 6:0x10, 7:0, frame 6 adds nothing and the end
    // is 8. In the last case the second reading of frame 1 is dropped, so frame 2 is compared with
    // 0 and its 0x8 gets a line.
    const std::vector<Case> cases = {
        {{}, ""},
        {{{0, 0}, {1, 0}, {2, 0}}, "0 0x0\nend 3\n"},
        {{{5, 0x10}, {6, 0x10}, {7, 0}}, "5 0x10\n7 0x0\nend 8\n"},       // the first reading need not be at frame 0
        {{{0, 0}, {0, 0x1000}, {1, 0x1000}}, "0 0x0\n1 0x1000\nend 2\n"}, // a second reading in a frame is ignored
        {{{0, 8}, {1, 0}, {1, 8}, {2, 8}}, "0 0x8\n1 0x0\n2 0x8\nend 3\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        {
            // The recorder lives in an inner scope, so it is destroyed before the file is read
            // back.
            Framework::InputRecorder recorder;
            std::string error;
            ASSERT_TRUE(recorder.Open(path.string(), error)) << error;
            recorder.Begin("header\n");
            for (const auto& [frame, bits] : c.notes) {
                recorder.Note(frame, bits);
            }
            recorder.Finish();
        }
        EXPECT_EQ(ReadFile(path), "header\n" + c.lines);
    }
    std::filesystem::remove(path);
}

// ---- The filter, the record and the seed ---------------------------------------------------------

using AutomationTest = FrameworkFixture;

TEST_F(AutomationTest, ScriptReplacesTheDeviceAndTheRecordReplaysIt) {
    const auto script = TempDir() / "in.txt";
    const auto record = TempDir() / "out.txt";
    WriteFile(script, "2 0x10\n4 0\n");
    // Prepare takes the file paths from these options, so they are set before it is called.
    app.options.inputFile = script.string();
    app.options.recordFile = record.string();
    Framework::Automation automation;
    std::string error;
    ASSERT_TRUE(automation.Prepare(app.options, error)) << error;
    // The 7 is the seed; it must come back in the record's header and in the replay loaded from
    // it.
    automation.Install(kit, 7);
    kit.buttonBits = Platform::BitLeft | Platform::BitEscape; // ignored while a script runs

    std::vector<std::int32_t> seen;
    for (std::int32_t frame = 0; frame < 6; ++frame) {
        // The filter goes by the application's frame count, so it is set before the bits are read;
        // the script's entry for frame 2 shows up in the third reading.
        app.frameCount = frame;
        seen.push_back(kit.GetButtonBits());
        kit.IsEscapeHeld(); // later reads in the same pass add nothing to the record
    }
    EXPECT_EQ(seen, (std::vector<std::int32_t>{0, 0, 0x10, 0x10, 0, 0}));
    // Finish adds the "end 6" line, one past the last frame read, which the replay below reports
    // as its end frame.
    automation.Finish();
    const std::string header = Framework::FormatReplayHeader(Framework::CaptureReplayHeader(app, 7));
    EXPECT_EQ(ReadFile(record), header + "0 0x0\n2 0x10\n4 0x0\nend 6\n");
    // The session's record in memory has the same header, and keeps nothing while no run is under
    // way.
    ASSERT_NE(app.session, nullptr);
    EXPECT_EQ(Framework::FormatReplayHeader(app.session->Header()), header);
    EXPECT_EQ(app.session->Entries(), 0u);

    // The record read back as a replay gives the same seed and bits.
    Framework::Replay replay;
    ASSERT_TRUE(replay.Load(record.string(), error)) << error;
    EXPECT_EQ(replay.Header().seed, 7u);
    EXPECT_EQ(replay.EndFrame(), 6);
    for (std::int32_t frame = 0; frame < 6; ++frame) {
        EXPECT_EQ(replay.Script().BitsAt(frame), seen[static_cast<std::size_t>(frame)]) << frame;
    }
}

TEST_F(AutomationTest, WithoutAScriptTheDeviceBitsPassThroughTheAddedSources) {
    const auto record = TempDir() / "out.txt";
    app.options.recordFile = record.string();
    Framework::Automation automation;
    std::string error;
    ASSERT_TRUE(automation.Prepare(app.options, error)) << error;
    // The source works on the device's bits and the record keeps its result: Down with button 1 is
    // written as 0x11, and button 1 alone as 0x10.
    automation.AddInputSource([](std::int32_t bits) { return bits | Platform::BitButton1; });
    automation.Install(kit, 7);
    kit.buttonBits = Platform::BitDown;
    app.frameCount = 3;
    EXPECT_EQ(kit.GetButtonBits(), Platform::BitDown | Platform::BitButton1);
    kit.buttonBits = 0;
    app.frameCount = 4;
    EXPECT_EQ(kit.GetButtonBits(), Platform::BitButton1);
    // Finish has not been called, so there is no end line, yet both entries can already be read
    // from the file.
    EXPECT_EQ(ReadFile(record),
              Framework::FormatReplayHeader(Framework::CaptureReplayHeader(app, 7)) + "3 0x11\n4 0x10\n");
}

TEST_F(AutomationTest, InstallSeedsTheKitsGenerator) {
    Framework::Automation automation;
    // Prepare is not called here: Install seeds the generator without any input or record file.
    automation.Install(kit, 99);
    Platform::FakeKit other;
    other.SeedRandom(99);
    // Two generators with the same seed must agree draw by draw, so both are asked for the same
    // range in the same order.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(kit.GetRandom(1000), other.GetRandom(1000)) << i;
    }
}

TEST_F(AutomationTest, PrepareFailsOnFilesItCannotUse) {
    WriteFile(TempDir() / "bad.txt", "0 0\nfive 1\n");
    struct Case {
        Framework::LaunchOptions options;
        std::string message;
    };
    // Each case sets a single option and leaves the others at their defaults, so the failure can
    // only come from that file.
    std::vector<Case> cases(4);
    cases[0].options.inputFile = (TempDir() / "missing.txt").string();
    cases[0].message = "missing.txt: cannot read the input script";
    cases[1].options.inputFile = (TempDir() / "bad.txt").string();
    cases[1].message = "bad.txt:2: bad frame number 'five'";
    // The parent folders do not exist, so the file cannot be created; the trace case below relies
    // on the same thing.
    cases[2].options.recordFile = (TempDir() / "no" / "such" / "dir.txt").string();
    cases[2].message = "dir.txt: cannot write the input record";
    cases[3].options.traceFile = (TempDir() / "no" / "trace.jsonl").string();
    cases[3].message = "trace.jsonl: cannot write the trace";
    for (Case& c : cases) {
        SCOPED_TRACE(c.message);
        Framework::Automation automation;
        std::string error;
        EXPECT_FALSE(automation.Prepare(c.options, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

} // namespace
} // namespace FrameworkTest
