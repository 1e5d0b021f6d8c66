// Cost of whole frames through the real SDL kit, headless: scripted sessions of the game run on the
// off-screen software surface, and for each screen the CPU time of the frames spent on it is
// divided by their number. Each screen is also given as a ratio to "the ruler": a bare SDL program
// that, per frame, clears a 640x480 software surface, copies 5 full-screen alpha-blended textures
// and 20 alpha-blended 64x64 sprites over it, measured by the same program in the same run.
// Prints a table and the largest resident memory of every session; asserts nothing.
//
//   wadamoku_framebench [--resource DIR] [--frames N] [--only NAME[,NAME...]] [--paced]
//
// --frames scales the measured frames of every screen (default 600); --only runs the screens
// whose name contains one of the NAMEs. Frames run back to back unless --paced, which starts them
// 1/60 s apart as the game's window does: the CPU then idles between frames, which costs each
// frame its warm caches (the web page's benchmark measures both ways). Every session runs in a
// process of its own (so each starts from a fresh program and its resident memory is its own);
// the CPU time counts every thread of that process (music decoding on the dummy audio driver
// included), taken from the pass before the first measured frame to the pass of the last (less
// the waits of --paced).
//
// Build it in Release to measure:
//   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
//   cmake --build build/release --target wadamoku_framebench
//   build/release/bench/wadamoku_framebench

#include "framework/Application.h"
#include "framework/automation/Automation.h"
#include "platform/Kit.h"
#include "platform/SdlKit.h"
#include "resource/Catalogue.h"
#include "scene/Autoplay.h"
#include "scene/Credit.h"
#include "scene/GamePlay.h"
#include "scene/LoadResource.h"

#include <SDL.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Framework::Application;

// CPU seconds used so far by every thread of this process.
double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// What a session reports back to the parent through a pipe.
struct Figures {
    double cpuSeconds = 0.0;
    std::int32_t frames = 0;
    bool reached = false; // the screen was reached and measured
};

// With `paced` on, waits until a 60th of a second after the previous frame's start and returns
// true; off, returns false at once.
class Pacer {
public:
    explicit Pacer(bool paced) : paced_(paced) {}
    bool Wait() {
        if (!paced_) {
            return false;
        }
        next_ += std::chrono::microseconds(16667);
        const auto now = std::chrono::steady_clock::now();
        if (next_ < now) {
            next_ = now; // behind: the next frame starts at once, and the count from here
        }
        std::this_thread::sleep_until(next_);
        return true;
    }

private:
    bool paced_;
    std::chrono::steady_clock::time_point next_ = std::chrono::steady_clock::now();
};

// ---- The ruler --------------------------------------------------------------------------------

constexpr int RulerWidth = 640;
constexpr int RulerHeight = 480;
constexpr int RulerLayers = 5;
constexpr int RulerSprites = 20;
constexpr int SpriteSide = 64;

// A 640x480 picture with varying alpha, and a 64x64 sprite whose outside is transparent.
SDL_Surface* MakeLayer(int layer) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, RulerWidth, RulerHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    for (int y = 0; y < s->h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<unsigned char*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x) {
            const std::uint32_t a = static_cast<std::uint32_t>((x + y + 40 * layer) % 256);
            row[x] = a << 24 | static_cast<std::uint32_t>((x * 3 + layer * 50) & 255) << 16 |
                     static_cast<std::uint32_t>(y & 255) << 8 | static_cast<std::uint32_t>((x ^ y) & 255);
        }
    }
    return s;
}

SDL_Surface* MakeSprite() {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, SpriteSide, SpriteSide, 32, SDL_PIXELFORMAT_ARGB8888);
    for (int y = 0; y < s->h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<unsigned char*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x) {
            const int dx = x - SpriteSide / 2;
            const int dy = y - SpriteSide / 2;
            row[x] = dx * dx + dy * dy < 30 * 30 ? 0xFF000000u | static_cast<std::uint32_t>(x * 4) << 16 |
                                                       static_cast<std::uint32_t>(y * 4) << 8 | 0x40u
                                                 : 0u;
        }
    }
    return s;
}

Figures RunRuler(int frames, bool paced) {
    Figures f;
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, RulerWidth, RulerHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(target);
    if (r == nullptr) {
        return f;
    }
    std::vector<SDL_Texture*> layers;
    for (int k = 0; k < RulerLayers; ++k) {
        SDL_Surface* s = MakeLayer(k);
        layers.push_back(SDL_CreateTextureFromSurface(r, s));
        SDL_SetTextureBlendMode(layers.back(), SDL_BLENDMODE_BLEND);
        SDL_FreeSurface(s);
    }
    SDL_Surface* s = MakeSprite();
    SDL_Texture* sprite = SDL_CreateTextureFromSurface(r, s);
    SDL_SetTextureBlendMode(sprite, SDL_BLENDMODE_BLEND);
    SDL_FreeSurface(s);

    Pacer pacer(paced);
    const double start = ProcessCpuSeconds();
    for (int i = 0; i < frames; ++i) {
        pacer.Wait();
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
        for (SDL_Texture* layer : layers) {
            SDL_RenderCopy(r, layer, nullptr, nullptr);
        }
        for (int k = 0; k < RulerSprites; ++k) {
            const SDL_Rect dst{(k * 97 + i * 3) % (RulerWidth - SpriteSide),
                               (k * 61 + i * 2) % (RulerHeight - SpriteSide), SpriteSide, SpriteSide};
            SDL_RenderCopy(r, sprite, nullptr, &dst);
        }
        SDL_RenderFlush(r);
    }
    f.cpuSeconds = ProcessCpuSeconds() - start;
    f.frames = frames;
    f.reached = true;
    for (SDL_Texture* t : layers) {
        SDL_DestroyTexture(t);
    }
    SDL_DestroyTexture(sprite);
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(target);
    return f;
}

