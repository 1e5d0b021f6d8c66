// What the main loop does with the desktop window: it halts while the window is inactive, and
// Alt+Enter switches full screen and stores the choice. The fake kit scripts the window.
#include "FrameworkFixture.h"

#include "TestSupport.h"
#include "WholeFile.h"
#include "framework/Application.h"
#include "platform/FakeKit.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using FrameworkTest::FrameworkFixture;

// Reduces recorded calls to their names, so a whole sequence can be compared at once without its
// arguments.
std::vector<std::string> Ops(const std::vector<Platform::FakeCall>& calls) {
    std::vector<std::string> out;
    for (const auto& c : calls) {
        out.push_back(c.op);
    }
    return out;
}

using WholeFile::ReadFile;

class WindowHabits : public FrameworkFixture {
protected:
    // Runs `passes` main-loop passes; false when the loop ended.
    bool RunPasses(int passes) {
        // Counts passes and not frames, because a pass made while halted leaves frameCount where
        // it is.
        for (int i = 0; i < passes; ++i) {
            if (!app.MainLoopPass()) {
                return false;
            }
        }
        return true;
    }
};

TEST_F(WindowHabits, InactiveWindowHaltsUpdatesSoundAndFrameCountUntilItComesBack) {
    UseFirstScene("A");
    Start();
    ASSERT_TRUE(RunFrames(3));
    // A copy of the log as it stands, used first to show that nothing is added and later to cut
    // off the old entries.
    const std::vector<std::string> before = log;
    kit.ClearCalls();

    kit.windowActive = false; // focus lost, or minimised
    const int pumps = kit.pumps;
    ASSERT_TRUE(RunPasses(200));
    EXPECT_TRUE(app.Halted());
    EXPECT_EQ(app.frameCount, 3) << "the frame count stands still";
    EXPECT_EQ(log, before) << "no update and no draw";
    // One call for 200 passes: the sound is paused when the halt begins, not again in each pass.
    EXPECT_EQ(Ops(kit.calls), std::vector<std::string>{"PauseSound"}) << "nothing drawn or presented";
    // The argument is 1 to pause and 0 to resume, as the check after the return shows.
    EXPECT_EQ(kit.calls[0].ints, std::vector<long long>{1});
    EXPECT_EQ(kit.pumps, pumps + 200) << "window messages are still handled, to see it come back";

    kit.ClearCalls();
    kit.windowActive = true;
    ASSERT_TRUE(RunFrames(2));
    EXPECT_FALSE(app.Halted());
    ASSERT_FALSE(kit.calls.empty());
    EXPECT_EQ(kit.calls[0].op, "PauseSound");
    EXPECT_EQ(kit.calls[0].ints, std::vector<long long>{0}) << "the music goes on where it was";
    EXPECT_EQ(kit.CountOf("PauseSound"), 1);
    EXPECT_EQ(app.frameCount, 5);
    // Leaves only what was logged after the halt. Frames 0 to 2 ran before it, so the scene goes
    // on with update 3.
    EXPECT_EQ(std::vector<std::string>(log.begin() + static_cast<long>(before.size()), log.end()),
              (std::vector<std::string>{"A.update 3", "A.draw 3", "A.update 4", "A.draw 4"}))
        << "the scene resumes at the frame it stopped at";
}

TEST_F(WindowHabits, ResumedGameMakesUpNoFramesForTheTimeAway) {
    UseFirstScene("A");
    Start();
    ASSERT_TRUE(RunFrames(1));
    kit.windowActive = false;
    ASSERT_TRUE(RunPasses(100)); // two seconds away
    kit.windowActive = true;
    // The first frame after the halt is due one interval (16 ms) after the window came back.
    int passes = 0;
    // Stops at the second frame; the limit of 100 passes keeps a loop that never resumes from
    // hanging the test.
    while (app.frameCount == 1 && passes < 100) {
        ASSERT_TRUE(app.MainLoopPass());
        ++passes;
    }
    EXPECT_EQ(app.frameCount, 2);
    // Catching up on the time away would make the frame due sooner, and fewer passes would be
    // counted.
    EXPECT_EQ(passes, 16) << "one pass per millisecond until the interval has passed";
    EXPECT_EQ(app.frameTimer->frames, 1) << "the time away counts in no frame-rate window";
}

