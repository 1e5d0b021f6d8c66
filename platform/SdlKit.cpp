// SdlKit: construction, configuration, life cycle, frame, clock, input and the odds and ends.
// Drawing is in SdlKitDraw.cpp (its pixel arithmetic in platform/raster/), image loading in
// SdlKitImages.cpp, sound in SdlKitSound.cpp; what the web page does its own way is in SdlKitWeb.cpp,
// the desktop's way in SdlKitDesktop.cpp.
#include "platform/SdlKit.h"

#include "platform/Files.h"
#include "platform/SdlKitState.h"

#include <SDL_image.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace Platform {

namespace {

constexpr std::uint32_t MillisecondMask = 0x7FFFFFFFu; // the counter is 31 bits wide

// Keyboard keys by scancode (the key's place, whatever the layout prints on it).
struct KeyBit {
    SDL_Scancode scancode;
    std::int32_t bit;
};
constexpr KeyBit KeyBits[] = {
    {SDL_SCANCODE_DOWN, BitDown},      {SDL_SCANCODE_KP_2, BitDown},      {SDL_SCANCODE_LEFT, BitLeft},
    {SDL_SCANCODE_KP_4, BitLeft},      {SDL_SCANCODE_RIGHT, BitRight},    {SDL_SCANCODE_KP_6, BitRight},
    {SDL_SCANCODE_UP, BitUp},          {SDL_SCANCODE_KP_8, BitUp},        {SDL_SCANCODE_Z, ButtonBitFor(1)},
    {SDL_SCANCODE_X, ButtonBitFor(2)}, {SDL_SCANCODE_C, ButtonBitFor(3)}, {SDL_SCANCODE_A, ButtonBitFor(4)},
    {SDL_SCANCODE_S, ButtonBitFor(5)}, {SDL_SCANCODE_D, ButtonBitFor(6)}, {SDL_SCANCODE_Q, ButtonBitFor(7)},
    {SDL_SCANCODE_W, ButtonBitFor(8)}, {SDL_SCANCODE_ESCAPE, BitEscape},  {SDL_SCANCODE_SPACE, BitSpace},
};

// A pad SDL knows as a game controller, by the buttons' places on it (SDL's mapping finds them
// whatever the pad's raw numbers): A (Cross) is button 1, then B, X, Y, the shoulders, a press of
// the left stick and Start; Back (Select, View) is Escape; then the D-pad. Pads SDL does not know
// are read by their raw numbers (joystick button 0 is button 1, ...).
struct PadBit {
    SDL_GameControllerButton button;
    std::int32_t bit;
};
constexpr PadBit PadBits[] = {
    {SDL_CONTROLLER_BUTTON_A, ButtonBitFor(1)},
    {SDL_CONTROLLER_BUTTON_B, ButtonBitFor(2)},
    {SDL_CONTROLLER_BUTTON_X, ButtonBitFor(3)},
    {SDL_CONTROLLER_BUTTON_Y, ButtonBitFor(4)},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, ButtonBitFor(5)},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, ButtonBitFor(6)},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, ButtonBitFor(7)},
    {SDL_CONTROLLER_BUTTON_START, ButtonBitFor(8)},
    {SDL_CONTROLLER_BUTTON_BACK, BitEscape},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, BitDown},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, BitLeft},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, BitRight},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, BitUp},
};

// A stick counts as pushed to a side beyond this much of its travel (of 32767).
constexpr int StickDeadZone = 16000;

constexpr const char* DefaultFonts[] = {
    "/usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf",
    "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
};
// Beside the program, when none of the system's is there.
constexpr const char* BundledFont = "fonts/VL-Gothic-Regular.ttf";
constexpr int FontPixels = 16;

std::int32_t StickBits(int x, int y) {
    std::int32_t bits = 0;
    if (x < -StickDeadZone) {
        bits |= BitLeft;
    }
    if (x > StickDeadZone) {
        bits |= BitRight;
    }
    if (y < -StickDeadZone) {
        bits |= BitUp;
    }
    if (y > StickDeadZone) {
        bits |= BitDown;
    }
    return bits;
}

} // namespace

