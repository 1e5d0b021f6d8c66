/*
 * Keeps only what a game can observe without a picture: frame sizes, load results, a simulated
 * clock and a seeded generator. Init brings up SDL events and, if it can, a mixer on the dummy
 * audio driver; both sound loaders return -1 while that mixer is closed. Both image loaders check
 * the grid, decode the picture and hand its size to AddFrames, whose handles index the frame list
 * GetImageSize reads. Shutdown empties that list and restarts the handle counts, so handles must
 * not be kept across it.
 */
#include "platform/NullKit.h"

#include "platform/PictureFile.h"
#include "platform/SoundFile.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace Platform {

namespace {

constexpr std::uint32_t MillisecondMask = 0x7FFFFFFFu; // the counter is 31 bits wide

// Clamps before narrowing, because a bare cast would wrap 256 round to 0.
std::uint8_t Clamp255(int value) {
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

// Lets unique_ptr release a decoded surface on every return path of the loaders.
struct SurfaceFree {
    void operator()(SDL_Surface* p) const { SDL_FreeSurface(p); }
};

} // namespace

NullKit::NullKit(NullKitOptions options) : simulatedMs_(options.clockStart & MillisecondMask) {}

// After an explicit Shutdown the flags are already cleared, so this second call releases nothing
// twice.
NullKit::~NullKit() {
    Shutdown();
}

void NullKit::Log(const std::string& text) const {
    if (logOutput_) {
        std::fprintf(stderr, "[kit] %s\n", text.c_str());
    }
}

// ---- Life cycle ---------------------------------------------------------------------------------

int NullKit::Init() {
    if (initialised_) {
        return 0;
    }
    // Events only, for the quit event SDL makes of SIGINT and SIGTERM.
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
        Log(std::string("SDL events: ") + SDL_GetError());
        return -1;
    }
    // Recorded only after success, so Shutdown gives back exactly what this kit started.
    subsystems_ |= SDL_INIT_EVENTS;
    IMG_Init(IMG_INIT_PNG);
    // The dummy audio driver, as headless: the mixer's decoders check every sound file.
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    // Failure here does not fail Init: the run goes on with the mixer closed.
    const bool audio = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    // The hint matters only while the audio subsystem picks its driver; resetting it keeps the
    // override from affecting later audio starts in the process.
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (audio) {
        subsystems_ |= SDL_INIT_AUDIO;
        if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) == 0) {
            mixerOpen_ = true;
            Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
        }
    }
    if (!mixerOpen_) {
        Log(std::string("no sound: ") + SDL_GetError());
    }
    initialised_ = true;
    return 0;
}

int NullKit::Shutdown() {
    // The mixer goes first, while the audio subsystem it runs on is still up.
    if (mixerOpen_) {
        Mix_CloseAudio();
        Mix_Quit();
        mixerOpen_ = false;
    }
    frames_.clear();
    soundCount_ = 0;
    musicCount_ = 0;
    if (initialised_) {
        IMG_Quit();
    }
    if (subsystems_ != 0) {
        SDL_QuitSubSystem(subsystems_);
        subsystems_ = 0;
        // SDL as a whole is closed only when no subsystem remains in use, so other SDL users in
        // the process keep theirs.
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) {
            SDL_Quit();
        }
    }
    initialised_ = false;
    quitRequested_ = false;
    return 0;
}

// ---- Frame and clock ----------------------------------------------------------------------------

int NullKit::ProcessMessages() {
    if ((subsystems_ & SDL_INIT_EVENTS) != 0) {
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {
            if (event.type == SDL_QUIT) {
                // Stays set until Shutdown, so later calls keep returning 1 after a single quit
                // event.
                quitRequested_ = true;
            }
        }
    }
    return quitRequested_ ? 1 : 0;
}

std::int32_t NullKit::GetMilliseconds() {
    return static_cast<std::int32_t>(simulatedMs_ & MillisecondMask);
}

void NullKit::Sleep(int milliseconds) {
    if (milliseconds > 0) {
        // Both operands are at most 0x7FFFFFFF, so the unsigned sum cannot overflow before
        // masking. From 0x7FFFFFFF, Sleep(1) gives 0x80000000, which the mask turns into 0.
        simulatedMs_ = (simulatedMs_ + static_cast<std::uint32_t>(milliseconds)) & MillisecondMask;
    }
}

