// The kit on SDL2: window and drawing (SDL2 renderer), text (SDL2_ttf), sound (SDL2_mixer),
// images (SDL's BMP reader, SDL2_image for other formats and PNG screenshots), keyboard and
// the first game controller or joystick.
//
// Every picture is drawn in software into an off-screen surface of the screen mode's size; a
// window shows it once a frame, scaled to the window with its aspect kept (through an
// accelerated renderer's texture when hardware acceleration is on and the system has one, else
// through the window's own framebuffer).
//
// Configuration calls (caption, window mode, screen mode, vertical sync, ...) only store their
// values; Init applies them. Every handle and SDL object belongs to the kit and is freed by
// Shutdown (or the destructor); handles are never released one by one.
//
// Headless mode (automation and tests) opens no window and no audio device: the off-screen
// surface is the picture, sound runs on SDL's dummy audio driver, the millisecond counter is
// simulated and advances only by Sleep, device buttons read as 0, the (absent) window is always
// active and message boxes are written to stderr.
//
// Game controllers and joysticks may come and go while the game runs: the first one attached
// is used; when it is pulled out the next one (if any) takes over and its buttons read as
// released.
//
// This header includes no SDL header, so the game may construct the kit without seeing SDL.
#pragma once

#include "platform/Kit.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Platform {

struct SdlKitOptions {
    bool headless = false;
    // TrueType font for DrawText. Empty: VL Gothic, else IPA Gothic from the system's font
    // folders. A font that cannot be opened leaves text undrawn (no error).
    std::string fontPath;
    // Headless only: the simulated millisecond counter's starting value (masked to 31 bits).
    std::uint32_t clockStart = 0;
    // False: no mixer at all (sounds and music fail to load, every other sound call does
    // nothing), for tests of drawing alone, where opening and closing even the dummy audio device
    // takes most of the time.
    bool sound = true;
    // Shows an error message box with `caption` and `text` over the window (or on its own before
    // there is one); 0 when it was shown. Empty: SDL's own message box. Tests put their own here
    // to see what the kit asks for without a desktop.
    std::function<int(const std::string& caption, const std::string& text)> showMessageBox;
};

class SdlKit : public Kit {
public:
    explicit SdlKit(SdlKitOptions options = {});
    ~SdlKit() override;
    SdlKit(const SdlKit&) = delete;
    SdlKit& operator=(const SdlKit&) = delete;

    // ---- Beyond the Kit: for tools and tests ----------------------------------------------------
    bool IsHeadless() const;
    // The back buffer's pixel at (x, y) as 0x00RRGGBB; 0 outside the surface or before Init.
    Color ReadPixel(int x, int y);
    // The whole back buffer, row by row, each pixel 0x00RRGGBB; empty before Init.
    std::vector<Color> ReadPicture();
    // True once Init opened the text font.
    bool HasFont() const;
    // The SDL audio driver the mixer runs on ("dummy" when no device opened); empty without sound.
    std::string AudioDriverName() const;
    // How many plays of sound `handle` are sounding now (0 for an unknown handle).
    int SoundPlayCount(int handle);
    // True while the open window shows the picture given to SetWindowIcon.
    bool HasWindowIcon() const;
    // True while the open window is in desktop full screen.
    bool IsFullScreen() const;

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
    bool HasWindow() const override;
    bool IsWindowActive() override;
    bool TakeFullScreenToggle() override;
    void SetFullScreen(bool on) override;
    void PauseSound(bool paused) override;

protected:
    std::int32_t ReadDeviceButtonBits() override;

private:
    struct State; // every SDL object and setting; defined in SdlKitState.h
    std::unique_ptr<State> state_;
};

} // namespace Platform
