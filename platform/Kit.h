// The game's view of the machine: window, drawing, sound, input, clock and randomness.
//
// Every operation the game needs from a 2D kit is one virtual call here. Game code reaches the
// current kit through Platform::GetKit(); nothing outside platform/ includes an SDL header.
//
// Conventions shared by every implementation:
//  - Coordinates are pixels of the drawing surface (screenWidth x screenHeight), y down.
//  - Angles are radians, clockwise on screen (y points down).
//  - Colours are Color values from GetColor(r, g, b).
//  - Image handles are >= 0; -1 means "no image". One handle is one frame of a sheet.
//  - `trans` = transparency flag: true makes the colour key (magenta by default) invisible,
//    false draws the picture exactly as it is.
//  - Draw brightness multiplies every later draw; blend mode applies to every later draw.
//  - Status results: 0 success, -1 failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace Platform {

// 0x00RRGGBB.
using Color = std::uint32_t;

// Blend modes: the parameter is clamped to 0..255 by the kit.
enum BlendMode : int { BlendNone = 0, BlendAlpha = 1, BlendAdd = 2 };

// Sound play modes.
enum PlayMode : int { PlayNormal = 0, PlayBack = 1, PlayLoop = 3 };

// Kit button bits (keyboard together with pad 1).
enum ButtonBit : std::int32_t {
    BitDown = 1 << 0,
    BitLeft = 1 << 1,
    BitRight = 1 << 2,
    BitUp = 1 << 3,
    BitButton1 = 1 << 4, // buttons 1..8 are bits 4..11
    BitEscape = 1 << 12,
    BitSpace = 1 << 13,
};
constexpr std::int32_t ButtonBitFor(int button) {
    return 1 << (3 + button);
} // button 1..8

class Kit {
public:
    virtual ~Kit() = default;

    // ---- Configuration, before Init ---------------------------------------------------------
    virtual void SetWindowCaption(const std::string& caption) = 0;
    virtual void SetWindowed(bool windowed) = 0;
    virtual void SetHardwareAcceleration(bool on) = 0;
    virtual void SetWaitVSync(bool on) = 0;
    virtual void SetScreenMode(int width, int height, int colorBits, int refreshRate) = 0;
    virtual void SetLogOutput(bool on) = 0;
    virtual void SetWindowPosition(int x, int y) = 0;
    virtual void SetDisplayAdapter(int index) = 0;

    // ---- Life cycle ---------------------------------------------------------------------------
    virtual int Init() = 0;     // 0 on success
    virtual int Shutdown() = 0; // 0 on success

    // ---- Frame ----------------------------------------------------------------------------------
    virtual void SetDrawTargetBackBuffer() = 0;
    virtual void ClearScreen() = 0;
    virtual void Present() = 0;
    // Handles window events; non-zero when the program must end (window closed).
    virtual int ProcessMessages() = 0;
    // Milliseconds in 31 bits: wraps from 0x7FFFFFFF to 0.
    virtual std::int32_t GetMilliseconds() = 0;
    virtual void Sleep(int milliseconds) = 0;

    // ---- Desktop window ---------------------------------------------------------------------------
    // A kit without a desktop window may keep these defaults.
    //
    // The window's icon: a picture file (PNG or BMP, with alpha or the colour key). Set before
    // Init or while the window is open; a file that cannot be read leaves the system's icon.
    virtual void SetWindowIcon(const std::string& /*path*/) {}
    // True while the kit shows a desktop window (a message box then appears over it); false
    // headless and for a kit that draws nothing.
    virtual bool HasWindow() const { return false; }
    // True while the window is shown and has the input focus (not minimised, not hidden, not
    // behind another program's window). Updated by ProcessMessages; true before the first event.
    virtual bool IsWindowActive() { return true; }
    // True once for each Alt+Enter the player pressed (seen by ProcessMessages) since the last
    // call: the player asks to switch between the window and full screen.
    virtual bool TakeFullScreenToggle() { return false; }
    // Switches the open window to desktop full screen (true) or back to a window (false), the
    // picture scaled as before; before Init the same as SetWindowed(!on).
    virtual void SetFullScreen(bool on) { SetWindowed(!on); }
    // Pauses (true) or resumes (false) every sound playing now and the music, each where it
    // stands.
    virtual void PauseSound(bool /*paused*/) {}

    // ---- Input ----------------------------------------------------------------------------------
    // Button bits of the keyboard together with pad 1 and the on-screen controls (see ButtonBit),
    // after the input filter.
    std::int32_t GetButtonBits() {
        const std::int32_t bits = ReadDeviceButtonBits() | screenButtonBits_;
        return inputFilter_ ? inputFilter_(bits) : bits;
    }
    // The buttons held now on controls the page draws around the game (a phone's touch pad and
    // buttons), as ButtonBit bits: they count as the keyboard's until the next call, and 0
    // releases them all. The page calls it whenever a touch starts, moves or ends.
    void SetScreenButtonBits(std::int32_t bits) { screenButtonBits_ = bits; }
    // Escape held now (bit 12 of the filtered bits).
    bool IsEscapeHeld() { return (GetButtonBits() & BitEscape) != 0; }
    // Automation: a filter that sees the device bits and returns the bits the game reads
    // (scripted input replaces them, the autoplayer ORs into them, the recorder notes them).
    void SetInputFilter(std::function<std::int32_t(std::int32_t)> filter) { inputFilter_ = std::move(filter); }

