#include "web/BrowserLoop.h"

#include "framework/Application.h"
#include "framework/FrameSteps.h"

#include <emscripten/emscripten.h>

#include <utility>

namespace Web {

using Framework::Application;
using Framework::FrameSteps;
using Framework::StepTimer;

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
    if (!Framework::RunDueSteps(*run.app, run.steps, run.speedUp, emscripten_get_now, run.stepTimer)) {
        End();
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

} // namespace Web