void SdlKit::State::Log(const char* format, ...) {
    if (!logOutput) {
        return;
    }
    std::fputs("[kit] ", stderr);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
}

SdlKit::SdlKit(SdlKitOptions options) : state_(std::make_unique<State>(std::move(options))) {
    state_->simulatedMs = state_->options.clockStart & MillisecondMask;
}

SdlKit::~SdlKit() {
    Shutdown();
}

bool SdlKit::IsHeadless() const {
    return state_->options.headless;
}

bool SdlKit::HasFont() const {
    return state_->font != nullptr;
}

std::string SdlKit::AudioDriverName() const {
    return state_->audioDriver;
}

bool SdlKit::HasWindowIcon() const {
    return state_->window != nullptr && state_->iconShown;
}

bool SdlKit::IsFullScreen() const {
    const State& s = *state_;
    return s.window != nullptr &&
           (SDL_GetWindowFlags(s.window.get()) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
}

// ---- Configuration ------------------------------------------------------------------------------

void SdlKit::SetWindowCaption(const std::string& caption) {
    state_->caption = caption;
    if (state_->window) {
        SDL_SetWindowTitle(state_->window.get(), caption.c_str());
    }
}
void SdlKit::SetWindowed(bool windowed) {
    state_->windowed = windowed;
}
void SdlKit::SetHardwareAcceleration(bool on) {
    state_->hardware = on;
}
void SdlKit::SetWaitVSync(bool on) {
    state_->waitVSync = on;
}
void SdlKit::SetScreenMode(int width, int height, int /*colorBits*/, int /*refreshRate*/) {
    // The surface is always 32-bit; the refresh rate is the display's own (no mode change).
    if (width > 0 && height > 0 && width <= 8192 && height <= 8192) {
        state_->screenWidth = width;
        state_->screenHeight = height;
    }
}
void SdlKit::SetLogOutput(bool on) {
    state_->logOutput = on;
}
void SdlKit::SetWindowPosition(int x, int y) {
    state_->positionSet = true;
    state_->positionX = x;
    state_->positionY = y;
}
void SdlKit::SetDisplayAdapter(int index) {
    state_->adapter = std::max(0, index);
}

// ---- Life cycle ---------------------------------------------------------------------------------

namespace {

// True when a w x h window with its top left corner at (x, y) lies wholly on one display.
bool FitsOnADisplay(int x, int y, int w, int h) {
    const int displays = SDL_GetNumVideoDisplays();
    for (int i = 0; i < displays; ++i) {
        SDL_Rect bounds{};
        if (SDL_GetDisplayBounds(i, &bounds) != 0) {
            continue;
        }
        // In 64 bits: a position near INT_MAX plus the window's size must not wrap.
        const std::int64_t left = x;
        const std::int64_t top = y;
        if (left >= bounds.x && top >= bounds.y && left + w <= std::int64_t{bounds.x} + bounds.w &&
            top + h <= std::int64_t{bounds.y} + bounds.h) {
            return true;
        }
    }
    return false;
}

bool InitSubsystem(Uint32 flags, Uint32* subsystems) {
    if (SDL_InitSubSystem(flags) != 0) {
        return false;
    }
    *subsystems |= flags;
    return true;
}

} // namespace

int SdlKit::Init() {
    State& s = *state_;
    if (s.initialised) {
        return 0;
    }
    if (!(s.options.headless ? s.OpenHeadless() : s.OpenWindow())) {
        Shutdown();
        return -1;
    }
    s.OpenImages();
    s.OpenFont();
    s.OpenMixer();
    s.initialised = true;
    ClearScreen();
    return 0;
}

bool SdlKit::State::OpenHeadless() {
    // Events only: no video driver is needed for a software renderer on a plain surface.
    // (The events subsystem also turns SIGINT/SIGTERM into a quit event.)
    if (!InitSubsystem(SDL_INIT_EVENTS, &subsystems)) {
        Log("SDL events: %s", SDL_GetError());
        return false;
    }
    return OpenOffscreen();
}

bool SdlKit::State::OpenOffscreen() {
    offscreen.reset(SDL_CreateRGBSurfaceWithFormat(0, screenWidth, screenHeight, 32, SDL_PIXELFORMAT_ARGB8888));
    if (offscreen) {
        // Shown by copying, never blended onto the window.
        SDL_SetSurfaceBlendMode(offscreen.get(), SDL_BLENDMODE_NONE);
        renderer.reset(SDL_CreateSoftwareRenderer(offscreen.get()));
    }
    if (!renderer) {
        Log("off-screen surface: %s", SDL_GetError());
        return false;
    }
    return true;
}

bool SdlKit::State::OpenWindow() {
    const int w = screenWidth;
    const int h = screenHeight;
    if (!InitSubsystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS, &subsystems)) {
        Log("SDL video: %s", SDL_GetError());
        return false;
    }
    if (!InitSubsystem(SDL_INIT_GAMECONTROLLER, &subsystems)) {
        Log("no game controller support: %s", SDL_GetError());
    }
    const int displays = SDL_GetNumVideoDisplays();
    const int display = adapter < displays ? adapter : 0;
    // A stored position is kept only where the whole window can be seen; one off every display
    // (a hand-edited file, a monitor since unplugged) leaves the placing to the system.
    const bool keepPosition = positionSet && FitsOnADisplay(positionX, positionY, w, h);
    if (positionSet && !keepPosition) {
        Log("window position (%d, %d) is off every display: placed on display %d", positionX, positionY, display);
    }
    const int x = keepPosition ? positionX : static_cast<int>(SDL_WINDOWPOS_UNDEFINED_DISPLAY(display));
    const int y = keepPosition ? positionY : static_cast<int>(SDL_WINDOWPOS_UNDEFINED_DISPLAY(display));
    window.reset(SDL_CreateWindow(caption.c_str(), x, y, w, h, TargetWindowFlags(windowed)));
    if (!window) {
        Log("window: %s", SDL_GetError());
        return false;
    }
    // The game draws in software into the off-screen surface, windowed or not (the same pixels
    // as headless, and the exact fast paths apply); each frame is then shown in the window once.
    if (!OpenOffscreen()) {
        return false;
    }
    // The window's own framebuffer shows a picture of the window's size: one copy a frame, no
    // GPU needed. Without this hint SDL would put a texture of an OpenGL renderer behind it on
    // X11 (a software rasteriser where there is no GPU); the user's SDL_FRAMEBUFFER_ACCELERATION
    // still wins. A scaled picture goes through an accelerated renderer (see PresentToWindow).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    OpenController();
    Log("video %s", SDL_GetCurrentVideoDriver());
    return true;
}

