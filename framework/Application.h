// The one application object: settings, surface size, frame pacing, input state and the
// running scene. Reached everywhere through Application::Instance().
#pragma once

#include "framework/InputControl.h"
#include "framework/SceneBase.h"
#include "replay/ExitCode.h"
#include "replay/SettingsTable.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace Platform {
class Kit;
}

namespace Framework {

class SessionRecord;

// Frame pacing record; times in milliseconds of the kit's counter (widened to 64 bits).
struct FrameTimer {
    std::int32_t nominalFps = 60;
    std::int32_t intervalMs = 16; // least time between two frames
    std::int32_t frames = 0;      // frames counted in the current one-second window
    std::int32_t fps = 0;         // result of the last completed window
    std::int64_t windowStart = 0;
    std::int64_t lastFrame = 0;
};

// Options for automation and tests (see the README). Without any, the game behaves as shipped.
struct LaunchOptions {
    bool headless = false;
    std::int32_t frames = -1; // end in order once frameCount reached this (-1: never)
    bool hasSeed = false;
    std::uint64_t seed = 0;
    std::string inputFile;                                         // scripted button bits, "FRAME BITS" per line
    std::string recordFile;                                        // write this session's bits in the same format
    std::string traceFile;                                         // JSON lines
    std::string settingsFile;                                      // instead of Game.ini beside the program
    std::vector<std::pair<std::int32_t, std::string>> screenshots; // frame, PNG path
    bool autoplay = false;
    bool autoplayLoop = false; // --autoplay-loop: also back through the menus to the grade after each run
    bool traceHook = false;
    // --level G:L: after loading, play starts at grade playGrade (0..3), level playLevel (0..2),
    // skipping the logo and the menus. -1: the usual way through the menus.
    std::int32_t playGrade = -1;
    std::int32_t playLevel = -1;
    // --renderer null: a kit that draws nothing (whole runs and soaks); no screenshots with it.
    bool nullRenderer = false;
    // --replay FILE. Once the file is read (Automation::Prepare), its seed, level and end are in
    // the fields above and its settings here: they replace the settings file's, and nothing is
    // saved while they are set.
    std::string replayFile;
    // A replay of one run: after loading, the run's first level starts in the pass `clock` with
    // the generator's state and the buttons it began with (StartReplayedRun).
    struct RunStart {
        std::int32_t grade = 0;
        std::int32_t level = 0;
        std::int32_t clock = 0;
        std::uint64_t randomState = 0;
        std::int32_t bits = 0; // in force in the pass `clock`
    };
    std::optional<RunStart> runStart;
    std::optional<SettingValues> replaySettings; // the rows that change play (ReplaySettings)
};

// This frame's record `record` (ButtonIndex) of the application's input state; all up (ButtonOff)
// while the application has no input state.
const ButtonState& Button(int record);
// Record `record` went down in this frame.
bool Pressed(int record);

class Application;

// The field of Application that a row of the settings table sets: an on/off field or a number.
struct SettingField {
    Setting id;
    const char* name; // the field's name, as the trace's "settings" event gives it
    bool Application::*flag = nullptr;
    std::int32_t Application::*number = nullptr;

    // The field's value (a flag as 0 or 1).
    std::int32_t Get(const Application& app) const;
    // Sets the field (a flag is on for any non-zero value).
    void Set(Application& app, std::int32_t value) const;
};

class Application {
public:
    // One binding per row of SettingRows, in its order.
    static std::span<const SettingField, SettingCount> SettingFields();

    // The installed application if there is one (see Install), otherwise the program's own
    // object, created on first use and destroyed at program exit.
    static Application& Instance();
    // Makes `app` (not owned; nullptr for none) what Instance() returns until the next call, and
    // returns the one installed before. Tests install an object of their own for their scope.
    static Application* Install(Application* app);

    Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;
    virtual ~Application();

    // Reads the settings file into the fields. 0 always.
    virtual std::int32_t LoadSettings();
    // LoadSettings, then configures the kit before it starts. 0 always.
    virtual std::int32_t PreInitLibrary();
    // Starts the kit, creates the frame timer, input state and first scene. 0 or -1.
    virtual std::int32_t InitLibrary();

