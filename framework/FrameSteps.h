// The pacing of a loop that does not run by itself. A web page must give control back to the
// browser after every display refresh, so the game cannot loop there: the browser calls back once
// per refresh and each callback runs the updates that have come due. FrameSteps turns the times of
// those calls into a whole number of 60 Hz updates, whatever the display's rate (60, 120, 144 Hz);
// the page's loop (web/BrowserLoop.h) drives Application::Step with it.
#pragma once

#include <functional>

namespace Framework {

class FrameSteps {
public:
    // `hertz` updates a second; at most `maxSteps` in one call (a slow or paused page does not
    // try to catch up on what it missed).
    explicit FrameSteps(double hertz = 60.0, int maxSteps = 4);
    // The updates due at `nowMs` (a millisecond clock of any origin, never going backwards). The
    // first call gives one. A gap of more than `maxSteps` updates, as after a hidden tab, is not
    // made up: the count starts again from `nowMs`.
    int Due(double nowMs);
    // Starts the count again from `nowMs`: the next update is due a period later.
    void Restart(double nowMs);

private:
    double periodMs_;
    int maxSteps_;
    double nextDue_ = 0.0;
    bool started_ = false;
};

// Per-step cost of the updates and drawing, for the page's benchmark.
using StepTimer = std::function<void(double stepMs)>;

class Application;

// One display callback of a loop driven from outside, at `nowMs` on the clock `now` (the page's
// performance clock; the same clock's reading): runs the updates due (times `speedUp`), each
// counted in the one-second frame count and timed for `stepTimer` when set, or only pumps the
// messages while the game is halted. False once the loop has ended (the caller then finishes the
// application).
bool RunDueSteps(Application& app, FrameSteps& steps, int speedUp, const std::function<double()>& now,
                 const StepTimer& stepTimer);

} // namespace Framework