void SdlKit::State::OpenWindowRenderer() {
    windowRendererTried = true;
    const Uint32 vsync = waitVSync ? SDL_RENDERER_PRESENTVSYNC : 0;
    windowRenderer.reset(SDL_CreateRenderer(window.get(), -1, SDL_RENDERER_ACCELERATED | vsync));
    if (windowRenderer) {
        // Scaled to the window with the aspect kept (black bars), nearest pixel.
        SDL_RenderSetLogicalSize(windowRenderer.get(), screenWidth, screenHeight);
        frameTexture.reset(SDL_CreateTexture(windowRenderer.get(), SDL_PIXELFORMAT_ARGB8888,
                                             SDL_TEXTUREACCESS_STREAMING, screenWidth, screenHeight));
    }
    if (!frameTexture) {
        Log("no accelerated renderer (%s): the window surface shows the picture", SDL_GetError());
        windowRenderer.reset();
        return;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(windowRenderer.get(), &info);
    Log("the picture is scaled by renderer %s", info.name);
}

void SdlKit::State::OpenImages() {
    IMG_Init(IMG_INIT_PNG);
    ApplyWindowIcon();
}

void SdlKit::State::OpenFont() {
    if (TTF_Init() != 0) {
        return;
    }
    ttfStarted = true;
    if (!options.fontPath.empty()) {
        font.reset(TTF_OpenFont(options.fontPath.c_str(), FontPixels));
    } else {
        for (const char* path : DefaultFonts) {
            font.reset(TTF_OpenFont(path, FontPixels));
            if (font) {
                break;
            }
        }
        // A portable game (the Windows zip) carries its font beside the program.
        if (char* base = font ? nullptr : SDL_GetBasePath()) {
            font.reset(TTF_OpenFont((std::string(base) + BundledFont).c_str(), FontPixels));
            SDL_free(base);
        }
    }
    if (!font) {
        Log("no text font: %s", SDL_GetError());
    }
}

void SdlKit::State::OpenMixer() {
    if (!options.sound) {
        Log("sound off");
        return;
    }
    auto openOn = [this](const char* driver) {
        if (driver != nullptr) {
            SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver, SDL_HINT_OVERRIDE);
        }
        bool ok = InitSubsystem(SDL_INIT_AUDIO, &subsystems);
        if (driver != nullptr) {
            SDL_ResetHint(SDL_HINT_AUDIODRIVER);
        }
        if (!ok) {
            return false;
        }
        if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            subsystems &= ~static_cast<Uint32>(SDL_INIT_AUDIO);
            return false;
        }
        return true;
    };
    mixerOpen = (!options.headless && openOn(nullptr)) || openOn("dummy");
    if (mixerOpen) {
        Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
        Mix_AllocateChannels(0);
        const char* driver = SDL_GetCurrentAudioDriver();
        audioDriver = driver != nullptr ? driver : "";
        Log("audio driver %s", audioDriver.c_str());
    } else {
        Log("no sound: %s", SDL_GetError());
    }
}

