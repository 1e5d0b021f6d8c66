// A kit for tests: draws nothing, records every call with its arguments, and serves scripted
// button bits, a scripted millisecond clock, scripted random draws and a seeded generator.
//
// Tests assert on what was drawn and played (the call log), not on pixels.
#pragma once

#include "platform/Kit.h"
#include "platform/Random.h"

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Platform {

struct FakeCall {
    std::string op;              // the Kit operation's name, e.g. "DrawRotatedImage"
    std::vector<long long> ints; // integer arguments in call order (bools as 0/1, handles, colours)
    std::vector<double> reals;   // floating-point arguments in call order
    std::string text;            // string argument (path, text, caption), if any

    // Named readings of a draw call's arguments, so that a test does not hard-code where each
    // operation keeps them. Each fails the test's assumptions loudly (std::out_of_range) when
    // the operation has no such argument.
    // Where the draw is placed: x and y (the first corner of boxes, lines and stretched images).
    long long X() const;
    long long Y() const;
    // The colour of DrawText and the shape draws.
    long long Colour() const;
    // The image handle of the image draws.
    long long Handle() const;
    // Scale and angle of DrawRotatedImage and DrawRotatedImageAt.
    double Scale() const;
    double Angle() const;
};

class FakeKit : public Kit {
public:
    FakeKit();

    // ---- Scripting ------------------------------------------------------------------------------
    std::int32_t buttonBits = 0;   // what the device reports (before the input filter)
    std::int32_t milliseconds = 0; // the clock; Sleep advances it when sleepAdvancesClock is set
    bool sleepAdvancesClock = true;
    int initResult = 0;                  // what Init returns
    int quitAfterPumps = -1;             // ProcessMessages reports "end" once it has been called this often (-1: never)
    std::set<std::string> existingFiles; // paths LoadDividedImage/LoadSound/LoadMusic accept
    bool anyFileExists = false;          // accept every path
    bool windowActive = true;            // what IsWindowActive reports
    bool hasWindow = false;              // what HasWindow reports
    int screenshotError = 0;             // errno SaveScreenshot fails with (0: it succeeds)
    int fullScreenToggles = 0;           // Alt+Enter presses not yet taken by TakeFullScreenToggle
    // Values GetRandom returns, front first, before it turns to the seeded generator. Taken as
    // they stand (not limited to the asked maximum) and recorded like generated draws.
    std::deque<int> randomScript;

    // Registers an image of the given size and returns its handle.
    int AddImage(int width, int height);

    // ---- Inspection -----------------------------------------------------------------------------
    std::vector<FakeCall> calls;
    void ClearCalls() { calls.clear(); }
    // Calls whose op equals `op`, in order.
    std::vector<FakeCall> CallsOf(const std::string& op) const;
    int CountOf(const std::string& op) const;
    // Maxima asked of GetRandom so far, in call order.
    std::vector<long long> RandomMaxima() const;
    // Playing state per sound handle (PlaySound sets, StopSound clears); music handle or -1.
    std::map<int, bool> soundPlaying;
    std::map<int, int> soundVolume;
    int musicPlaying = -1;
    int pumps = 0;
    int presents = 0;

    // ---- Kit ------------------------------------------------------------------------------------
    void SetWindowCaption(const std::string& caption) override;
    void SetWindowed(bool windowed) override;
    void SetHardwareAcceleration(bool on) override;
    void SetWaitVSync(bool on) override;
    void SetScreenMode(int width, int height, int colorBits, int refreshRate) override;
    void SetLogOutput(bool on) override;
    void SetWindowPosition(int x, int y) override;
    void SetDisplayAdapter(int index) override;
    int Init() override;
    int Shutdown() override;
    void SetDrawTargetBackBuffer() override;
    void ClearScreen() override;
    void Present() override;
    int ProcessMessages() override;
    std::int32_t GetMilliseconds() override;
    void Sleep(int milliseconds) override;
    void SetTransparentColor(int r, int g, int b) override;
    void SetDrawBright(int r, int g, int b) override;
    void SetDrawBlendMode(int mode, int parameter) override;
    Color GetColor(int r, int g, int b) override;
    void DrawText(int x, int y, Color color, const std::string& text) override;
    void DrawBox(int x1, int y1, int x2, int y2, Color color, bool fill) override;
    void DrawQuadrangle(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, Color color,
                        bool fill) override;
    void DrawCircle(int x, int y, int radius, Color color, bool fill) override;
    void DrawOval(int x, int y, int radiusX, int radiusY, Color color, bool fill) override;
    void DrawLine(int x1, int y1, int x2, int y2, Color color, int thickness) override;
    void DrawImage(int x, int y, int handle, bool trans) override;
    void DrawExtendImage(int x1, int y1, int x2, int y2, int handle, bool trans) override;
    void DrawRectExtendImage(int x1, int y1, int x2, int y2, int srcX, int srcY, int srcW, int srcH, int handle,
                             bool trans) override;
    void DrawRotatedImage(int x, int y, double scale, double angle, int handle, bool trans, bool flip) override;
    void DrawRotatedImageAt(int x, int y, int cx, int cy, double scale, double angle, int handle, bool trans,
                            bool flip) override;
    void DrawModiImage(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, int handle, bool trans) override;
    int GetImageSize(int handle, int* width, int* height) override;
    int LoadDividedImage(const std::string& path, int total, int columns, int rows, int width, int height,
                         int* handles) override;
    int CreateDividedImageFromMemory(const void* data, std::size_t size, int total, int columns, int rows, int width,
                                     int height, bool trans, int* handles) override;
    int LoadSound(const std::string& path, int buffers) override;
    int LoadMusic(const std::string& path) override;
    void PlaySound(int handle, int mode, bool fromStart) override;
    void StopSound(int handle) override;
    void SetSoundVolume(int volume, int handle) override;
    void SetNextPlayVolume(int volume, int handle) override;
    void PlayMusic(int handle, int mode) override;
    void StopMusic() override;
    void SetMusicVolume(int volume) override;
    void SetMidiMode(int mode) override;
    int GetRandom(int max) override;
    void SeedRandom(std::uint64_t seed) override;
    std::uint64_t RandomState() const override;
    void SetRandomState(std::uint64_t state) override;
    void ShowMessageBox(const std::string& text, const std::string& caption) override;
    int SaveScreenshot(const std::string& path) override;
    void SetWindowIcon(const std::string& path) override;
    bool IsWindowActive() override;
    bool HasWindow() const override;
    bool TakeFullScreenToggle() override;
    void SetFullScreen(bool on) override;
    void PauseSound(bool paused) override;

protected:
    std::int32_t ReadDeviceButtonBits() override;

private:
    void Record(const char* op, std::vector<long long> ints, std::vector<double> reals = {}, std::string text = {});
    bool FileExists(const std::string& path) const;

    Random random_;
    std::map<int, std::pair<int, int>> imageSizes_;
    int nextImage_ = 1;
    int nextSound_ = 1;
};

} // namespace Platform
