// The inside of SdlKit: every SDL object it owns and every setting it keeps. Only the
// platform/SdlKit*.cpp files include this header.
#pragma once

#include "platform/LruCache.h"
#include "platform/Random.h"
#include "platform/SdlKit.h"
#include "platform/SoundFile.h"
#include "platform/raster/Surface.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Platform {

// Releases SDL objects through their own free functions.
struct SdlDeleter {
    void operator()(SDL_Window* p) const { SDL_DestroyWindow(p); }
    void operator()(SDL_Renderer* p) const { SDL_DestroyRenderer(p); }
    void operator()(SDL_Texture* p) const { SDL_DestroyTexture(p); }
    void operator()(SDL_Surface* p) const { SDL_FreeSurface(p); }
    void operator()(TTF_Font* p) const { TTF_CloseFont(p); }
    void operator()(Mix_Chunk* p) const { Mix_FreeChunk(p); }
    void operator()(Mix_Music* p) const { Mix_FreeMusic(p); }
    void operator()(SDL_GameController* p) const { SDL_GameControllerClose(p); }
    void operator()(SDL_Joystick* p) const { SDL_JoystickClose(p); }
};
template <class T> using SdlPtr = std::unique_ptr<T, SdlDeleter>;

// One picture file. Its pixels stay in memory (ARGB8888) so that textures can be made
// lazily: they need the renderer, which may not exist yet when the file is loaded.
struct SdlSheet {
    SdlPtr<SDL_Surface> pixels; // ARGB8888
    std::uint32_t key = 0;      // the colour key (0x00RRGGBB) in force when the file was loaded
    SdlPtr<SDL_Texture> keyed;  // key pixels made fully transparent
    SdlPtr<SDL_Texture> plain;  // every pixel opaque, the picture as it is
    // Every pixel that is not the key colour is opaque, so the keyed picture's alpha is only ever
    // 0 or 255 (the exact fast paths rely on it).
    bool opaqueOutsideKey = false;
};

// One image handle: a frame of a sheet.
struct SdlFrame {
    int sheet = 0;
    SDL_Rect source{}; // pixels of the sheet
};

// One loaded sound: its decoded samples and the mixer channels reserved for it (the number
// of plays it can overlap), or, for a long piece, its stream (no channels: it plays on the
// mixer's music stream, one play at a time).
struct SdlSound {
    SoundData data;
    int firstChannel = 0;
    int channelCount = 0;
    int nextPlayVolume = -1;     // mixer volume 0..128 for the next play only; -1: none
    int volume = MIX_MAX_VOLUME; // mixer volume 0..128 of every other play
};

// A string rendered once in white; colour comes from the texture's colour modulation.
struct SdlText {
    SdlPtr<SDL_Texture> texture;
    int width = 0;
    int height = 0;
};

// ---- What the desktop and the web page do differently ----
// Each is defined in SdlKitDesktop.cpp and in SdlKitWeb.cpp, of which the build takes one.

// The flags of the window made at start-up, full screen or not as `windowed` asks.
Uint32 TargetWindowFlags(bool windowed);
// True where the page, not the kit, takes the picture to full screen (Alt+Enter is then not the
// kit's to count).
bool TargetTakesFullScreen();
// True where the picture is shown at the display's refresh anyway (the page's display callback),
// so that the kit never waits for one.
bool TargetShowsAtRefresh();

struct SdlKit::State {
    explicit State(SdlKitOptions opts) : options(std::move(opts)) {}

    SdlKitOptions options;

    // ---- Configuration (applied by Init) ----
    std::string caption;
    bool windowed = true;
    bool hardware = true;
    bool waitVSync = true;
    bool logOutput = false;
    int screenWidth = 640;
    int screenHeight = 480;
    bool positionSet = false;
    int positionX = 0;
    int positionY = 0;
    int adapter = 0;

    std::string iconPath; // the window icon's picture file ("" for the system's)

    // ---- Life cycle ----
    bool initialised = false;
    Uint32 subsystems = 0; // SDL subsystems this kit initialised
    bool ttfStarted = false;
    bool quitRequested = false;

    // ---- Surfaces ----
    SdlPtr<SDL_Window> window;
    // The back buffer, screenWidth x screenHeight ARGB8888, headless and windowed alike: every
    // draw goes here through SDL's software renderer `renderer` (so the exact fast paths of
    // SdlKitDraw.cpp and platform/raster/, which reproduce its pixels, may stand in for its slow
    // ones).
    SdlPtr<SDL_Surface> offscreen;
    SdlPtr<SDL_Renderer> renderer;
    // Windowed with hardware acceleration, once the window's size differs from the screen mode's
    // (full screen, resized): the window's renderer and the streaming texture the back buffer is
    // uploaded to once a frame. Without them the window surface shows it.
    SdlPtr<SDL_Renderer> windowRenderer;
    SdlPtr<SDL_Texture> frameTexture;
    bool windowRendererTried = false;
    Uint64 nextRefresh = 0; // performance counter of the next refresh a present waits for; 0: none yet

