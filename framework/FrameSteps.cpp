#include "framework/FrameSteps.h"

#include "framework/Application.h"
#include "platform/Kit.h"

#include <utility>

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#endif

namespace Framework {

namespace {
// A callback this close before an update's due time runs it: display callbacks jitter by a
// fraction of a millisecond, and a 60 Hz display should give one update per callback, not
// none and then two.
constexpr double EarlyMs = 2.0;
} // namespace

FrameSteps::FrameSteps(double hertz, int maxSteps) : periodMs_(1000.0 / hertz), maxSteps_(maxSteps) {}

int FrameSteps::Due(double nowMs) {
    if (!started_) {
        started_ = true;
        nextDue_ = nowMs;
    }
    int steps = 0;
    while (steps < maxSteps_ && nowMs + EarlyMs >= nextDue_) {
        ++steps;
        nextDue_ += periodMs_;
    }
    if (nowMs + EarlyMs >= nextDue_) {
        Restart(nowMs); // still behind: drop what was missed
    }
    return steps;
}

void FrameSteps::Restart(double nowMs) {
    started_ = true;
    nextDue_ = nowMs + periodMs_;
}

#ifdef __EMSCRIPTEN__

namespace {

struct BrowserRun {
    Application* app = nullptr;
    std::function<void(int)> onEnd;
    StepTimer stepTimer;
    int speedUp = 1;
    FrameSteps steps;
};

BrowserRun& Run() {
    static BrowserRun run;
    return run;
}

void End() {
    BrowserRun& run = Run();
    emscripten_cancel_main_loop();
    const int code = run.app->Finish();
    if (run.onEnd) {
        run.onEnd(code);
    }
}

void DisplayCallback() {
    BrowserRun& run = Run();
    Application& app = *run.app;
    Platform::Kit& kit = Platform::GetKit();
    const double now = emscripten_get_now();
    if (app.HaltWhileInactive(kit)) {
        run.steps.Restart(now);
        if (kit.ProcessMessages() != 0) {
            End();
        }
        return;
    }
    for (int due = run.steps.Due(now) * run.speedUp; due > 0; --due) {
        if (!app.running || app.FrameLimitReached()) {
            End();
            return;
        }
        const double start = emscripten_get_now();
        const bool goOn = app.Step();
        if (run.stepTimer) {
            run.stepTimer(emscripten_get_now() - start);
        }
        if (!goOn) {
            End();
            return;
        }
    }
}

} // namespace

void RunInBrowser(Application& app, std::function<void(int)> onEnd, StepTimer stepTimer, int speedUp) {
    BrowserRun& run = Run();
    run.speedUp = speedUp < 1 ? 1 : speedUp;
    run.app = &app;
    run.onEnd = std::move(onEnd);
    run.stepTimer = std::move(stepTimer);
    if (app.Start() != 0) {
        if (run.onEnd) {
            run.onEnd(-1);
        }
        return;
    }
    // 0 frames a second: called on each display refresh (requestAnimationFrame). Not simulating an
    // endless loop: the entry point returns and the page keeps the program's state.
    emscripten_set_main_loop(DisplayCallback, 0, 0);
}

#else

void RunInBrowser(Application& app, std::function<void(int)> onEnd, StepTimer /*stepTimer*/, int /*speedUp*/) {
    const int code = app.Run();
    if (onEnd) {
        onEnd(code);
    }
}

#endif

} // namespace Framework