    // ---- Draw state -----------------------------------------------------------------------------
    virtual void SetTransparentColor(int r, int g, int b) = 0;
    virtual void SetDrawBright(int r, int g, int b) = 0;        // each clamped to 0..255
    virtual void SetDrawBlendMode(int mode, int parameter) = 0; // BlendMode, parameter clamped to 0..255
    virtual Color GetColor(int r, int g, int b) = 0;

    // ---- Shapes and text ------------------------------------------------------------------------
    // Text in the kit's default font, top-left at (x, y). Text is UTF-8.
    virtual void DrawText(int x, int y, Color color, const std::string& text) = 0;
    // Rectangle covering x1 <= x < x2, y1 <= y < y2 when filled; outline otherwise.
    virtual void DrawBox(int x1, int y1, int x2, int y2, Color color, bool fill) = 0;
    // Four corners in drawing order.
    virtual void DrawQuadrangle(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, Color color,
                                bool fill) = 0;
    virtual void DrawCircle(int x, int y, int radius, Color color, bool fill) = 0;
    virtual void DrawOval(int x, int y, int radiusX, int radiusY, Color color, bool fill) = 0;
    virtual void DrawLine(int x1, int y1, int x2, int y2, Color color, int thickness) = 0;

    // ---- Images ---------------------------------------------------------------------------------
    // Top-left at (x, y), unscaled.
    virtual void DrawImage(int x, int y, int handle, bool trans) = 0;
    // Stretched to the rectangle (x1, y1)-(x2, y2).
    virtual void DrawExtendImage(int x1, int y1, int x2, int y2, int handle, bool trans) = 0;
    // The source part (srcX, srcY, srcW, srcH) of the frame, stretched to (x1, y1)-(x2, y2).
    virtual void DrawRectExtendImage(int x1, int y1, int x2, int y2, int srcX, int srcY, int srcW, int srcH, int handle,
                                     bool trans) = 0;
    // Scaled and rotated about its centre, the centre placed at (x, y). `flip` mirrors horizontally.
    virtual void DrawRotatedImage(int x, int y, double scale, double angle, int handle, bool trans, bool flip) = 0;
    // The same about the image point (cx, cy), which is placed at (x, y).
    virtual void DrawRotatedImageAt(int x, int y, int cx, int cy, double scale, double angle, int handle, bool trans,
                                    bool flip) = 0;
    // Mapped to four corners: top-left, top-right, bottom-right, bottom-left of the picture.
    virtual void DrawModiImage(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, int handle,
                               bool trans) = 0;
    // 0 on success.
    virtual int GetImageSize(int handle, int* width, int* height) = 0;
    // Loads a picture file and divides it into `total` frames of w x h, `columns` across and
    // `rows` down, numbered row by row. Fills handles[0..total-1]. 0 on success.
    virtual int LoadDividedImage(const std::string& path, int total, int columns, int rows, int width, int height,
                                 int* handles) = 0;
    // The same from a whole picture file (BMP) held in memory. 0 on success.
    virtual int CreateDividedImageFromMemory(const void* data, std::size_t size, int total, int columns, int rows,
                                             int width, int height, bool trans, int* handles) = 0;

    // ---- Sound ----------------------------------------------------------------------------------
    // A sound loaded into memory that can play `buffers` times at once; handle or -1.
    virtual int LoadSound(const std::string& path, int buffers) = 0;
    // A streamed music file; handle or -1.
    virtual int LoadMusic(const std::string& path) = 0;
    // mode: PlayBack (once, in the background) or PlayLoop.
    virtual void PlaySound(int handle, int mode, bool fromStart) = 0;
    virtual void StopSound(int handle) = 0;
    virtual void SetSoundVolume(int volume, int handle) = 0;    // 0..255
    virtual void SetNextPlayVolume(int volume, int handle) = 0; // 0..255, for the next play only
    virtual void PlayMusic(int handle, int mode) = 0;
    virtual void StopMusic() = 0;
    virtual void SetMusicVolume(int volume) = 0; // 0..255
    virtual void SetMidiMode(int mode) = 0;

    // ---- Miscellaneous --------------------------------------------------------------------------
    // Uniform integer 0..max inclusive from the kit's seeded generator.
    virtual int GetRandom(int max) = 0;
    virtual void SeedRandom(std::uint64_t seed) = 0;
    // The generator's whole state, and putting one back: the draws after SetRandomState(s) are
    // those that followed the moment RandomState() gave s.
    virtual std::uint64_t RandomState() const = 0;
    virtual void SetRandomState(std::uint64_t state) = 0;
    // An error message box (headless: the text goes to stderr).
    virtual void ShowMessageBox(const std::string& text, const std::string& caption) = 0;
    // Saves the back buffer as it stands now as a PNG. 0 on success; -1 on failure, with errno
    // set to the cause when the file could not be written (a full disk, a missing folder).
    virtual int SaveScreenshot(const std::string& path) = 0;

protected:
    // The raw bits of the keyboard together with pad 1 (including BitEscape and BitSpace).
    virtual std::int32_t ReadDeviceButtonBits() = 0;

private:
    std::function<std::int32_t(std::int32_t)> inputFilter_;
    std::int32_t screenButtonBits_ = 0;
};

// The kit in use. SetKit does not take ownership; the caller keeps the kit alive while set.
Kit& GetKit();
void SetKit(Kit* kit);
bool HasKit();

// printf-style text in the kit's default font.
void DrawFormatText(int x, int y, Color color, const char* format, ...) __attribute__((format(printf, 4, 5)));

// The one way the program tells the user on stderr that something failed (a bad command line, a
// file that cannot be loaded or saved, a start-up failure): "wadamoku: <message>" and a line end.
void ReportError(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace Platform
