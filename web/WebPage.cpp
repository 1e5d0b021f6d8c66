#include "web/WebPage.h"

#include "framework/Application.h"
#include "framework/Trace.h"
#include "platform/Kit.h"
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

// Steps per update the page asks for, read on every display callback (Module.wadamoku.speed: its
// query's speed=, or the replay bar's pause and 1x/2x/4x; 0 is paused). Honoured only for
// automated runs (autoplay, an input script, a replay): a player's game keeps to the clock.
Web::SpeedUp PageSpeed(const Framework::Application& app) {
    const Framework::LaunchOptions& options = app.options;
    if (!options.autoplay && options.inputFile.empty() && options.replayFile.empty()) {
        return {};
    }
    return [] {
        return EM_ASM_INT({
            const hooks = Module["wadamoku"];
            const speed = hooks ? Number(hooks.speed) : 1;
            return speed >= 0 && speed <= 16 ? Math.floor(speed) : 1;
        });
    };
}

void TellEnded(int code) {
    EM_ASM(
        {
            const hooks = Module["wadamoku"];
            if (hooks && hooks.ended) {
                hooks.ended($0);
            }
        },
        code);
}

} // namespace

void EndBeforeStart(int code) {
    TellEnded(code);
}

void RunInPage(Framework::Application& app, std::function<void(int)> onEnd) {
    Framework::SetTraceSink(ToPage);
    RunInBrowser(
        app,
        [onEnd = std::move(onEnd)](int code) {
            if (onEnd) {
                onEnd(code);
            }
            TellEnded(code);
        },
        StepToPage, PageSpeed(app));
}

} // namespace Web

// The page's touch controls (touch.js): the buttons they hold now, as the kit's button bits. Called
// on every touch that starts, moves or ends, and with 0 when every finger is lifted, a touch is
// cancelled or the page is hidden.
extern "C" EMSCRIPTEN_KEEPALIVE void wadamoku_screen_buttons(int bits) {
    Platform::GetKit().SetScreenButtonBits(bits);
}