    // Frame pacing: true when a frame is due now (and then counted, CountFrame).
    bool IsFrameDue();
    // Counts one frame at `nowMs` (milliseconds of any origin, never going backwards) in the
    // one-second window whose count `fps` shows. Loops driven from outside (the web page's) count
    // their updates with it.
    void CountFrame(std::int64_t nowMs);
    // One pass of the main loop. False when the loop has to end.
    bool MainLoopPass();
    // One frame once it is due, the step every main loop shares (the desktop's passes and the
    // browser's display callbacks): update and draw the scene, present, pump messages. False when
    // the loop has to end.
    bool Step();
    // Entry steps after Instance: PreInitLibrary, InitLibrary, the loop, shut down. Exit code:
    // ExitCode::StartFailed after a start-up failure (with its message box), else exitCode.
    int Run();
    // Run's first and last steps, for loops driven from outside (the browser's): PreInitLibrary
    // and InitLibrary (0, or ExitCode::StartFailed after a failure, with its message box); shut
    // down (exitCode).
    int Start();
    int Finish();
    // True once options.frames is set and frameCount has reached it.
    bool FrameLimitReached() const;
    // True when the game may halt while its window is inactive: not headless, no input script,
    // no autoplayer (automated runs keep going whatever the desktop does).
    bool MayHalt() const;
    // True while the game stands still because its window is inactive.
    bool Halted() const { return halted_; }
    // Halts the game while the window is inactive and resumes it when the window comes back:
    // sound paused and resumed, pacing restarted so that no frames are made up. True while
    // halted (the pass then only waits and pumps messages).
    bool HaltWhileInactive(Platform::Kit& kit);

    bool maniacUnlocked = false;
    bool saintUnlocked = false;
    std::int32_t highScore = 0;
    bool useSettingsFile = true;
    bool quitOnEscape = false;
    bool hardware = true;
    bool fullScreen = false;
    std::int32_t windowSize = 2;
    bool halfDraw = false;
    std::int32_t graphicDevice = 0;
    bool defaultPosition = true;
    std::int32_t positionX = 0;
    std::int32_t positionY = 0;
    std::int32_t fpsControl = 1; // as read; unlimitedFrameRate and waitVSync are derived from it
    bool unlimitedFrameRate = false;
    bool waitVSync = true;
    bool bgmOn = true;
    bool seOn = true;
    std::int32_t bgmVolume = 0;
    std::int32_t seVolume = 0;
    bool debugLog = false;
    bool debugInfo = false;
    bool debugCheat = false;
    std::int32_t screenWidth = 640;
    std::int32_t screenHeight = 480;
    std::int32_t colorBits = 32;
    char baseName[256] = "Game";
    std::int32_t modeWidths[3] = {512, 640, 640};
    std::int32_t modeHeights[3] = {384, 384, 480};
    bool running = true;
    std::int32_t fps = 0;
    std::int32_t frameCount = 0;
    std::unique_ptr<SceneBase> scene;
    std::unique_ptr<FrameTimer> frameTimer;
    std::unique_ptr<InputControl> input;
    // Process exit code (an ExitCode's ExitValue) once the loop has ended in order: Normal,
    // LoadFailed after a resource failed to load, or WriteFailed after a failed write (see
    // ReportWriteFailure).
    std::int32_t exitCode = ExitValue(ExitCode::Normal);
    // Set once a problem with the settings file (it cannot be read or saved) has been said on
    // stderr: one line per run, however many keys fail.
    bool settingsProblemSaid = false;

    // A file written for scripts and people could not be written: says so on stderr
    // ("wadamoku: <path>: cannot write <what>: <error>"), once per file, and makes the run end
    // with ExitCode::WriteFailed unless exitCode already holds a failure. The game goes on.
    // `error` is an errno value.
    void ReportWriteFailure(const std::string& path, const char* what, int error);
    // The same with the reason in words.
    void ReportWriteFailure(const std::string& path, const char* what, const std::string& reason);

    // Automation state; set by the entry point from the command line.
    LaunchOptions options;
    // The session's input so far (for best.replay); made by the automation's input filter at the
    // first reading of the buttons. None in programs that install no filter.
    std::shared_ptr<SessionRecord> session;
    // Creates the first scene; set by the entry point (the loading screen) or a test. Without
    // one, InitLibrary makes no scene.
    std::function<SceneBase*()> firstSceneFactory;

private:
    // The kit's counter in 31 bits, unwrapped into a monotonic 64-bit millisecond time: each
    // time the raw value goes backwards it has wrapped, and 2^31 is added to the base.
    std::int64_t Now();
    // The overlay drawn over the scene when debugInfo is set.
    void DrawDebugOverlay();
    // Saves the --screenshot files due after this pass's frame is drawn.
    void TakeScreenshots();
    // Alt+Enter: switches between the window and full screen and stores the choice in FullScreen.
    void ToggleFullScreenOnRequest(Platform::Kit& kit);

    std::vector<std::string> failedWrites_; // files whose write failure has been said
    std::int64_t clockBase_ = 0;
    std::int32_t lastClockRaw_ = 0;
    bool clockStarted_ = false;
    bool halted_ = false;
    bool frameCounted_ = false;
};

} // namespace Framework