// ---- Game sessions ----------------------------------------------------------------------------

const Scene::GamePlay* CurrentPlay() {
    return dynamic_cast<const Scene::GamePlay*>(Application::Instance().scene.get());
}

const char* CurrentSceneName() {
    const Application& app = Application::Instance();
    return app.scene ? app.scene->SceneName() : "";
}

bool OnScene(const char* name, std::int32_t fromFrame) {
    const Application& app = Application::Instance();
    return app.scene && std::strcmp(app.scene->SceneName(), name) == 0 && app.scene->frame >= fromFrame;
}

bool Playing(Scene::PlayState state, std::int32_t fromFrame) {
    const Scene::GamePlay* play = CurrentPlay();
    return play != nullptr && play->state == state && play->frame >= fromFrame;
}

struct Screen {
    const char* name;
    std::int32_t grade; // --level grade, or -1 for the way through the menus
    std::int32_t level; // --level level
    bool autoplay;
    int frames;         // frames to measure, for --frames 600
    std::int32_t limit; // the session gives up after this many frames
    // Button bits the session adds in the current frame (the autoplayer's come on top).
    std::function<std::int32_t()> buttons;
    // True while the current frame belongs to the screen being measured.
    std::function<bool()> measuring;
};

std::int32_t NoButtons() {
    return 0;
}

// Button 1 tapped in the logo's frames 60 and 62 skips it to the title.
std::int32_t SkipLogo() {
    const Application& app = Application::Instance();
    return OnScene("Logo", 0) && (app.scene->frame == 60 || app.scene->frame == 62) ? Platform::ButtonBitFor(1) : 0;
}

std::vector<Screen> Screens() {
    std::vector<Screen> screens = {
        {"title", -1, -1, false, 600, 4000, SkipLogo, [] { return OnScene("Title", 120); }},
        {"logo collapse", -1, -1, false, 450, 4000, NoButtons,
         [] { return OnScene("Logo", 250) && Application::Instance().scene->frame < 250 + 450; }},
    };
    for (std::int32_t g = 0; g < 4; ++g) {
        static const char* const names[4] = {"NORMAL 1", "HARD 1", "MANIAC 1", "SAINT MANIAC 1"};
        screens.push_back(
            {names[g], g, 0, true, 1200, 6000, NoButtons, [] { return Playing(Scene::PlayRunning, 300); }});
    }
    screens.push_back(
        {"SAINT MANIAC 3", 3, 2, true, 1200, 6000, NoButtons, [] { return Playing(Scene::PlayRunning, 300); }});
    screens.push_back(
        {"result tally", 0, 0, true, 600, 12000, NoButtons, [] { return Playing(Scene::PlayCleared, 0); }});
    screens.push_back({"ending roll", 0, 2, true, 900, 14000, NoButtons, [] { return OnScene("Credit", 30); }});
    return screens;
}

// Runs one screen's session in this (child) process.
Figures RunSession(const Screen& screen, int frames, const std::string& resourceDir, const std::string& settings,
                   bool paced) {
    Figures f;
    Framework::LaunchOptions options;
    options.headless = true;
    options.hasSeed = true;
    options.seed = 20240601;
    options.settingsFile = settings;
    options.autoplay = screen.autoplay;
    options.playGrade = screen.grade;
    options.playLevel = screen.level;

    Resource::SetResourceRoot(resourceDir);
    Framework::Automation automation;
    std::string error;
    if (!automation.Prepare(options, error)) {
        std::fprintf(stderr, "framebench: %s\n", error.c_str());
        return f;
    }
    automation.AddInputSource([&screen](std::int32_t bits) { return bits | screen.buttons(); });
    if (options.autoplay) {
        automation.AddInputSource(Scene::Autoplay::MakeInputSource());
    }
    Platform::SdlKitOptions kitOptions;
    kitOptions.headless = true;
    kitOptions.clockStart = 10'000'000;
    Platform::SdlKit kit(kitOptions);
    Platform::SetKit(&kit);
    automation.Install(kit, options.seed);

    Application& app = Application::Instance();
    app.firstSceneFactory = [] { return Framework::MakeScene<Scene::LoadResource>(); };
    app.options = options;
    if (app.PreInitLibrary() != 0 || app.InitLibrary() != 0) {
        std::fprintf(stderr, "framebench: %s: the kit did not start\n", screen.name);
        return f;
    }
    Pacer pacer(paced);
    double before = ProcessCpuSeconds();
    while (app.running && app.frameCount < screen.limit && f.frames < frames) {
        const std::int32_t frame = app.frameCount;
        // Whether this frame is measured is decided before it runs, from the state the frame
        // starts in; the passes in which no frame is due count with the next frame.
        const bool measured = screen.measuring();
        if (!app.MainLoopPass()) {
            break;
        }
        const double now = ProcessCpuSeconds();
        if (app.frameCount != frame) {
            if (measured) {
                f.cpuSeconds += now - before;
                f.frames += 1;
            }
            before = pacer.Wait() ? ProcessCpuSeconds() : now;
        }
    }
    f.reached = f.frames > 0;
    if (!f.reached) {
        std::fprintf(stderr, "framebench: %s: not reached in %d frames (scene %s)\n", screen.name, app.frameCount,
                     CurrentSceneName());
    }
    app.scene.reset();
    kit.Shutdown();
    Platform::SetKit(nullptr);
    return f;
}

