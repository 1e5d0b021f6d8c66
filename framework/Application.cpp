#include "framework/Application.h"

#include "framework/Trace.h"
#include "framework/settings/Settings.h"
#include "platform/Kit.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace Framework {

namespace {
constexpr const char* Caption = "Wadamoku";
constexpr const char* InitErrorCaption = "Init Error";
constexpr const char* PreInitFailedText = "フレームワークの初期化に失敗しました(PreInitLibrary)";
constexpr const char* InitFailedText = "DirectXの初期化に失敗しました";
constexpr int RefreshRate = 60;
// The debug overlay marks the 384-pixel-high play band and the centred 512x384 area.
constexpr int BandHeight = 384;
constexpr int AreaWidth = 512;
constexpr std::int64_t WrapSpan = std::int64_t{1} << 31;
// While halted the loop only looks for the window's return, a few dozen times a second.
constexpr int HaltedPollMs = 20;
} // namespace

namespace {
Application* installed = nullptr;
}

Application& Application::Instance() {
    if (installed != nullptr) {
        return *installed;
    }
    static Application instance;
    return instance;
}

const ButtonState& Button(int record) {
    static const ButtonState none;
    const Application& app = Application::Instance();
    return app.input != nullptr ? app.input->buttons[record] : none;
}

bool Pressed(int record) {
    return Button(record).state == ButtonPressed;
}

Application* Application::Install(Application* app) {
    Application* previous = installed;
    installed = app;
    return previous;
}

// The fields take their construction values from their initialisers. The caption is given to the
// kit as the first step of PreInitLibrary: the object may be built before any kit is installed.
Application::Application() = default;

Application::~Application() {
    scene.reset();
    frameTimer.reset();
    input.reset();
}

std::span<const SettingField, SettingCount> Application::SettingFields() {
    static constexpr SettingField fields[] = {
        {Setting::FullScreen, "fullScreen", &Application::fullScreen},
        {Setting::WindowSize, "windowSize", nullptr, &Application::windowSize},
        {Setting::GraphicDevice, "graphicDevice", nullptr, &Application::graphicDevice},
        {Setting::DefaultPosition, "defaultPosition", &Application::defaultPosition},
        {Setting::PositionX, "positionX", nullptr, &Application::positionX},
        {Setting::PositionY, "positionY", nullptr, &Application::positionY},
        {Setting::Hardware, "hardware", &Application::hardware},
        {Setting::FpsControl, "fpsControl", nullptr, &Application::fpsControl},
        {Setting::HalfDraw, "halfDraw", &Application::halfDraw},
        {Setting::Bgm, "bgmOn", &Application::bgmOn},
        {Setting::Se, "seOn", &Application::seOn},
        {Setting::SeVolume, "seVolume", nullptr, &Application::seVolume},
        {Setting::BgmVolume, "bgmVolume", nullptr, &Application::bgmVolume},
        {Setting::Log, "debugLog", &Application::debugLog},
        {Setting::Info, "debugInfo", &Application::debugInfo},
        {Setting::Cheat, "debugCheat", &Application::debugCheat},
        {Setting::Maniac, "maniacUnlocked", &Application::maniacUnlocked},
        {Setting::Saint, "saintUnlocked", &Application::saintUnlocked},
        {Setting::HighScore, "highScore", nullptr, &Application::highScore},
    };
    static_assert(std::size(fields) == SettingCount);
    static_assert(
        [] {
            for (std::size_t i = 0; i < SettingCount; ++i) {
                if (static_cast<std::size_t>(fields[i].id) != i || (fields[i].flag != nullptr) != SettingRows[i].flag) {
                    return false;
                }
            }
            return true;
        }(),
        "one binding per row of SettingRows, in its order, flags to flags");
    return std::span<const SettingField, SettingCount>(fields);
}

std::int32_t SettingField::Get(const Application& app) const {
    return flag != nullptr ? (app.*flag ? 1 : 0) : app.*number;
}

void SettingField::Set(Application& app, std::int32_t value) const {
    if (flag != nullptr) {
        app.*flag = value != 0;
    } else {
        app.*number = value;
    }
}

std::int32_t Application::LoadSettings() {
    ReadSettings(*this);
    TraceEvent event("settings");
    for (const SettingField& field : SettingFields()) {
        if (field.id == Setting::FpsControl) {
            // The trace gives what the game does with it: the two pacing flags.
            event.Bool("unlimitedFrameRate", unlimitedFrameRate).Bool("waitVSync", waitVSync);
        } else if (field.flag != nullptr) {
            event.Bool(field.name, this->*field.flag);
        } else {
            event.Int(field.name, this->*field.number);
        }
    }
    event.Str("path", SettingsPath(*this));
    return 0;
}