TEST_F(WindowHabits, WindowClosedWhileHaltedEndsTheLoop) {
    UseFirstScene("A");
    Start();
    ASSERT_TRUE(RunFrames(1));
    kit.windowActive = false;
    // Falls within the ten passes below, since a halted pass still pumps the window messages once.
    kit.quitAfterPumps = kit.pumps + 5;
    EXPECT_FALSE(RunPasses(10));
    EXPECT_EQ(app.frameCount, 1);
}

struct NeverHaltCase {
    const char* name;
    // Applied to the options before Start, so the application starts with the setting in place.
    std::function<void(Framework::LaunchOptions&)> set;
};

TEST_F(WindowHabits, HeadlessAndScriptedRunsNeverHalt) {
    const NeverHaltCase cases[] = {
        {"--headless", [](Framework::LaunchOptions& o) { o.headless = true; }},
        {"--input", [](Framework::LaunchOptions& o) { o.inputFile = "input.txt"; }},
        {"--autoplay", [](Framework::LaunchOptions& o) { o.autoplay = true; }},
    };
    for (const NeverHaltCase& c : cases) {
        SCOPED_TRACE(c.name);
        RenewApplication();
        // Has to be set again for each case, because the options belong to the application that
        // was just renewed.
        app.options.settingsFile = (TempDir() / "Game.ini").string();
        c.set(app.options);
        log.clear();
        UseFirstScene("A");
        Start();
        kit.ClearCalls();
        kit.windowActive = false;
        ASSERT_TRUE(RunFrames(3));
        EXPECT_FALSE(app.Halted());
        EXPECT_EQ(kit.CountOf("PauseSound"), 0);
        // One per frame: the inactive window stops neither the updates nor the presenting.
        EXPECT_EQ(kit.CountOf("Present"), 3);
        // Gives the next case an active window to start with.
        kit.windowActive = true;
    }
}

TEST_F(WindowHabits, AltEnterSwitchesFullScreenInEveryScreenAndStoresIt) {
    // The file starts without a FullScreen key and with a comment of its own, so the test shows
    // both that the key is added and that the other lines survive.
    WriteSettings("; the player's own line\n[Window]\nWindowSize=0\n");
    FrameworkTest::SpyScene* first = UseFirstScene("A");
    // Returning itself keeps the scene; once its frame reaches 2 it hands over to B, which writes
    // to the same log.
    first->next = [this](FrameworkTest::SpyScene& self) -> Framework::SceneBase* {
        return self.frame >= 2 ? new FrameworkTest::SpyScene("B", log) : &self;
    };
    Start();
    ASSERT_TRUE(RunFrames(1));
    // Emptied so that front() below is the first event of the pass that switches.
    trace.clear();
    kit.ClearCalls();

    kit.fullScreenToggles = 1; // Alt+Enter on the first screen
    ASSERT_TRUE(RunFrames(1));
    EXPECT_TRUE(app.fullScreen);
    ASSERT_EQ(kit.CountOf("SetFullScreen"), 1);
    EXPECT_EQ(kit.CallsOf("SetFullScreen")[0].ints, std::vector<long long>{1});
    EXPECT_EQ(
        trace.front(),
        "{\"frame\":1,\"event\":\"save\",\"section\":\"Window\",\"key\":\"FullScreen\",\"value\":\"1\",\"ok\":true}")
        << "stamped with the frame of the pass that switched";
    EXPECT_EQ(ReadFile(app.options.settingsFile), "; the player's own line\n[Window]\nWindowSize=0\nFullScreen=1\n");

    ASSERT_TRUE(RunFrames(2));
    ASSERT_STREQ(app.scene->SceneName(), "B");
    trace.clear();
    kit.ClearCalls();
    kit.fullScreenToggles = 1; // and again on the next screen
    ASSERT_TRUE(RunFrames(1));
    EXPECT_FALSE(app.fullScreen);
    ASSERT_EQ(kit.CountOf("SetFullScreen"), 1);
    EXPECT_EQ(kit.CallsOf("SetFullScreen")[0].ints, std::vector<long long>{0});
    EXPECT_EQ(TestSupport::SavedKeys(trace), std::vector<std::string>{"FullScreen=0"});
    // The second switch replaces the value in place; a second FullScreen line would fail here.
    EXPECT_EQ(ReadFile(app.options.settingsFile), "; the player's own line\n[Window]\nWindowSize=0\nFullScreen=0\n");

    kit.ClearCalls();
    // Three more frames without a new press show that the request was used up by the switch.
    ASSERT_TRUE(RunFrames(3));
    EXPECT_EQ(kit.CountOf("SetFullScreen"), 0) << "one switch per press";
}

} // namespace
