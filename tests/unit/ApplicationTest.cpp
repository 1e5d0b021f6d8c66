// The application object: start-up steps, frame pacing, the main-loop pass and the entry steps.
#include "FrameworkFixture.h"

#include "framework/Application.h"
#include "platform/FakeKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace FrameworkTest {
namespace {

using Framework::Application;
using Framework::FrameTimer;
using Platform::FakeCall;

// Reduces recorded calls to their names, so that a test can compare a whole sequence at once and a
// mismatch prints the full order. Arguments are checked apart, by index or through CallsOf.
std::vector<std::string> Ops(const std::vector<FakeCall>& calls) {
    std::vector<std::string> ops;
    for (const FakeCall& c : calls) {
        ops.push_back(c.op);
    }
    return ops;
}

// ---- Frame pacing ------------------------------------------------------------------------------

struct PacingStep {
    std::int32_t ms; // the kit's counter at the call
    bool due;
    std::int32_t fps; // the application's fps after the call
};

// Calls IsFrameDue directly, with no main loop around it: a test puts the kit's counter where it
// wants it and looks at the answer and at the fps that the call leaves behind.
class PacingTest : public FrameworkFixture {
protected:
    void SetUp() override {
        FrameworkFixture::SetUp();
        // IsFrameDue is false without a timer, and InitLibrary, which would make one, is not run
        // here. A new timer starts with lastFrame and windowStart at 0.
        app.frameTimer = std::make_unique<FrameTimer>();
        // Keeps the counter where a step put it. The wrap test turns this back on, because there
        // the sleeps must move the clock.
        kit.sleepAdvancesClock = false;
    }
    // The steps share one timer, so their order matters: each expected value depends on the frames
    // that ran in the steps before it. EXPECT lets the later steps report as well after one fails.
    void Check(const std::vector<PacingStep>& steps) {
        for (std::size_t i = 0; i < steps.size(); ++i) {
            kit.milliseconds = steps[i].ms;
            EXPECT_EQ(app.IsFrameDue(), steps[i].due) << "step " << i << " at " << steps[i].ms << " ms";
            EXPECT_EQ(app.fps, steps[i].fps) << "step " << i << " at " << steps[i].ms << " ms";
        }
    }
};

// The 5 at the end counts the frames at 1'000'016, 1'000'040, 1'000'056, 1'000'990 and 1'001'006.
// The frame at 1'000'000 was counted in the window it closed. Until a window closes, fps keeps its
// last value, here 1.
TEST_F(PacingTest, NextFrameIsDueAnIntervalAfterTheFrameThatRanNotAfterTheDueTime) {
    Check({
        {1'000'000, true, 1},  // the first frame closes the window that began at time 0
        {1'000'015, false, 1}, // 15 ms is not enough
        {1'000'016, true, 1},  // 16 ms after the last frame
        {1'000'040, true, 1},  // late: the next one is due at 1'000'056, not 1'000'048
        {1'000'048, false, 1}, //
        {1'000'055, false, 1}, //
        {1'000'056, true, 1},  //
        {1'000'990, true, 1},  // the window that began at 1'000'000 is still open
        {1'001'005, false, 1}, //
        {1'001'006, true, 5},  // closes it; this frame counts in the window it closes
    });
}

// SDL's clock starts near 0, not at a system uptime: the first frame still comes at once and
// closes the first window, so the overlay reads 1 rather than 0 for the first second.
TEST_F(PacingTest, AClockStartingAt5MsStillClosesTheFirstWindowWithTheFirstFrame) {
    // At 1004 the window is 999 ms old, one short of closing; at 1021 it is 1016 ms old. Its three
    // frames are those at 21, 1004 and 1021.
    Check({
        {5, true, 1},    // due at once, and closes the first window
        {20, false, 1},  // 15 ms after it
        {21, true, 1},   //
        {1004, true, 1}, // the window that began at 5 ms is still open
        {1021, true, 3}, // closes it with its third frame
    });
}

TEST_F(PacingTest, TheFirstFrameIsDueAtOnceWhateverTheClockStartsAt) {
    // The starts lie on both sides of the 16 ms interval and of the 1000 ms window, where a plain
    // comparison with a zero lastFrame or windowStart would change its answer, and just below the
    // top of the 31-bit counter.
    for (const std::int32_t start : {0, 1, 15, 16, 999, 1000, 1001, 1'000'000, 0x7FFFFFF0}) {
        for (const bool unlimited : {false, true}) {
            SCOPED_TRACE(std::to_string(start) + (unlimited ? " ms, unlimited" : " ms"));
            // Each combination needs an application that has not run a frame. With the old one fps
            // would already be 1, and the check below would pass even if the window had not
            // closed.
            RenewApplication();
            app.unlimitedFrameRate = unlimited;
            app.frameTimer = std::make_unique<FrameTimer>();
            kit.milliseconds = start;
            EXPECT_TRUE(app.IsFrameDue());
            EXPECT_EQ(app.fps, 1);
        }
    }
}

// The second call comes in the same millisecond as the first and is still a frame. The window that
// opens at 5'000 closes at 6'000, so exactly 1000 ms is enough, with the frames at 5'000, 5'001
// and 6'000 in it.
TEST_F(PacingTest, UnlimitedFrameRateMakesEveryCallAFrame) {
    app.unlimitedFrameRate = true;
    Check({
        {5'000, true, 1},
        {5'000, true, 1},
        {5'001, true, 1},
        {6'000, true, 3},
    });
}

TEST_F(PacingTest, WithoutATimerNoFrameIsDue) {
    app.frameTimer.reset();
    // At this time a new timer would report a frame as due, as the first step of the interval test
    // shows, so the false comes from the missing timer alone.
    kit.milliseconds = 1'000'000;
    EXPECT_FALSE(app.IsFrameDue());
}

// A loop that sleeps 1 ms per pass, started shortly before the 31-bit counter wraps: frames keep
// coming every 16 ms across the wrap and the fps window keeps closing.
TEST_F(PacingTest, FramesKeepComingAcrossTheCounterWrap) {
    kit.sleepAdvancesClock = true;
    // 256 ms before the counter wraps, so the wrap falls early in the loop and most passes run
    // after it.
    kit.milliseconds = 0x7FFFFF00;
    std::vector<std::uint32_t> dueAt;
    bool wrapped = false;
    // 3000 passes of 1 ms leave room for two full fps windows of 1008 ms after the first frame.
    // The wrap falls inside the first of them, and the second runs wholly after it.
    for (int pass = 0; pass < 3000; ++pass) {
        const std::int32_t before = kit.milliseconds;
        kit.Sleep(1);
        // The counter otherwise only grows here, so a smaller value after a sleep marks the wrap.
        // The assertion after the loop makes sure the test really crossed it.
        wrapped = wrapped || kit.milliseconds < before;
        if (app.IsFrameDue()) {
            dueAt.push_back(static_cast<std::uint32_t>(kit.milliseconds));
        }
    }
    ASSERT_TRUE(wrapped);
    // 3000 ms at 16 ms spacing gives 188 frames. The loose bound only rules out a loop that
    // stalled at the wrap, which the gap check alone would miss, since it sees no gap after the
    // last frame.
    ASSERT_GT(dueAt.size(), 150u);
    for (std::size_t i = 1; i < dueAt.size(); ++i) {
        // Masking to 31 bits makes the difference right across the wrap: from 0x7FFFFFF1 to 1 the
        // unsigned subtraction gives 0x80000010, and the mask leaves 16.
        const std::uint32_t gap = (dueAt[i] - dueAt[i - 1]) & 0x7FFFFFFFu;
        ASSERT_EQ(gap, 16u) << "frame " << i << " at " << dueAt[i];
    }
    // 1 ms sleeps and 16 ms spacing: 63 frames close each window of at least 1000 ms.
    EXPECT_EQ(app.fps, 63);
}

// ---- Start-up ----------------------------------------------------------------------------------

struct WindowSizeCase {
    // The number written to the settings file; width and height are the surface expected for it.
    int windowSize;
    int width;
    int height;
};

class WindowSizeTest : public FrameworkFixture, public ::testing::WithParamInterface<WindowSizeCase> {};

TEST_P(WindowSizeTest, PicksTheSurfaceAndAsksTheKitForIt) {
    const WindowSizeCase& c = GetParam();
    // The size goes in through the settings file rather than the field, so the test covers both
    // the reading of the value and the choice of the surface.
    WriteSettings("[Window]\nWindowSize=" + std::to_string(c.windowSize) + "\n");
    ASSERT_EQ(app.PreInitLibrary(), 0);
    EXPECT_EQ(app.screenWidth, c.width);
    EXPECT_EQ(app.screenHeight, c.height);
    const auto modes = kit.CallsOf("SetScreenMode");
    ASSERT_EQ(modes.size(), 1u);
    EXPECT_EQ(modes[0].ints, (std::vector<long long>{c.width, c.height, 32, 60}));
}

// Sizes 0 to 2 pick their own entry of the mode tables. 3, 7 and -1 lie outside the tables and
// must give 640 x 480, the same as size 2, instead of indexing past either end.
INSTANTIATE_TEST_SUITE_P(Layouts, WindowSizeTest,
                         ::testing::Values(WindowSizeCase{0, 512, 384}, WindowSizeCase{1, 640, 384},
                                           WindowSizeCase{2, 640, 480}, WindowSizeCase{3, 640, 480},
                                           WindowSizeCase{7, 640, 480}, WindowSizeCase{-1, 640, 480}));

TEST_F(FrameworkFixture, PreInitLibraryConfiguresTheKitInOrder) {
    struct Case {
        const char* settings;
        // The braces hold the operation, its integers, its reals and its text. The reals are empty
        // throughout and are not compared.
        std::vector<FakeCall> expected;
    };
    // An empty file gives the default calls; the second file turns the switches round.
    // FullScreen=1 becomes SetWindowed 0, and SetWindowPosition appears only with
    // DefaultPosition=0, which is why the second list is one call longer.
    const std::vector<Case> cases = {
        {"",
         {{"SetWindowCaption", {}, {}, "Wadamoku"},
          {"SetWindowed", {1}, {}, ""},
          {"SetHardwareAcceleration", {1}, {}, ""},
          {"SetWaitVSync", {1}, {}, ""},
          {"SetScreenMode", {640, 480, 32, 60}, {}, ""},
          {"SetLogOutput", {0}, {}, ""},
          {"SetDisplayAdapter", {0}, {}, ""}}},
        {"[Window]\nFullScreen=1\nWindowSize=0\nGraphicDevice=1\nDefaultPosition=0\nPositionX=10\nPositionY=-20\n"
         "[Draw]\nHardware=0\nFpsControl=0\n[Debug]\nLog=1\n",
         {{"SetWindowCaption", {}, {}, "Wadamoku"},
          {"SetWindowed", {0}, {}, ""},
          {"SetHardwareAcceleration", {0}, {}, ""},
          {"SetWaitVSync", {0}, {}, ""},
          {"SetScreenMode", {512, 384, 32, 60}, {}, ""},
          {"SetLogOutput", {1}, {}, ""},
          {"SetWindowPosition", {10, -20}, {}, ""},
          {"SetDisplayAdapter", {1}, {}, ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        RenewApplication();
        // The options belong to the application object, so the path is set again on the renewed
        // one before PreInitLibrary reads the file.
        app.options.settingsFile = (TempDir() / "Game.ini").string();
        WriteSettings(c.settings);
        kit.ClearCalls();
        ASSERT_EQ(app.PreInitLibrary(), 0);
        // The counts must agree before the loop, which indexes the kit's log by the length of the
        // expected list.
        ASSERT_EQ(kit.calls.size(), c.expected.size()) << ::testing::PrintToString(Ops(kit.calls));
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(kit.calls[i].op, c.expected[i].op) << i;
            EXPECT_EQ(kit.calls[i].ints, c.expected[i].ints) << c.expected[i].op;
            EXPECT_EQ(kit.calls[i].text, c.expected[i].text) << c.expected[i].op;
        }
    }
}

TEST_F(FrameworkFixture, LoadSettingsTracesEveryFieldItSets) {
    ASSERT_EQ(app.LoadSettings(), 0);
    ASSERT_EQ(trace.size(), 1u);
    // The whole line is compared, so the names and the order of the fields are fixed as well as
    // their values. Both volumes read 255 although the fields are constructed as 0: that default
    // comes from the load.
    EXPECT_EQ(trace[0], "{\"frame\":0,\"event\":\"settings\",\"fullScreen\":false,\"windowSize\":2,"
                        "\"graphicDevice\":0,\"defaultPosition\":true,\"positionX\":0,\"positionY\":0,"
                        "\"hardware\":true,\"unlimitedFrameRate\":false,\"waitVSync\":true,\"halfDraw\":false,"
                        "\"bgmOn\":true,\"seOn\":true,\"seVolume\":255,\"bgmVolume\":255,\"debugLog\":false,"
                        "\"debugInfo\":false,\"debugCheat\":false,\"maniacUnlocked\":false,\"saintUnlocked\":false,"
                        "\"highScore\":0,\"path\":" +
                            Framework::JsonQuote(app.options.settingsFile) + "}");

    // Leaves trace[0] for the line of the second load.
    trace.clear();
    // Both volumes are out of range on purpose: 300 must come out as 255 and -5 as 0. FpsControl=3
    // gives an unlimited frame rate with vertical sync still on, whereas 0 turns the sync off.
    WriteSettings("[Draw]\nFpsControl=3\nHalfDraw=1\n[Sound]\nSeVolume=300\nBgmVolume=-5\n[Game]\nSaint=1\n"
                  "HighScore=1234\n");
    ASSERT_EQ(app.LoadSettings(), 0);
    ASSERT_EQ(trace.size(), 1u);
    // Only the fields that matter here are looked for. The comma after 1234 keeps a longer number
    // such as 12345 from matching.
    for (const char* field : {"\"unlimitedFrameRate\":true,\"waitVSync\":true,\"halfDraw\":true",
                              "\"seVolume\":255,\"bgmVolume\":0", "\"saintUnlocked\":true,\"highScore\":1234,"}) {
        EXPECT_NE(trace[0].find(field), std::string::npos) << field << " in " << trace[0];
    }
}

TEST_F(FrameworkFixture, InitLibraryStartsTheKitAndCreatesTimerInputAndFirstScene) {
    WriteSettings("[Sound]\nBgmVolume=100\n");
    UseFirstScene("First");
    ASSERT_EQ(app.PreInitLibrary(), 0);
    // PreInitLibrary has already recorded its kit calls and its settings line; both logs are
    // emptied so that the exact comparisons below see InitLibrary alone.
    kit.ClearCalls();
    trace.clear();
    ASSERT_EQ(app.InitLibrary(), 0);
    EXPECT_EQ(Ops(kit.calls), (std::vector<std::string>{"Init", "SetDrawTargetBackBuffer", "SetTransparentColor",
                                                        "SetMidiMode", "SetMusicVolume"}));
    EXPECT_EQ(kit.CallsOf("SetTransparentColor")[0].ints, (std::vector<long long>{255, 0, 255}));
    EXPECT_EQ(kit.CallsOf("SetMidiMode")[0].ints, (std::vector<long long>{0}));
    EXPECT_EQ(kit.CallsOf("SetMusicVolume")[0].ints, (std::vector<long long>{100}));
    ASSERT_TRUE(app.frameTimer);
    EXPECT_EQ(app.frameTimer->intervalMs, 16);
    EXPECT_EQ(app.frameTimer->frames, 0);
    EXPECT_EQ(app.frameTimer->lastFrame, 0);
    ASSERT_TRUE(app.input);
    EXPECT_EQ(app.input->raw, 0);
    ASSERT_TRUE(app.scene);
    EXPECT_EQ(trace, (std::vector<std::string>{"{\"frame\":0,\"event\":\"scene\",\"name\":\"First\"}"}));
}

TEST_F(FrameworkFixture, WithoutAFirstSceneFactoryInitLibraryMakesNoScene) {
    // The entry point names the loading screen; the framework knows no scene of its own.
    Start();
    EXPECT_FALSE(app.scene);
    EXPECT_TRUE(TestSupport::EventLines(trace, "scene").empty());
}
// Run on an application whose start-up step fails.
class FailingPreInit : public Application {
public:
    // Fails before any kit call is made. Run reaches this override because PreInitLibrary is
    // virtual, so no kit setting is needed to bring the failure about.
    std::int32_t PreInitLibrary() override { return -1; }
};

TEST_F(FrameworkFixture, StartUpFailureShowsTheMessageBoxAndGivesMinusOne) {
    {
        SCOPED_TRACE("kit initialisation fails");
        kit.initResult = -1;
        EXPECT_EQ(app.Run(), -1);
        const auto boxes = kit.CallsOf("ShowMessageBox");
        ASSERT_EQ(boxes.size(), 1u);
        // The fake kit records the title and the message of the box as one text, joined by '|'.
        EXPECT_EQ(boxes[0].text, "Init Error|DirectXの初期化に失敗しました");
        EXPECT_EQ(kit.presents, 0);
        EXPECT_FALSE(app.scene);
    }
    {
        SCOPED_TRACE("PreInitLibrary reports failure");
        kit.ClearCalls();
        // Kit initialisation would succeed again from here on, so the second failure can only come
        // from PreInitLibrary.
        kit.initResult = 0;
        FailingPreInit failing;
        EXPECT_EQ(failing.Run(), -1);
        const auto boxes = kit.CallsOf("ShowMessageBox");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "Init Error|フレームワークの初期化に失敗しました(PreInitLibrary)");
        // Start-up stops at the first step that fails, so the kit is never initialised.
        EXPECT_EQ(kit.CountOf("Init"), 0);
    }
}

// ---- The main-loop pass ------------------------------------------------------------------------

// A scene that draws one box and leaves the draw state changed.
class MessyScene : public Framework::SceneBase {
public:
    // Three unequal brightness levels and an additive blend are left set, so the pass has
    // something to undo after the scene; a scene that tidied up after itself would hide a missing
    // reset.
    void Draw() override {
        Platform::Kit& kit = Platform::GetKit();
        kit.SetDrawBright(10, 20, 30);
        kit.SetDrawBlendMode(Platform::BlendAdd, 128);
        kit.DrawBox(1, 2, 3, 4, 5, true);
    }
};

TEST_F(FrameworkFixture, PassClearsRunsTheSceneResetsDrawStateAndPresents) {
    app.firstSceneFactory = [] { return new MessyScene(); };
    Start();
    // Drops the start-up calls, so that index 0 is ClearScreen and the fixed indexes below hold.
    kit.ClearCalls();
    ASSERT_TRUE(RunFrames(1));
    EXPECT_EQ(Ops(kit.calls), (std::vector<std::string>{"ClearScreen", "SetDrawBright", "SetDrawBlendMode", "DrawBox",
                                                        "SetDrawBright", "SetDrawBlendMode", "Present"}));
    // Calls 4 and 5 come from the pass, not from the scene: brightness and blending go back to
    // neutral before anything else is drawn or the next frame starts.
    EXPECT_EQ(kit.calls[4].ints, (std::vector<long long>{255, 255, 255}));
    EXPECT_EQ(kit.calls[5].ints, (std::vector<long long>{Platform::BlendNone, 0}));
    EXPECT_EQ(app.frameCount, 1);
    EXPECT_EQ(kit.pumps, 1);
}

TEST_F(FrameworkFixture, PassWithoutADueFrameOnlySleeps) {
    UseFirstScene("A");
    Start();
    ASSERT_TRUE(RunFrames(1));
    kit.ClearCalls();
    const std::int32_t before = kit.milliseconds;
    // A frame has just run, so this pass falls inside the 16 ms interval. It sleeps 1 ms, which
    // moves the fake clock by one, and neither clears nor presents the screen.
    EXPECT_TRUE(app.MainLoopPass());
    EXPECT_EQ(kit.milliseconds, before + 1);
    EXPECT_TRUE(kit.calls.empty());
    EXPECT_EQ(app.frameCount, 1);
}

struct OverlayCase {
    int windowSize;
    // 30 px in from the right edge: 640 - 30 = 610 and 512 - 30 = 482.
    int textX;
    // Full surface width and 384 px high, centred: on a 480 px surface (480 - 384) / 2 = 48, so it
    // runs from 48 to 432.
    std::vector<long long> band; // x1, y1, x2, y2
    // The 512 x 384 part of the band, centred across: (640 - 512) / 2 = 64, so it runs from 64 to
    // 576. On the 512 px surface it equals the band.
    std::vector<long long> area;
};

class OverlayTest : public FrameworkFixture, public ::testing::WithParamInterface<OverlayCase> {};

TEST_P(OverlayTest, DrawsFpsAndTheTwoOutlinesAfterTheScene) {
    const OverlayCase& c = GetParam();
    WriteSettings("[Window]\nWindowSize=" + std::to_string(c.windowSize) + "\n[Debug]\nInfo=1\n");
    app.firstSceneFactory = [] { return new MessyScene(); };
    Start();
    kit.ClearCalls();
    ASSERT_TRUE(RunFrames(1));
    const auto ops = Ops(kit.calls);
    // The overlay calls follow the reset of the draw state, so the brightness and blending that
    // the scene left behind do not colour them.
    ASSERT_EQ(ops,
              (std::vector<std::string>{"ClearScreen", "SetDrawBright", "SetDrawBlendMode", "DrawBox", "SetDrawBright",
                                        "SetDrawBlendMode", "DrawText", "DrawBox", "DrawBox", "Present"}));
    EXPECT_EQ(kit.calls[6].ints, (std::vector<long long>{c.textX, 0, 0xFF0000}));
    // The rate is padded to three characters. It is 1 because the first frame closes the first fps
    // window.
    EXPECT_EQ(kit.calls[6].text, "  1");
    // Adds the last two arguments of DrawBox to the corners: the green colour and 0 for not
    // filled.
    auto outline = [](std::vector<long long> corners) {
        corners.push_back(0x00FF00);
        corners.push_back(0);
        return corners;
    };
    EXPECT_EQ(kit.calls[7].ints, outline(c.band));
    EXPECT_EQ(kit.calls[8].ints, outline(c.area));
}

INSTANTIATE_TEST_SUITE_P(Layouts, OverlayTest,
                         ::testing::Values(OverlayCase{2, 610, {0, 48, 640, 432}, {64, 48, 576, 432}},
                                           OverlayCase{1, 610, {0, 0, 640, 384}, {64, 0, 576, 384}},
                                           OverlayCase{0, 482, {0, 0, 512, 384}, {0, 0, 512, 384}}));

TEST_F(FrameworkFixture, HalfDrawUpdatesEveryFrameButDrawsAndPresentsEvenFramesOnly) {
    WriteSettings("[Draw]\nHalfDraw=1\n");
    UseFirstScene("A");
    Start();
    std::vector<int> presentedAt;
    for (int i = 0; i < 6; ++i) {
        const int presentsBefore = kit.presents;
        // Read before the pass, which raises frameCount, so that it is the number of the frame
        // being run.
        const int frame = app.frameCount;
        ASSERT_TRUE(RunFrames(1));
        if (kit.presents > presentsBefore) {
            presentedAt.push_back(frame);
        }
    }
    EXPECT_EQ(presentedAt, (std::vector<int>{0, 2, 4}));
    EXPECT_EQ(log, (std::vector<std::string>{"A.update 0", "A.draw 0", "A.update 1", "A.update 2", "A.draw 2",
                                             "A.update 3", "A.update 4", "A.draw 4", "A.update 5"}));
    // The scene's own counter follows the updates, not the draws, so leaving out every second draw
    // does not slow the scene down.
    EXPECT_EQ(app.scene->frame, 6);
    EXPECT_EQ(app.frameCount, 6);
}

TEST_F(FrameworkFixture, ScreenshotsAreSavedAfterTheFrameIsDrawnAndBeforeItIsPresented) {
    WriteSettings("[Debug]\nInfo=1\n");
    UseFirstScene("A");
    app.options.frames = 5;
    app.options.screenshots = {{2, "two.png"}, {4, "four.png"}, {2, "again.png"}, {9, "never.png"}};
    // Frame 9 is never reached: that screenshot is missing, which the exit code says.
    ASSERT_EQ(app.Run(), Framework::ExitValue(Framework::ExitCode::WriteFailed));
    std::vector<std::string> seen;
    int frame = 0;
    for (const FakeCall& c : kit.calls) {
        if (c.op == "Present") {
            ++frame;
        } else if (c.op == "SaveScreenshot") {
            seen.push_back(std::to_string(frame) + " " + c.text);
        }
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"2 two.png", "2 again.png", "4 four.png"}));
    // Each one follows the overlay of its frame.
    for (std::size_t i = 0; i < kit.calls.size(); ++i) {
        if (kit.calls[i].op == "SaveScreenshot") {
            EXPECT_TRUE(kit.calls[i - 1].op == "DrawBox" || kit.calls[i - 1].op == "SaveScreenshot") << i;
        }
    }
}

// ---- Ending the loop -----------------------------------------------------------------------------

TEST_F(FrameworkFixture, LoopEndsInOrderAndShutsTheKitDown) {
    struct Case {
        const char* what;
        std::function<void(FrameworkFixture&, SpyScene&)> arrange;
        int exitCode;
        int frames;   // frameCount at the end
        int presents; // frames shown
    };
    const std::vector<Case> cases = {
        {"frame limit", [](FrameworkFixture& f, SpyScene&) { f.app.options.frames = 5; }, 0, 5, 5},
        {"frame limit 0", [](FrameworkFixture& f, SpyScene&) { f.app.options.frames = 0; }, 0, 0, 0},
        {"window closed", [](FrameworkFixture& f, SpyScene&) { f.kit.quitAfterPumps = 3; }, 0, 3, 3},
        {"quitOnEscape",
         [](FrameworkFixture& f, SpyScene& s) {
             f.app.quitOnEscape = true;
             s.onUpdate = [&f](SpyScene& self) {
                 if (self.frame == 2) {
                     f.kit.buttonBits = Platform::BitEscape;
                 }
             };
         },
         0, 3, 3},
        {"escape ignored without quitOnEscape",
         [](FrameworkFixture& f, SpyScene&) {
             f.kit.buttonBits = Platform::BitEscape;
             f.app.options.frames = 4;
         },
         0, 4, 4},
        {"running cleared by the scene: the pass finishes",
         [](FrameworkFixture& f, SpyScene& s) {
             s.onUpdate = [&f](SpyScene& self) {
                 if (self.frame == 1) {
                     f.app.running = false;
                 }
             };
         },
         0, 2, 2},
        {"running cleared with a failure code",
         [](FrameworkFixture& f, SpyScene& s) {
             s.onUpdate = [&f](SpyScene&) {
                 f.app.running = false;
                 f.app.exitCode = 1;
             };
         },
         1, 1, 1},
        {"a screenshot that cannot be written: the run goes on to its end",
         [](FrameworkFixture& f, SpyScene&) {
             f.app.options.frames = 4;
             f.app.options.screenshots = {{1, "a.png"}};
             f.kit.screenshotError = ENOSPC;
         },
         Framework::ExitValue(Framework::ExitCode::WriteFailed), 4, 4},
        {"a failed load after a failed write: the load's code",
         [](FrameworkFixture& f, SpyScene& s) {
             f.app.options.screenshots = {{0, "a.png"}};
             f.kit.screenshotError = ENOSPC;
             s.onUpdate = [&f](SpyScene& self) {
                 if (self.frame == 2) {
                     f.app.running = false;
                     f.app.exitCode = 1;
                 }
             };
         },
         1, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RenewApplication();
        app.options.settingsFile = (TempDir() / "Game.ini").string();
        kit = Platform::FakeKit();
        kit.milliseconds = 1'000'000;
        SpyScene* scene = UseFirstScene("A");
        c.arrange(*this, *scene);
        EXPECT_EQ(app.Run(), c.exitCode);
        EXPECT_EQ(app.frameCount, c.frames);
        EXPECT_EQ(kit.presents, c.presents);
        ASSERT_FALSE(kit.calls.empty());
        EXPECT_EQ(kit.calls.back().op, "Shutdown");
        EXPECT_EQ(kit.CountOf("Shutdown"), 1);
    }
}

// A file that cannot be written is said once, whatever number of writes fail; each file has its
// line. The first failure sets the exit code, unless one is set already.
TEST_F(FrameworkFixture, WriteFailuresAreSaidOncePerFile) {
    app.options.screenshots = {{0, "a.png"}, {1, "a.png"}, {1, "b.png"}};
    kit.screenshotError = ENOSPC;
    UseFirstScene("A");
    Start();
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(RunFrames(2)) << "the game goes on";
    app.ReportWriteFailure("t.jsonl", "the trace", EIO);
    app.ReportWriteFailure("t.jsonl", "the trace", EIO);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "wadamoku: a.png: cannot write the screenshot: No space left on device\n"
                   "wadamoku: b.png: cannot write the screenshot: No space left on device\n"
                   "wadamoku: t.jsonl: cannot write the trace: Input/output error\n");
    EXPECT_EQ(kit.CountOf("SaveScreenshot"), 3);
    EXPECT_EQ(app.exitCode, Framework::ExitValue(Framework::ExitCode::WriteFailed));

    RenewApplication();
    app.exitCode = 1;
    ::testing::internal::CaptureStderr();
    app.ReportWriteFailure("r.txt", "the input record", ENOSPC);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "wadamoku: r.txt: cannot write the input record: No space left on device\n");
    EXPECT_EQ(app.exitCode, 1) << "a failure already set stays";
}

// ---- Destruction ---------------------------------------------------------------------------------

struct Teardown {
    // Not owned; the probes look through it at the application while that is being destroyed.
    const Application* app = nullptr;
    std::vector<std::string> log;
};

class ProbeScene : public Framework::SceneBase {
public:
    explicit ProbeScene(Teardown& t) : t_(t) {}
    ~ProbeScene() override {
        // Runs inside the application's destructor and notes which of the other two members still
        // exist at that moment.
        t_.log.push_back(std::string("scene: timer ") + (t_.app->frameTimer ? "alive" : "gone") + ", input " +
                         (t_.app->input ? "alive" : "gone"));
    }

private:
    Teardown& t_;
};

class ProbeInput : public Framework::InputControl {
public:
    explicit ProbeInput(Teardown& t) : t_(t) {}
    ~ProbeInput() override {
        t_.log.push_back(std::string("input: scene ") + (t_.app->scene ? "alive" : "gone") + ", timer " +
                         (t_.app->frameTimer ? "alive" : "gone"));
    }

private:
    Teardown& t_;
};

TEST(ApplicationDestruction, DeletesSceneThenTimerThenInput) {
    // Declared outside the block so that it outlives the application: the probes write to it from
    // their destructors, and the log is read afterwards.
    Teardown t;
    {
        Application local;
        t.app = &local;
        local.scene = std::make_unique<ProbeScene>(t);
        // The timer has no probe of its own. Its place follows from the other two: the scene still
        // sees it, the input no longer does, so it went between them.
        local.frameTimer = std::make_unique<FrameTimer>();
        local.input = std::make_unique<ProbeInput>(t);
    }
    EXPECT_EQ(t.log, (std::vector<std::string>{"scene: timer alive, input alive", "input: scene gone, timer gone"}));
}

// The values every field has before the settings are read: the scenes and the pacing rely on
// them when no settings file is in use.
TEST(ApplicationConstruction, FieldsStartAtTheirDocumentedValues) {
    const Application app;
    // Each entry holds a name, the actual value and the expected one. Both values are widened to
    // long long, so flags and numbers share one table and a failure names its field.
    const std::vector<std::pair<const char*, std::pair<long long, long long>>> fields = {
        {"maniacUnlocked", {app.maniacUnlocked, false}},
        {"saintUnlocked", {app.saintUnlocked, false}},
        {"highScore", {app.highScore, 0}},
        {"useSettingsFile", {app.useSettingsFile, true}},
        {"quitOnEscape", {app.quitOnEscape, false}},
        {"hardware", {app.hardware, true}},
        {"fullScreen", {app.fullScreen, false}},
        {"windowSize", {app.windowSize, 2}},
        {"halfDraw", {app.halfDraw, false}},
        {"graphicDevice", {app.graphicDevice, 0}},
        {"defaultPosition", {app.defaultPosition, true}},
        {"positionX", {app.positionX, 0}},
        {"positionY", {app.positionY, 0}},
        {"unlimitedFrameRate", {app.unlimitedFrameRate, false}},
        {"waitVSync", {app.waitVSync, true}},
        {"bgmOn", {app.bgmOn, true}},
        {"seOn", {app.seOn, true}},
        {"bgmVolume", {app.bgmVolume, 0}},
        {"seVolume", {app.seVolume, 0}},
        {"debugLog", {app.debugLog, false}},
        {"debugInfo", {app.debugInfo, false}},
        {"debugCheat", {app.debugCheat, false}},
        {"screenWidth", {app.screenWidth, 640}},
        {"screenHeight", {app.screenHeight, 480}},
        {"colorBits", {app.colorBits, 32}},
        {"modeWidths[0]", {app.modeWidths[0], 512}},
        {"modeWidths[1]", {app.modeWidths[1], 640}},
        {"modeWidths[2]", {app.modeWidths[2], 640}},
        {"modeHeights[0]", {app.modeHeights[0], 384}},
        {"modeHeights[1]", {app.modeHeights[1], 384}},
        {"modeHeights[2]", {app.modeHeights[2], 480}},
        {"running", {app.running, true}},
        {"fps", {app.fps, 0}},
        {"frameCount", {app.frameCount, 0}},
        {"exitCode", {app.exitCode, 0}},
    };
    for (const auto& [name, values] : fields) {
        EXPECT_EQ(values.first, values.second) << name;
    }
    EXPECT_STREQ(app.baseName, "Game");
    EXPECT_FALSE(app.scene);
    EXPECT_FALSE(app.frameTimer);
    EXPECT_FALSE(app.input);

    const FrameTimer timer;
    EXPECT_EQ(timer.nominalFps, 60);
    // A 60th of a second is 16.67 ms; the timer works in whole milliseconds and uses 16, so frames
    // can run slightly faster than 60 a second.
    EXPECT_EQ(timer.intervalMs, 16);
    EXPECT_EQ(timer.frames, 0);
    EXPECT_EQ(timer.fps, 0);
    EXPECT_EQ(timer.windowStart, 0);
    EXPECT_EQ(timer.lastFrame, 0);
}

TEST_F(FrameworkFixture, AnInstalledApplicationIsTheInstanceForItsScope) {
    ASSERT_EQ(&Application::Instance(), &app);
    UseFirstScene("A");
    Start();
    {
        // Installs its own application and remembers the outer one, which its destructor puts back
        // at the end of the block.
        TestSupport::InstalledApplication inner;
        EXPECT_EQ(&Application::Instance(), &inner.app);
        EXPECT_FALSE(inner.app.scene) << "a new object at its construction values";
        EXPECT_EQ(inner.app.frameCount, 0);
    }
    EXPECT_EQ(&Application::Instance(), &app) << "the outer one comes back";
    RenewApplication();
    EXPECT_EQ(&Application::Instance(), &app);
    EXPECT_FALSE(app.scene);
    // The log belongs to the fixture and not to the application, so the entry written while the
    // old scene was deleted can still be read.
    EXPECT_EQ(log.back(), "A.deleted") << "the old object's scene went with it";
}

} // namespace
} // namespace FrameworkTest