    // ---- Clock ----
    std::uint32_t simulatedMs = 0; // headless

    // ---- Draw state ----
    std::uint8_t keyR = 255, keyG = 0, keyB = 255;
    std::uint8_t brightR = 255, brightG = 255, brightB = 255;
    int blendMode = BlendNone;
    int blendParameter = 255;

    // ---- Images and text ----
    std::vector<std::unique_ptr<SdlSheet>> sheets;
    std::vector<SdlFrame> frames;
    SdlPtr<TTF_Font> font;
    LruCache<std::string, SdlText> textCache{256};

    // ---- Sound ----
    bool mixerOpen = false;
    std::string audioDriver;
    int channelsReserved = 0;
    std::vector<SdlSound> sounds;
    std::vector<SdlPtr<Mix_Music>> music;
    // What the mixer's music stream plays: the streamed sound of this handle, or (-1) the music.
    int streamingSound = -1;
    int musicVolume = MIX_MAX_VOLUME; // mixer volume 0..128 of the music

    // ---- Window state, from window events ----
    bool focused = true;       // has the input focus (until told otherwise)
    bool minimised = false;    // minimised or hidden
    int fullScreenToggles = 0; // Alt+Enter presses not yet taken
    bool iconShown = false;    // the window shows iconPath's picture

    // ---- Input ----
    SdlPtr<SDL_GameController> controller;
    SdlPtr<SDL_Joystick> joystick; // used only when no game controller is attached

    Random random;

    // Diagnostics go to stderr only when the log output is on.
    void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // ---- Start-up steps of Init, in their order ----
    // Headless: the events subsystem and a software renderer on an off-screen surface of the
    // screen mode's size. False (logged) when either cannot be made.
    bool OpenHeadless();
    // The off-screen back buffer and the software renderer drawing into it. False (logged) when
    // either cannot be made.
    bool OpenOffscreen();
    // Windowed: video and events (and game controllers when available), the window at its
    // position on its display, the back buffer and the first controller. False (logged) on
    // failure.
    bool OpenWindow();
    // The accelerated window renderer and its streaming texture; both stay empty (logged) when
    // either cannot be made. Tried once per run.
    void OpenWindowRenderer();
    // PNG reading and saving, and the window's icon when one has been named.
    void OpenImages();
    // The text font (the option's path, else the first default font found); without a font
    // the kit draws no text.
    void OpenFont();
    // The mixer on the real audio device, else (and always when headless) on SDL's dummy driver,
    // so that loading still checks every file; without either the game is silent.
    void OpenMixer();