std::int32_t Application::PreInitLibrary() {
    Platform::Kit& kit = Platform::GetKit();
    kit.SetWindowCaption(Caption);
    LoadSettings();
    kit.SetWindowed(!fullScreen);
    kit.SetHardwareAcceleration(hardware);
    kit.SetWaitVSync(waitVSync);
    // 0 and 1 pick the small layouts; 2 and every other value the full 640x480 one.
    const int mode = (windowSize == 0 || windowSize == 1) ? windowSize : 2;
    screenWidth = modeWidths[mode];
    screenHeight = modeHeights[mode];
    kit.SetScreenMode(screenWidth, screenHeight, colorBits, RefreshRate);
    kit.SetLogOutput(debugLog);
    if (!defaultPosition) {
        kit.SetWindowPosition(positionX, positionY);
    }
    kit.SetDisplayAdapter(graphicDevice);
    return 0;
}

std::int32_t Application::InitLibrary() {
    Platform::Kit& kit = Platform::GetKit();
    if (kit.Init() != 0) {
        return -1;
    }
    kit.SetDrawTargetBackBuffer();
    kit.SetTransparentColor(255, 0, 255);
    frameTimer.reset(new (std::nothrow) FrameTimer());
    if (!frameTimer) {
        return -1;
    }
    input.reset(new (std::nothrow) InputControl());
    if (!input) {
        return -1;
    }
    kit.SetMidiMode(0);
    kit.SetMusicVolume(bgmVolume);
    if (firstSceneFactory) {
        scene.reset(firstSceneFactory());
    }
    if (scene) {
        TraceEvent("scene").Str("name", scene->SceneName());
    }
    return 0;
}

std::int64_t Application::Now() {
    const std::int32_t raw = Platform::GetKit().GetMilliseconds() & 0x7FFFFFFF;
    if (clockStarted_ && raw < lastClockRaw_) {
        clockBase_ += WrapSpan;
    }
    clockStarted_ = true;
    lastClockRaw_ = raw;
    return clockBase_ + raw;
}

bool Application::IsFrameDue() {
    if (!frameTimer) {
        return false;
    }
    FrameTimer& timer = *frameTimer;
    const bool firstReading = !clockStarted_;
    const std::int64_t now = Now();
    if (firstReading) {
        // The timer's start values (0) stand for a moment long before the first reading, as
        // they do for a clock that counts from system start: the first frame is due at once
        // (and closes the first one-second window, CountFrame), whatever the clock starts at.
        // SDL's counter starts near 0, which would otherwise leave fps at 0 for the first second.
        timer.lastFrame = std::min(timer.lastFrame, now - timer.intervalMs);
    }
    if (!unlimitedFrameRate) {
        if (now < timer.lastFrame + timer.intervalMs) {
            return false;
        }
        // The next frame is due an interval after this moment, not after the previous due time.
        timer.lastFrame = now;
    }
    CountFrame(now);
    return true;
}

void Application::CountFrame(std::int64_t nowMs) {
    if (!frameTimer) {
        return;
    }
    FrameTimer& timer = *frameTimer;
    if (!frameCounted_) {
        // The first frame closes the first window (fps reads 1), whatever the clock starts at.
        frameCounted_ = true;
        timer.windowStart = std::min(timer.windowStart, nowMs - 1000);
    }
    timer.frames += 1;
    if (nowMs >= timer.windowStart + 1000) {
        // The frame that closes a window is counted in the window it closes.
        timer.fps = timer.frames;
        timer.frames = 0;
        timer.windowStart = nowMs;
    }
    fps = timer.fps;
}

void Application::DrawDebugOverlay() {
    Platform::Kit& kit = Platform::GetKit();
    Platform::DrawFormatText(screenWidth - 30, 0, kit.GetColor(255, 0, 0), "%3d", fps);
    const Platform::Color green = kit.GetColor(0, 255, 0);
    const int y0 = (screenHeight - BandHeight) / 2;
    const int x0 = (screenWidth - AreaWidth) / 2;
    kit.DrawBox(0, y0, screenWidth, y0 + BandHeight, green, false);
    kit.DrawBox(x0, y0, x0 + AreaWidth, y0 + BandHeight, green, false);
}

void Application::TakeScreenshots() {
    for (const auto& [frameNumber, path] : options.screenshots) {
        if (frameNumber != frameCount) {
            continue;
        }
        errno = 0;
        if (Platform::GetKit().SaveScreenshot(path) != 0) {
            ReportWriteFailure(path, "the screenshot", errno != 0 ? errno : EIO);
        }
    }
}

