#include "framework/FrameSteps.h"

#include "framework/Application.h"
#include "platform/Kit.h"

#include <cmath>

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

bool RunDueSteps(Application& app, FrameSteps& steps, int speedUp, const std::function<double()>& now,
                 const StepTimer& stepTimer) {
    Platform::Kit& kit = Platform::GetKit();
    const double callbackMs = now();
    if (app.HaltWhileInactive(kit)) {
        steps.Restart(callbackMs);
        return kit.ProcessMessages() == 0;
    }
    for (int due = steps.Due(callbackMs) * speedUp; due > 0; --due) {
        if (!app.running || app.FrameLimitReached()) {
            return false;
        }
        const double start = now();
        app.CountFrame(static_cast<std::int64_t>(std::floor(start)));
        const bool goOn = app.Step();
        if (stepTimer) {
            stepTimer(now() - start);
        }
        if (!goOn) {
            return false;
        }
    }
    return true;
}

} // namespace Framework