Color NullKit::GetColor(int r, int g, int b) {
    // For example, (300, 128, -5) clamps to (255, 128, 0) and packs to 0xFF8000.
    return static_cast<Color>(Clamp255(r)) << 16 | static_cast<Color>(Clamp255(g)) << 8 | Clamp255(b);
}

// ---- Images -------------------------------------------------------------------------------------

int NullKit::AddFrames(int pixelWidth, int pixelHeight, int total, int columns, int rows, int width, int height,
                       int* handles) {
    // The sheet may be larger than the grid but not smaller: 4 columns and 2 rows of 32x32 need at
    // least 128x64 pixels. On refusal the handles array is left untouched.
    if (pixelWidth < columns * width || pixelHeight < rows * height) {
        return -1;
    }
    for (int k = 0; k < total; ++k) {
        // A handle is the frame's index, so with 8 frames stored the next sheet starts at handle
        // 8.
        handles[k] = static_cast<int>(frames_.size());
        frames_.push_back(FrameSize{width, height});
    }
    return 0;
}

int NullKit::LoadDividedImage(const std::string& path, int total, int columns, int rows, int width, int height,
                              int* handles) {
    if (!ValidGrid(total, columns, rows, width, height, handles)) {
        return -1;
    }
    std::vector<unsigned char> bytes;
    if (!ReadPictureFile(path, bytes)) {
        return -1;
    }
    const std::unique_ptr<SDL_Surface, SurfaceFree> pixels(DecodePicture(bytes.data(), bytes.size(), true));
    if (!pixels) {
        Log("image " + path + ": " + SDL_GetError());
        return -1;
    }
    return AddFrames(pixels->w, pixels->h, total, columns, rows, width, height, handles);
}

int NullKit::CreateDividedImageFromMemory(const void* data, std::size_t size, int total, int columns, int rows,
                                          int width, int height, bool /*trans*/, int* handles) {
    if (!ValidGrid(total, columns, rows, width, height, handles)) {
        return -1;
    }
    const std::unique_ptr<SDL_Surface, SurfaceFree> pixels(
        DecodePicture(static_cast<const unsigned char*>(data), size, false));
    if (!pixels) {
        return -1;
    }
    return AddFrames(pixels->w, pixels->h, total, columns, rows, width, height, handles);
}

int NullKit::GetImageSize(int handle, int* width, int* height) {
    // Also refuses -1, the "no image" handle, and leaves both outputs unwritten.
    if (handle < 0 || static_cast<std::size_t>(handle) >= frames_.size()) {
        return -1;
    }
    const FrameSize& frame = frames_[static_cast<std::size_t>(handle)];
    // Either pointer may be null when the caller wants only one dimension.
    if (width != nullptr) {
        *width = frame.width;
    }
    if (height != nullptr) {
        *height = frame.height;
    }
    return 0;
}

// ---- Sound --------------------------------------------------------------------------------------

int NullKit::LoadSound(const std::string& path, int /*buffers*/) {
    if (!mixerOpen_) {
        return -1;
    }
    // Opened to check it as the drawing kit does, then let go: nothing is ever played.
    SoundData data;
    std::string error;
    if (!data.Open(path, error)) {
        Log("sound " + path + ": " + error);
        return -1;
    }
    // Counted apart from music, so a sound and a music file can both have handle 0. A failed load
    // uses up no number.
    return soundCount_++;
}

int NullKit::LoadMusic(const std::string& path) {
    if (!mixerOpen_) {
        return -1;
    }
    Mix_Music* music = Mix_LoadMUS(path.c_str());
    if (music == nullptr) {
        Log("music " + path + ": " + Mix_GetError());
        return -1;
    }
    // Opening it was the whole check, so the music is freed at once and only a number is handed
    // out.
    Mix_FreeMusic(music);
    return musicCount_++;
}

// ---- Miscellaneous ------------------------------------------------------------------------------

int NullKit::GetRandom(int max) {
    return random_.Uniform(max);
}

void NullKit::SeedRandom(std::uint64_t seed) {
    random_.Seed(seed);
}

std::uint64_t NullKit::RandomState() const {
    return random_.State();
}

void NullKit::SetRandomState(std::uint64_t state) {
    random_.SetState(state);
}

// Prints whether or not log output is on, and returns without waiting for an answer.
void NullKit::ShowMessageBox(const std::string& text, const std::string& caption) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

} // namespace Platform
