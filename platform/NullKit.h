// A kit that draws nothing, for whole runs and soaks where nobody looks at the picture
// (`--renderer null`). Every drawing call is accepted and does nothing, while the scenes still
// run their Draw code; no surface, texture or font is made. Picture files are decoded only to
// check them and to learn their frame sizes, and sound files are opened on SDL's dummy audio
// driver only to check them, so that a run fails to load exactly where a drawn run would.
//
// Everything else is as SdlKit's headless mode: no window and no audio device; sounds play
// silently (the game's trace still records them); the millisecond counter is simulated and
// advances only by Sleep; device buttons read 0 (automation supplies input through the input
// filter); the same seeded generator; message boxes go to stderr. Screenshots fail (-1).
//
// This header includes no SDL header.
#pragma once

#include "platform/Kit.h"
#include "platform/Random.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Platform {

struct NullKitOptions {
    // The simulated millisecond counter's starting value (masked to 31 bits).
    std::uint32_t clockStart = 0;
};

class NullKit : public Kit {
public:
    explicit NullKit(NullKitOptions options = {});
    ~NullKit() override;
    NullKit(const NullKit&) = delete;
    NullKit& operator=(const NullKit&) = delete;

    // ---- Kit ------------------------------------------------------------------------------------
    void SetWindowCaption(const std::string&) override {}
    void SetWindowed(bool) override {}
    void SetHardwareAcceleration(bool) override {}
    void SetWaitVSync(bool) override {}
    void SetScreenMode(int, int, int, int) override {}
    void SetLogOutput(bool on) override { logOutput_ = on; }
    void SetWindowPosition(int, int) override {}
    void SetDisplayAdapter(int) override {}
    int Init() override;
    int Shutdown() override;
    void SetDrawTargetBackBuffer() override {}
    void ClearScreen() override {}
    void Present() override {}
    int ProcessMessages() override;
    std::int32_t GetMilliseconds() override;
    void Sleep(int milliseconds) override;
    void SetTransparentColor(int, int, int) override {}
    void SetDrawBright(int, int, int) override {}
    void SetDrawBlendMode(int, int) override {}
    Color GetColor(int r, int g, int b) override;
    void DrawText(int, int, Color, const std::string&) override {}
    void DrawBox(int, int, int, int, Color, bool) override {}
    void DrawQuadrangle(int, int, int, int, int, int, int, int, Color, bool) override {}
    void DrawCircle(int, int, int, Color, bool) override {}
    void DrawOval(int, int, int, int, Color, bool) override {}
    void DrawLine(int, int, int, int, Color, int) override {}
    void DrawImage(int, int, int, bool) override {}
    void DrawExtendImage(int, int, int, int, int, bool) override {}
    void DrawRectExtendImage(int, int, int, int, int, int, int, int, int, bool) override {}
    void DrawRotatedImage(int, int, double, double, int, bool, bool) override {}
    void DrawRotatedImageAt(int, int, int, int, double, double, int, bool, bool) override {}
    void DrawModiImage(int, int, int, int, int, int, int, int, int, bool) override {}
    int GetImageSize(int handle, int* width, int* height) override;
    int LoadDividedImage(const std::string& path, int total, int columns, int rows, int width, int height,
                         int* handles) override;
    int CreateDividedImageFromMemory(const void* data, std::size_t size, int total, int columns, int rows, int width,
                                     int height, bool trans, int* handles) override;
    int LoadSound(const std::string& path, int buffers) override;
    int LoadMusic(const std::string& path) override;
    void PlaySound(int, int, bool) override {}
    void StopSound(int) override {}
    void SetSoundVolume(int, int) override {}
    void SetNextPlayVolume(int, int) override {}
    void PlayMusic(int, int) override {}
    void StopMusic() override {}
    void SetMusicVolume(int) override {}
    void SetMidiMode(int) override {}
    int GetRandom(int max) override;
    void SeedRandom(std::uint64_t seed) override;
    std::uint64_t RandomState() const override;
    void SetRandomState(std::uint64_t state) override;
    void ShowMessageBox(const std::string& text, const std::string& caption) override;
    int SaveScreenshot(const std::string&) override { return -1; }

protected:
    std::int32_t ReadDeviceButtonBits() override { return 0; }

private:
    struct FrameSize {
        int width;
        int height;
    };

    // Records `total` frames of width x height of a checked picture of pixelWidth x pixelHeight;
    // -1 (nothing kept) when the grid does not fit it.
    int AddFrames(int pixelWidth, int pixelHeight, int total, int columns, int rows, int width, int height,
                  int* handles);
    // Diagnostics go to stderr only when the log output is on.
    void Log(const std::string& text) const;

    std::uint32_t simulatedMs_ = 0;
    std::uint32_t subsystems_ = 0; // SDL subsystems this kit initialised
    bool initialised_ = false;
    bool mixerOpen_ = false;
    bool quitRequested_ = false;
    bool logOutput_ = false;
    std::vector<FrameSize> frames_; // by image handle
    int soundCount_ = 0;            // handles given out by LoadSound
    int musicCount_ = 0;            // handles given out by LoadMusic
    Random random_;
};

} // namespace Platform