void SdlKit::State::CloseAudio() {
    if (mixerOpen) {
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
    }
    sounds.clear();
    music.clear();
    channelsReserved = 0;
    streamingSound = -1;
    musicVolume = MIX_MAX_VOLUME;
    if (mixerOpen) {
        Mix_CloseAudio();
        Mix_Quit();
        mixerOpen = false;
    }
    audioDriver.clear();
}

void SdlKit::State::ReleaseTextures() {
    textCache.Clear();
    for (auto& sheet : sheets) {
        sheet->keyed.reset();
        sheet->plain.reset();
    }
}

int SdlKit::Shutdown() {
    State& s = *state_;
    s.CloseAudio();
    s.ReleaseTextures();
    s.sheets.clear();
    s.frames.clear();
    s.font.reset();
    if (s.ttfStarted) {
        TTF_Quit();
        s.ttfStarted = false;
    }
    s.controller.reset();
    s.joystick.reset();
    s.frameTexture.reset();
    s.windowRenderer.reset();
    s.windowRendererTried = false;
    s.nextRefresh = 0;
    s.renderer.reset();
    s.offscreen.reset();
    s.window.reset();
    if (s.initialised) {
        IMG_Quit();
    }
    if (s.subsystems != 0) {
        SDL_QuitSubSystem(s.subsystems);
        s.subsystems = 0;
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) {
            SDL_Quit();
        }
    }
    s.initialised = false;
    s.quitRequested = false;
    s.focused = true;
    s.minimised = false;
    s.fullScreenToggles = 0;
    s.iconShown = false;
    return 0;
}

// ---- Frame --------------------------------------------------------------------------------------

void SdlKit::SetDrawTargetBackBuffer() {
    // Every draw goes to the off-screen surface already.
}

