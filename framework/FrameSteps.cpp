#include "framework/FrameSteps.h"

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

} // namespace Framework
