// Cost of the play field per frame: one update of a full level's 16 fish plus one rod step (with
// the hook test, a line change and the occasional kick), and the drawing of the fish, the rod and
// a hooked fish through the recording fake kit. Prints microseconds per frame and the share of
// the 16.7 ms frame; asserts nothing.
//
//   wadamoku_bench [frames]      (default 20000)

#include "framework/Application.h"
#include "game/FishManager.h"
#include "game/FishingRod.h"
#include "platform/FakeKit.h"
#include "resource/Catalogue.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr double FrameMicroseconds = 1000000.0 / 60.0;

void FillImages(Platform::FakeKit& kit, Resource::ImageFrame* frames, int count, int width, int height) {
    for (int i = 0; i < count; ++i) {
        frames[i] = Resource::ImageFrame{kit.AddImage(width, height), width, height};
    }
}

void Report(const char* what, double totalSeconds, int frames) {
    const double perFrame = totalSeconds * 1e6 / frames;
    std::printf("%-34s %9.2f us/frame  %6.3f %% of a 16.7 ms frame\n", what, perFrame,
                100.0 * perFrame / FrameMicroseconds);
}

} // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20000;

    Platform::FakeKit kit;
    Platform::SetKit(&kit);
    kit.SeedRandom(1);
    Framework::Application& app = Framework::Application::Instance();
    app.screenWidth = 640;
    app.screenHeight = 480;
    FillImages(kit, Resource::fish, 64, 32, 32);
    FillImages(kit, Resource::splash01, 8, 64, 64);
    FillImages(kit, Resource::splash02, 8, 64, 64);
    FillImages(kit, Resource::splash03, 8, 64, 64);
    FillImages(kit, Resource::star, 1, 64, 64);
    FillImages(kit, Resource::help, 16, 32, 32);
    FillImages(kit, Resource::fishhook, 1, 64, 64);
    FillImages(kit, Resource::marker, 8, 64, 64);
    FillImages(kit, Resource::ascii8, 128, 8, 8);
    Resource::mizu07_wav = Resource::SoundEntry{1, Resource::SoundKindSound};
    Resource::water01_a_wav = Resource::SoundEntry{2, Resource::SoundKindSound};

    Game::FishManager manager(16);
    for (int t = 0; t < Game::FishTypeCount; ++t) {
        manager.AddFish(t);
        manager.AddFish(t);
    }
    manager.targetType = manager.PickTarget();
    Game::FishingRod rod(200, -176, 4);
    rod.charging = true;
    // One fish hangs on the hook the whole time, as while reeling in.
    manager.fish[15].hook = &rod;

    using Clock = std::chrono::steady_clock;
    double updateSeconds = 0.0;
    double drawSeconds = 0.0;
    int length = 200 * 256;
    int step = -384;
    long long drawCalls = 0;
    for (int i = 1; i <= frames; ++i) {
        const auto t0 = Clock::now();
        manager.Update();
        length += step;
        rod.SetLineLength(length);
        if (length == Game::FishingRod::ShortestLine || length == Game::FishingRod::LongestLine) {
            step = -step;
        }
        rod.Update();
        int index = -1;
        manager.HitTest((rod.x >> 8) - 12, (rod.y >> 8) - 12, 24, 24, index);
        rod.touchFrames = index >= 0 ? rod.touchFrames + 1 : 0;
        if (i % 30 == 0) {
            rod.Kick(i % 60 == 0 ? 10 : 2);
        }
        const auto t1 = Clock::now();
        manager.Draw();
        rod.Draw();
        manager.fish[15].DrawHooked();
        const auto t2 = Clock::now();
        drawCalls += static_cast<long long>(kit.calls.size());
        kit.ClearCalls(); // outside the timed part: the fake's log is not the game's cost
        ++app.frameCount;
        updateSeconds += std::chrono::duration<double>(t1 - t0).count();
        drawSeconds += std::chrono::duration<double>(t2 - t1).count();
    }

    std::printf("%d frames, 16 fish, %.1f kit calls drawn per frame\n", frames,
                static_cast<double>(drawCalls) / frames);
    Report("update (16 fish + rod step)", updateSeconds, frames);
    Report("draw (recording fake)", drawSeconds, frames);
    Report("total", updateSeconds + drawSeconds, frames);
    Platform::SetKit(nullptr);
    return 0;
}