void Application::ReportWriteFailure(const std::string& path, const char* what, int error) {
    ReportWriteFailure(path, what, std::string(std::strerror(error)));
}

void Application::ReportWriteFailure(const std::string& path, const char* what, const std::string& reason) {
    if (std::find(failedWrites_.begin(), failedWrites_.end(), path) != failedWrites_.end()) {
        return;
    }
    failedWrites_.push_back(path);
    Platform::ReportError("%s: cannot write %s: %s", path.c_str(), what, reason.c_str());
    if (exitCode == ExitValue(ExitCode::Normal)) {
        exitCode = ExitValue(ExitCode::WriteFailed);
    }
}

bool Application::FrameLimitReached() const {
    return options.frames >= 0 && frameCount >= options.frames;
}

bool Application::MayHalt() const {
    return !options.headless && options.inputFile.empty() && !options.autoplay;
}

bool Application::HaltWhileInactive(Platform::Kit& kit) {
    const bool inactive = MayHalt() && !kit.IsWindowActive();
    if (inactive != halted_) {
        halted_ = inactive;
        kit.PauseSound(halted_);
        if (!halted_ && frameTimer) {
            // The first frame after the halt is due an interval from now; the time away counts
            // in no frame-rate window.
            const std::int64_t now = Now();
            frameTimer->lastFrame = now;
            frameTimer->windowStart = now;
            frameTimer->frames = 0;
        }
    }
    return halted_;
}

void Application::ToggleFullScreenOnRequest(Platform::Kit& kit) {
    if (kit.TakeFullScreenToggle()) {
        SaveFullScreen(!fullScreen);
        kit.SetFullScreen(fullScreen);
    }
}

bool Application::MainLoopPass() {
    Platform::Kit& kit = Platform::GetKit();
    if (HaltWhileInactive(kit)) {
        // No update, no draw, no frame counted: the scene and the music wait where they are.
        kit.Sleep(HaltedPollMs);
        return kit.ProcessMessages() == 0;
    }
    kit.Sleep(1);
    if (!IsFrameDue()) {
        return true;
    }
    return Step();
}

bool Application::Step() {
    Platform::Kit& kit = Platform::GetKit();
    // Handled here rather than when pumped, so that its save event carries this frame's number.
    ToggleFullScreenOnRequest(kit);
    kit.ClearScreen();
    if (scene) {
        SceneBase* next = scene->RunFrame();
        if (next == nullptr) {
            // The scene stays owned here until the application object goes; this frame is not
            // presented.
            running = false;
            return false;
        }
        if (next != scene.get()) {
            scene.reset();
            scene.reset(next);
            TraceEvent("scene").Str("name", scene->SceneName());
        }
    }
    kit.SetDrawBright(255, 255, 255);
    kit.SetDrawBlendMode(Platform::BlendNone, 0);
    if (debugInfo) {
        DrawDebugOverlay();
    }
    TakeScreenshots();
    if (!(halfDraw && (frameCount & 1) != 0)) {
        kit.Present();
    }
    frameCount += 1;
    if (kit.ProcessMessages() != 0) {
        return false;
    }
    if (quitOnEscape && kit.IsEscapeHeld()) {
        return false;
    }
    return true;
}

int Application::Start() {
    Platform::Kit& kit = Platform::GetKit();
    if (PreInitLibrary() != 0) {
        kit.ShowMessageBox(PreInitFailedText, InitErrorCaption);
        return ExitValue(ExitCode::StartFailed);
    }
    if (InitLibrary() != 0) {
        kit.ShowMessageBox(InitFailedText, InitErrorCaption);
        return ExitValue(ExitCode::StartFailed);
    }
    return 0;
}

int Application::Finish() {
    // A screenshot is taken in the pass whose frameCount is its frame: those of the frames the
    // run never reached were not written, which a script must hear of like any failed write.
    for (const auto& [frameNumber, path] : options.screenshots) {
        if (frameNumber >= frameCount) {
            ReportWriteFailure(path, "the screenshot",
                               "the run ended after " + std::to_string(frameCount) + " frames, before frame " +
                                   std::to_string(frameNumber));
        }
    }
    Platform::GetKit().Shutdown();
    return exitCode;
}

int Application::Run() {
    if (const int failed = Start(); failed != 0) {
        return failed;
    }
    while (running && !FrameLimitReached()) {
        if (!MainLoopPass()) {
            break;
        }
    }
    return Finish();
}

} // namespace Framework