void SdlKit::ClearScreen() {
    State& s = *state_;
    if (!s.renderer) {
        return;
    }
    const Raster::Rect all{0, 0, s.screenWidth, s.screenHeight}; // the fill keeps to the surface
    if (s.FillRectsExact(&all, 1, SDL_Color{0, 0, 0, 255}, SDL_BLENDMODE_NONE)) {
        return;
    }
    SDL_SetRenderDrawBlendMode(s.renderer.get(), SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(s.renderer.get(), 0, 0, 0, 255);
    SDL_RenderClear(s.renderer.get());
}

void SdlKit::Present() {
    state_->PresentFrame(); // headless: the off-screen surface is the picture
}

namespace {

// The largest area of a `outerW` x `outerH` window that shows a `w` x `h` picture with its
// aspect kept, centred (black bars at the sides or at top and bottom).
SDL_Rect LetterboxArea(int outerW, int outerH, int w, int h) {
    SDL_Rect area{0, 0, outerW, outerH};
    if (static_cast<long>(outerW) * h > static_cast<long>(outerH) * w) {
        area.w = static_cast<int>(static_cast<long>(w) * outerH / h);
    } else {
        area.h = static_cast<int>(static_cast<long>(h) * outerW / w);
    }
    area.x = (outerW - area.w) / 2;
    area.y = (outerH - area.h) / 2;
    return area;
}

// The surface's pixels hold red, green and blue where ARGB8888 holds them (the fourth byte
// unused or alpha), so rows can be copied as they are.
bool SameColourLayout(const SDL_PixelFormat* a, const SDL_PixelFormat* b) {
    return a->BytesPerPixel == 4 && b->BytesPerPixel == 4 && a->Rmask == b->Rmask && a->Gmask == b->Gmask &&
           a->Bmask == b->Bmask;
}

// Copies all of `from` into `area` of `to` (both 4 bytes a pixel, same colour layout), scaled to
// the nearest pixel: each target pixel takes the source pixel under its top left corner.
void CopyScaled(const SDL_Surface& from, SDL_Surface& to, const SDL_Rect& area) {
    const auto rowBytes = static_cast<std::size_t>(from.w) * 4;
    std::vector<int> columns;
    if (area.w != from.w) {
        columns.resize(static_cast<std::size_t>(area.w));
        for (int x = 0; x < area.w; ++x) {
            columns[static_cast<std::size_t>(x)] = static_cast<int>(static_cast<long>(x) * from.w / area.w);
        }
    }
    for (int y = 0; y < area.h; ++y) {
        const int sourceRow = static_cast<int>(static_cast<long>(y) * from.h / area.h);
        const auto* source = reinterpret_cast<const std::uint32_t*>(
            static_cast<const std::uint8_t*>(from.pixels) + static_cast<std::ptrdiff_t>(sourceRow) * from.pitch);
        auto* target = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(to.pixels) +
                                                        static_cast<std::ptrdiff_t>(area.y + y) * to.pitch) +
                       area.x;
        if (columns.empty()) {
            std::memcpy(target, source, rowBytes);
        } else {
            for (int x = 0; x < area.w; ++x) {
                target[x] = source[columns[static_cast<std::size_t>(x)]];
            }
        }
    }
}

// Paints black what of `surface` lies outside `area` (the letterbox bars: left and right, or above
// and below).
void FillBars(SDL_Surface& surface, const SDL_Rect& area) {
    const Uint32 black = SDL_MapRGB(surface.format, 0, 0, 0);
    const SDL_Rect bars[] = {
        {0, 0, area.x, surface.h},
        {area.x + area.w, 0, surface.w - area.x - area.w, surface.h},
        {area.x, 0, area.w, area.y},
        {area.x, area.y + area.h, area.w, surface.h - area.y - area.h},
    };
    for (const SDL_Rect& bar : bars) {
        if (bar.w > 0 && bar.h > 0) {
            SDL_FillRect(&surface, &bar, black);
        }
    }
}

} // namespace

void SdlKit::State::PresentToWindow() {
    if (!window || !offscreen || options.headless) {
        return;
    }
    if (PresentToCanvas()) {
        return;
    }
    if (windowRenderer) {
        SDL_Renderer* r = windowRenderer.get();
        SDL_UpdateTexture(frameTexture.get(), nullptr, offscreen->pixels, offscreen->pitch);
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
        SDL_RenderCopy(r, frameTexture.get(), nullptr, nullptr); // scaled by the logical size
        SDL_RenderPresent(r);
        return;
    }
    if (hardware && !windowRendererTried) {
        int w = 0;
        int h = 0;
        SDL_GetWindowSizeInPixels(window.get(), &w, &h);
        if (w != screenWidth || h != screenHeight) {
            // Full screen or resized: the GPU scales better than the CPU. Once made, the
            // renderer stays for the rest of the run.
            OpenWindowRenderer();
            PresentToWindow();
            return;
        }
    }
    WaitForRefresh();
    SDL_Surface* shown = SDL_GetWindowSurface(window.get()); // remade by SDL after a resize
    if (shown == nullptr) {
        return;
    }
    const SDL_Rect area = LetterboxArea(shown->w, shown->h, screenWidth, screenHeight);
    FillBars(*shown, area);
    if (SameColourLayout(offscreen->format, shown->format) && !SDL_MUSTLOCK(shown)) {
        CopyScaled(*offscreen, *shown, area);
    } else {
        SDL_Rect to = area;
        SDL_BlitScaled(offscreen.get(), nullptr, shown, &to);
    }
    SDL_UpdateWindowSurface(window.get());
}