    // ---- Shared by the SdlKit*.cpp files ----
    // Keeps a decoded ARGB8888 picture as a new sheet and makes `total` frames of it, row by
    // row, filling handles[0..total-1]. -1 (nothing kept) when the grid does not fit.
    int AddSheet(SdlPtr<SDL_Surface> pixels, int total, int columns, int rows, int width, int height, int* handles);
    // The texture for drawing a frame with the given transparency flag (made on first use).
    SDL_Texture* TextureFor(const SdlFrame& frame, bool trans);
    // Sets colour mod (brightness), alpha mod and blend mode on `texture` for the next copy.
    void PrepareTexture(SDL_Texture* texture);
    // Sets the renderer's draw colour (multiplied by brightness) and blend mode for shapes.
    void PrepareShapeColor(Color color);
    // The SDL vertex colour of a shape colour (brightness and blend alpha applied).
    SDL_Color ShapeVertexColor(Color color) const;
    SDL_BlendMode ShapeBlendMode() const;
    // Fills the quad v[0] v[1] v[2] v[3] (triangles 0-1-2 and 0-2-3) in the shape colour `color`
    // (the vertices carry its vertex colour), in the current blend mode.
    void FillQuad(const SDL_Vertex (&v)[4], Color color);
    // Fills the triangles `order` (three indices each) of `v`, all in the shape colour `color`, in
    // the current blend mode: as rectangle spans where they give the software renderer's pixels
    // exactly, else as geometry.
    void FillTriangles(const std::vector<SDL_Vertex>& v, const std::vector<int>& order, Color color);
    // Maps `frame` onto the quad v[0..3] (triangles 0-1-2 and 0-2-3) straight into the off-screen
    // surface, pixel for pixel as the software renderer's textured triangles would, in the current
    // blend mode with vertex colour `c`. False (nothing drawn) where that cannot be promised; the
    // caller then leaves it to the renderer.
    bool MapQuadExact(const SdlFrame& frame, bool trans, const SDL_Vertex (&v)[4], SDL_Color c);
    // Maps `frame` whole onto the quad `corners` (triangles 0-1-2 and 0-2-3; screen pixels, taken
    // to the nearest half pixel) straight into the off-screen surface, corner k showing the frame's
    // corner texels[k] (pixels of the frame: 0 or its width across, 0 or its height down), in the
    // current blend mode with vertex colour `c`. Unlike the renderer's geometry, which maps the
    // frame's last column and row onto the far edges alone, so that they all but vanish, each pixel
    // shows the texel its centre falls on, and upright quads are drawn as triangles too. False
    // (nothing drawn) where the surface or sheet does not suit the kit's own loops or a corner lies
    // absurdly far off.
    bool MapQuadWhole(const SdlFrame& frame, bool trans, const SDL_FPoint (&corners)[4], const SDL_Point (&texels)[4],
                      SDL_Color c);
    // Maps `frame` onto the quad `corners` as MapQuadWhole (`whole`) or MapQuadExact would, with the
    // current brightness, alpha and blend mode; where they cannot, through the renderer's geometry
    // (the renderer's own mapping either way).
    void MapFrame(const SdlFrame& frame, bool trans, const SDL_FPoint (&corners)[4], const SDL_Point (&texels)[4],
                  bool whole);
    // Fills `rects` (clipped to the surface) in colour `c` and blend `mode` straight into the
    // off-screen surface, pixel for pixel as the software renderer's rectangle fill would. False
    // (nothing drawn) where that cannot be promised; the caller then leaves it to the renderer.
    bool FillRectsExact(const Raster::Rect* rects, int count, SDL_Color c, SDL_BlendMode mode);
    // The off-screen surface as the rasteriser takes it (ARGB8888, which PixelLoopsFit checks first).
    Raster::Surface Target() const;
    // Copies the part `source` (pixels of the frame's sheet) of `frame` to `dst`, scaled, straight
    // into the off-screen surface, pixel for pixel as the software renderer's SDL_RenderCopyF would,
    // with the current brightness and blend mode. False (nothing drawn) where that cannot be
    // promised; the caller then leaves it to the renderer.
    bool CopyExact(const SdlFrame& frame, bool trans, const SDL_Rect& source, const SDL_FRect& dst);
    std::uint8_t SourceAlpha() const;
    const SdlFrame* Frame(int handle) const;
    // Draws a frame scaled and rotated (radians, clockwise on screen) about its point (pivotX,
    // pivotY), which is placed at (x, y); `flip` mirrors it horizontally. Upright and unflipped it
    // is copied as CopyExact copies; otherwise it is mapped whole onto its turned corners (MapFrame).
    void CopyRotated(const SdlFrame& frame, bool trans, int x, int y, double pivotX, double pivotY, double scale,
                     double angle, bool flip);
    // Frees every texture made from sheets or text (before the renderer goes).
    void ReleaseTextures();
    // The loaded sound of `handle`; nullptr when there is none or no mixer.
    SdlSound* Sound(int handle);
    // Plays the streamed sound `handle` on the music stream (see SdlKit::PlaySound).
    void PlayStream(int handle, int mode, bool fromStart);
    // The streamed sound `handle` is sounding on the music stream.
    bool StreamSounding(int handle) const;
    void CloseAudio();
    void OpenController();
    // Gives the window the picture of iconPath as its icon (when both exist).
    void ApplyWindowIcon();
    // With vertical sync asked for but no renderer to wait for it (the window surface shows the
    // picture), waits by the clock for the display's next refresh, so that a game paced by
    // vertical sync alone still runs at the refresh rate.
    void WaitForRefresh();
    // Shows the back buffer in the window (each frame, and again after an expose while the game
    // is halted), scaled to the window with its aspect kept. Nothing headless.
    void PresentToWindow();
    // Shows the back buffer by PresentToWindow, timed as the target wants it.
    void PresentFrame();
    // Shows the back buffer the target's own way and returns true (the web page's canvas), or
    // returns false where the window shows it (the desktop's surface or renderer).
    bool PresentToCanvas();
    // The picture in the canvas's byte order (R, G, B, A), shown by PresentToCanvas in a web page;
    // empty elsewhere.
    std::vector<std::uint32_t> canvasBytes;
    // Notes focus, minimising and Alt+Enter from one event.
    void HandleWindowEvent(const SDL_Event& event);
};

} // namespace Platform