struct Result {
    Figures figures;
    long maxRssKb = 0;
};

// Runs `work` in a child process; its figures come back through a pipe, its peak memory from wait4.
Result InChild(const std::function<Figures()>& work) {
    Result result;
    int fds[2];
    if (pipe(fds) != 0) {
        return result;
    }
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const Figures f = work();
        const ssize_t written = write(fds[1], &f, sizeof f);
        close(fds[1]);
        _exit(written == static_cast<ssize_t>(sizeof f) ? 0 : 1);
    }
    close(fds[1]);
    if (pid > 0) {
        Figures f;
        if (read(fds[0], &f, sizeof f) == static_cast<ssize_t>(sizeof f)) {
            result.figures = f;
        }
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        result.maxRssKb = usage.ru_maxrss;
    }
    close(fds[0]);
    return result;
}

// True when `name` contains one of the comma-separated parts of `list`.
bool NamedIn(const std::string& name, const std::string& list) {
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t end = std::min(list.find(',', start), list.size());
        if (end > start && name.find(list.substr(start, end - start)) != std::string::npos) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    std::string resourceDir = WADAMOKU_BENCH_RESOURCE_DIR;
    int frames = 600;
    std::string only;
    bool paced = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--resource" && i + 1 < argc) {
            resourceDir = argv[++i];
        } else if (arg == "--frames" && i + 1 < argc) {
            frames = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--only" && i + 1 < argc) {
            only = argv[++i];
        } else if (arg == "--paced") {
            paced = true;
        } else {
            std::fprintf(stderr, "usage: wadamoku_framebench [--resource DIR] [--frames N] [--only NAME[,NAME...]] "
                                 "[--paced]\n");
            return 2;
        }
    }
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);

    char scratch[] = "/tmp/wadamoku-framebench-XXXXXX";
    if (mkdtemp(scratch) == nullptr) {
        std::perror("framebench: mkdtemp");
        return 1;
    }
    const std::string settings = std::string(scratch) + "/Game.ini";

    const int rulerFrames = std::max(60, frames);
    const Result ruler = InChild([rulerFrames, paced] { return RunRuler(rulerFrames, paced); });
    const double rulerMs = ruler.figures.frames > 0 ? ruler.figures.cpuSeconds * 1e3 / ruler.figures.frames : 0.0;
    std::printf("%-16s %8s %8s %7s %9s\n", "screen", "frames", "ms/frame", "ruler", "max RSS");
    std::printf("%-16s %8d %8.3f %7.2fx %6.1f MB\n", "ruler", ruler.figures.frames, rulerMs, 1.0,
                static_cast<double>(ruler.maxRssKb) / 1024.0);
    long largestKb = 0;
    for (const Screen& screen : Screens()) {
        if (!only.empty() && !NamedIn(screen.name, only)) {
            continue;
        }
        const int want = std::max(1, static_cast<int>(static_cast<long long>(screen.frames) * frames / 600));
        std::filesystem::remove(settings);
        const Result r = InChild([&] { return RunSession(screen, want, resourceDir, settings, paced); });
        largestKb = std::max(largestKb, r.maxRssKb);
        if (!r.figures.reached) {
            std::printf("%-16s %8s\n", screen.name, "missed");
            continue;
        }
        const double ms = r.figures.cpuSeconds * 1e3 / r.figures.frames;
        std::printf("%-16s %8d %8.3f %7.2fx %6.1f MB\n", screen.name, r.figures.frames, ms,
                    rulerMs > 0.0 ? ms / rulerMs : 0.0, static_cast<double>(r.maxRssKb) / 1024.0);
        std::fflush(stdout);
    }
    std::printf("largest resident memory of a session: %.1f MB\n", static_cast<double>(largestKb) / 1024.0);
    std::filesystem::remove_all(scratch);
    return 0;
}