void SdlKit::State::WaitForRefresh() {
    if (!waitVSync || TargetShowsAtRefresh()) {
        return;
    }
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    SDL_DisplayMode mode{};
    const int hertz =
        SDL_GetWindowDisplayMode(window.get(), &mode) == 0 && mode.refresh_rate > 0 ? mode.refresh_rate : 60;
    const Uint64 period = frequency / static_cast<Uint64>(hertz);
    const Uint64 now = SDL_GetPerformanceCounter();
    if (nextRefresh == 0 || now > nextRefresh + period) {
        nextRefresh = now; // the first present, or one late by a whole refresh: start again from now
    } else if (now < nextRefresh) {
        SDL_Delay(static_cast<Uint32>((nextRefresh - now) * 1000 / frequency));
    }
    nextRefresh += period;
}

void SdlKit::State::OpenController() {
    if (controller || joystick || (subsystems & SDL_INIT_GAMECONTROLLER) == 0) {
        return;
    }
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count && !controller; ++i) {
        if (SDL_IsGameController(i)) {
            controller.reset(SDL_GameControllerOpen(i));
        }
    }
    for (int i = 0; i < count && !controller && !joystick; ++i) {
        joystick.reset(SDL_JoystickOpen(i));
    }
    if (controller) {
        Log("game controller: %s", SDL_GameControllerName(controller.get()));
    } else if (joystick) {
        Log("joystick: %s", SDL_JoystickName(joystick.get()));
    }
}

int SdlKit::ProcessMessages() {
    State& s = *state_;
    if ((s.subsystems & SDL_INIT_EVENTS) == 0) {
        return s.quitRequested ? 1 : 0;
    }
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        switch (event.type) {
        case SDL_QUIT:
            s.quitRequested = true;
            break;
        case SDL_WINDOWEVENT:
        case SDL_KEYDOWN:
            s.HandleWindowEvent(event);
            break;
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_JOYDEVICEADDED:
            s.OpenController();
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
        case SDL_JOYDEVICEREMOVED: {
            const SDL_JoystickID gone = event.type == SDL_JOYDEVICEREMOVED ? event.jdevice.which : event.cdevice.which;
            SDL_Joystick* current = s.controller ? SDL_GameControllerGetJoystick(s.controller.get()) : s.joystick.get();
            if (current != nullptr && SDL_JoystickInstanceID(current) == gone) {
                s.controller.reset();
                s.joystick.reset();
                s.OpenController(); // another pad takes over, if there is one
            }
            break;
        }
        default:
            break;
        }
    }
    return s.quitRequested ? 1 : 0;
}

void SdlKit::State::HandleWindowEvent(const SDL_Event& event) {
    if (!window) {
        return;
    }
    if (event.type == SDL_KEYDOWN) {
        const SDL_Scancode key = event.key.keysym.scancode;
        if (TargetTakesFullScreen()) {
            return;
        }
        if (event.key.repeat == 0 && (event.key.keysym.mod & KMOD_ALT) != 0 &&
            (key == SDL_SCANCODE_RETURN || key == SDL_SCANCODE_KP_ENTER)) {
            ++fullScreenToggles;
        }
        return;
    }
    if (event.type != SDL_WINDOWEVENT || event.window.windowID != SDL_GetWindowID(window.get())) {
        return;
    }
    switch (event.window.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        focused = true;
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        focused = false;
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
        minimised = true;
        break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_SHOWN:
        minimised = false;
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        // While the game is halted nothing is presented; show the last picture again.
        if (!focused || minimised) {
            PresentToWindow();
        }
        break;
    default:
        break;
    }
}

