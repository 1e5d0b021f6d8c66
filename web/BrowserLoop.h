// The main loop in a web page: the browser calls back once per display refresh, and each callback
// runs the 60 Hz updates that have come due (Framework::FrameSteps). Built into the WebAssembly
// program only.
#pragma once

#include "framework/FrameSteps.h"

#include <functional>

namespace Framework {
class Application;
}

namespace Web {

// Runs `app` (already set up by the entry point) in the browser's display callbacks, the same
// Step as the desktop's loop, until the loop ends; then shuts the kit down and calls `onEnd` with
// the exit code. Returns at once: the page goes on running the loop. `speedUp`, asked on every
// display callback, gives the steps to run for each update due: 1 keeps to the clock, more runs an
// automated run faster, 0 holds the game still (paused). Without it, 1.
using SpeedUp = std::function<int()>;
void RunInBrowser(Framework::Application& app, std::function<void(int)> onEnd, Framework::StepTimer stepTimer = {},
                  SpeedUp speedUp = {});

} // namespace Web
