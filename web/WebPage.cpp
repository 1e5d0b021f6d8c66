#include "web/WebPage.h"

#include "framework/Application.h"
#include "framework/Trace.h"
#include "web/BrowserLoop.h"

#include <emscripten/emscripten.h>

#include <string>
#include <utility>

namespace Web {

namespace {

// The page's hooks (Module.wadamoku, set by the page before the program starts); each is
// optional.
void ToPage(const std::string& line) {
    EM_ASM(
        {
            const hooks = Module["wadamoku"];
            if (hooks && hooks.traceLine) {
                hooks.traceLine(UTF8ToString($0));
            }
        },
        line.c_str());
}

bool PageWantsStepTimes() {
    return EM_ASM_INT({
               const hooks = Module["wadamoku"];
               return hooks && hooks.stepTime ? 1 : 0;
           }) != 0;
}

bool PageWantsFrames() {
    return EM_ASM_INT({
               const hooks = Module["wadamoku"];
               return hooks && hooks.frameDrawn ? 1 : 0;
           }) != 0;
}

// The first step's end (the first picture is on the canvas), then, when the page benchmarks,
// every step's cost, and when it takes a picture, every frame's number once it is on the canvas.
void StepToPage(double ms) {
    static bool first = true;
    static const bool timed = PageWantsStepTimes();
    static const bool numbered = PageWantsFrames();
    if (numbered) {
        EM_ASM({ Module["wadamoku"].frameDrawn($0); }, Framework::Application::Instance().frameCount - 1);
    }
    if (first) {
        first = false;
        EM_ASM({
            const hooks = Module["wadamoku"];
            if (hooks && hooks.firstFrame) {
                hooks.firstFrame();
            }
        });
    }
    if (timed) {
        EM_ASM({ Module["wadamoku"].stepTime($0); }, ms);
    }
}

// Steps per update the page asks for (its query's speed=), honoured only for automated runs.
int SpeedUp(const Framework::Application& app) {
    if (!app.options.autoplay && app.options.inputFile.empty()) {
        return 1;
    }
    return EM_ASM_INT({
        const hooks = Module["wadamoku"];
        return hooks && hooks.speed ? hooks.speed : 1;
    });
}

} // namespace

void RunInPage(Framework::Application& app, std::function<void(int)> onEnd) {
    Framework::SetTraceSink(ToPage);
    RunInBrowser(
        app,
        [onEnd = std::move(onEnd)](int code) {
            if (onEnd) {
                onEnd(code);
            }
            EM_ASM(
                {
                    const hooks = Module["wadamoku"];
                    if (hooks && hooks.ended) {
                        hooks.ended($0);
                    }
                },
                code);
        },
        StepToPage, SpeedUp(app));
}

} // namespace Web