bool SdlKit::HasWindow() const {
    return !state_->options.headless && state_->window != nullptr;
}

bool SdlKit::IsWindowActive() {
    const State& s = *state_;
    return s.options.headless || !s.window || (s.focused && !s.minimised);
}

bool SdlKit::TakeFullScreenToggle() {
    State& s = *state_;
    if (s.fullScreenToggles <= 0) {
        return false;
    }
    --s.fullScreenToggles;
    return true;
}

void SdlKit::SetFullScreen(bool on) {
    State& s = *state_;
    s.windowed = !on;
    if (s.window && SDL_SetWindowFullscreen(s.window.get(), on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        s.Log("full screen %d: %s", on ? 1 : 0, SDL_GetError());
    }
}

void SdlKit::SetWindowIcon(const std::string& path) {
    state_->iconPath = path;
    state_->ApplyWindowIcon();
}

void SdlKit::State::ApplyWindowIcon() {
    iconShown = false;
    if (!window || iconPath.empty()) {
        return;
    }
    SdlPtr<SDL_Surface> icon(IMG_Load(iconPath.c_str()));
    if (!icon) {
        Log("window icon %s: %s", iconPath.c_str(), SDL_GetError());
        return;
    }
    SDL_SetWindowIcon(window.get(), icon.get()); // SDL keeps its own copy
    iconShown = true;
}

// ---- Clock --------------------------------------------------------------------------------------

std::int32_t SdlKit::GetMilliseconds() {
    State& s = *state_;
    if (s.options.headless) {
        return static_cast<std::int32_t>(s.simulatedMs & MillisecondMask);
    }
    return static_cast<std::int32_t>(SDL_GetTicks64() & MillisecondMask);
}

void SdlKit::Sleep(int milliseconds) {
    State& s = *state_;
    if (milliseconds <= 0) {
        return;
    }
    if (s.options.headless) {
        s.simulatedMs = (s.simulatedMs + static_cast<std::uint32_t>(milliseconds)) & MillisecondMask;
    } else {
        SDL_Delay(static_cast<Uint32>(milliseconds));
    }
}

// ---- Input --------------------------------------------------------------------------------------

std::int32_t SdlKit::ReadDeviceButtonBits() {
    State& s = *state_;
    if (s.options.headless || !s.initialised) {
        return 0; // automation supplies input through the input filter
    }
    std::int32_t bits = 0;
    int keyCount = 0;
    const Uint8* keys = SDL_GetKeyboardState(&keyCount);
    for (const KeyBit& key : KeyBits) {
        if (key.scancode < keyCount && keys[key.scancode] != 0) {
            bits |= key.bit;
        }
    }
    if (s.controller) {
        SDL_GameController* pad = s.controller.get();
        bits |= StickBits(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX),
                          SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY));
        for (const PadBit& button : PadBits) {
            if (SDL_GameControllerGetButton(pad, button.button) != 0) {
                bits |= button.bit;
            }
        }
    } else if (s.joystick) {
        SDL_Joystick* stick = s.joystick.get();
        if (SDL_JoystickNumAxes(stick) >= 2) {
            bits |= StickBits(SDL_JoystickGetAxis(stick, 0), SDL_JoystickGetAxis(stick, 1));
        }
        if (SDL_JoystickNumHats(stick) >= 1) {
            const Uint8 hat = SDL_JoystickGetHat(stick, 0);
            bits |= (hat & SDL_HAT_UP) ? BitUp : 0;
            bits |= (hat & SDL_HAT_DOWN) ? BitDown : 0;
            bits |= (hat & SDL_HAT_LEFT) ? BitLeft : 0;
            bits |= (hat & SDL_HAT_RIGHT) ? BitRight : 0;
        }
        const int buttons = std::min(8, SDL_JoystickNumButtons(stick));
        for (int i = 0; i < buttons; ++i) {
            if (SDL_JoystickGetButton(stick, i) != 0) {
                bits |= ButtonBitFor(i + 1);
            }
        }
    }
    return bits;
}

// ---- Miscellaneous ------------------------------------------------------------------------------

int SdlKit::GetRandom(int max) {
    return state_->random.Uniform(max);
}

void SdlKit::SeedRandom(std::uint64_t seed) {
    state_->random.Seed(seed);
}

std::uint64_t SdlKit::RandomState() const {
    return state_->random.State();
}

void SdlKit::SetRandomState(std::uint64_t state) {
    state_->random.SetState(state);
}

void SdlKit::ShowMessageBox(const std::string& text, const std::string& caption) {
    State& s = *state_;
    if (!s.options.headless) {
        const int shown = s.options.showMessageBox ? s.options.showMessageBox(caption, text)
                                                   : SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption.c_str(),
                                                                              text.c_str(), s.window.get());
        if (shown == 0) {
            return;
        }
    }
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

namespace {

// Writes `picture` to `path` as a PNG through a stdio stream the kit closes itself, so that a
// write the disk refused (IMG_SavePNG ignores the result of closing its file) is seen. 0, or -1
// with errno set to the cause.
int WritePng(SDL_Surface& picture, const std::string& path) {
    errno = 0;
    std::FILE* file = OpenFile(path, "wb");
    if (file == nullptr) {
        return -1;
    }
    SDL_RWops* stream = SDL_RWFromFP(file, SDL_FALSE);
    int error = 0;
    if (stream == nullptr || IMG_SavePNG_RW(&picture, stream, 1) != 0) {
        error = errno != 0 ? errno : EIO;
    }
    errno = 0;
    if (std::ferror(file) != 0 || std::fflush(file) != 0) {
        error = error != 0 ? error : (errno != 0 ? errno : EIO);
    }
    errno = 0;
    if (std::fclose(file) != 0 && error == 0) {
        error = errno != 0 ? errno : EIO;
    }
    errno = error;
    return error == 0 ? 0 : -1;
}

} // namespace

int SdlKit::SaveScreenshot(const std::string& path) {
    State& s = *state_;
    if (!s.renderer) {
        return -1;
    }
    SdlPtr<SDL_Surface> shot(
        SDL_CreateRGBSurfaceWithFormat(0, s.screenWidth, s.screenHeight, 24, SDL_PIXELFORMAT_RGB24));
    if (!shot) {
        return -1;
    }
    const SDL_Rect area{0, 0, s.screenWidth, s.screenHeight};
    if (SDL_RenderReadPixels(s.renderer.get(), &area, SDL_PIXELFORMAT_RGB24, shot->pixels, shot->pitch) != 0) {
        s.Log("screenshot read: %s", SDL_GetError());
        return -1;
    }
    if (WritePng(*shot, path) != 0) {
        const int error = errno;
        s.Log("screenshot %s: %s (%s)", path.c_str(), std::strerror(error), SDL_GetError());
        errno = error;
        return -1;
    }
    return 0;
}

Color SdlKit::ReadPixel(int x, int y) {
    State& s = *state_;
    if (!s.renderer || x < 0 || y < 0 || x >= s.screenWidth || y >= s.screenHeight) {
        return 0;
    }
    SDL_Rect one{x, y, 1, 1};
    Uint32 pixel = 0;
    if (SDL_RenderReadPixels(s.renderer.get(), &one, SDL_PIXELFORMAT_ARGB8888, &pixel, 4) != 0) {
        return 0;
    }
    return pixel & 0x00FFFFFFu;
}

std::vector<Color> SdlKit::ReadPicture() {
    State& s = *state_;
    if (!s.renderer) {
        return {};
    }
    std::vector<Color> pixels(static_cast<std::size_t>(s.screenWidth) * static_cast<std::size_t>(s.screenHeight));
    const SDL_Rect area{0, 0, s.screenWidth, s.screenHeight};
    if (SDL_RenderReadPixels(s.renderer.get(), &area, SDL_PIXELFORMAT_ARGB8888, pixels.data(), s.screenWidth * 4) !=
        0) {
        return {};
    }
    for (Color& pixel : pixels) {
        pixel &= 0x00FFFFFFu;
    }
    return pixels;
}

} // namespace Platform
