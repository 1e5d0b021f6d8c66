#include "FrameworkFixture.h"

#include "framework/FrameSteps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using Framework::FrameSteps;

// Display callbacks at `hertz` for `seconds`, with the timestamps jittered by up to `jitterMs`
// (alternately early and late, as browsers deliver them); the updates they run in total.
int UpdatesOver(double hertz, double seconds, double jitterMs) {
    FrameSteps steps;
    const double start = 123456.0; // a page's clock does not start at 0
    const int calls = static_cast<int>(std::lround(hertz * seconds));
    int updates = 0;
    for (int i = 0; i < calls; ++i) {
        const double jitter = (i % 2 == 0 ? 1 : -1) * jitterMs;
        updates += steps.Due(start + i * 1000.0 / hertz + (i > 0 ? jitter : 0.0));
    }
    return updates;
}

struct RateCase {
    double hertz;
    double jitterMs;
};

class FrameStepsRate : public ::testing::TestWithParam<RateCase> {};

// Ten seconds of any display rate give ten seconds of 60 Hz updates, give or take one.
TEST_P(FrameStepsRate, SixtyUpdatesASecondWhateverTheDisplay) {
    const RateCase c = GetParam();
    EXPECT_NEAR(UpdatesOver(c.hertz, 10.0, c.jitterMs), 600, 1) << c.hertz << " Hz";
}

INSTANTIATE_TEST_SUITE_P(Displays, FrameStepsRate,
                         ::testing::Values(RateCase{60, 0}, RateCase{60, 0.8}, RateCase{59.94, 0.5}, RateCase{75, 0.5},
                                           RateCase{120, 0}, RateCase{120, 0.5}, RateCase{144, 0.5}, RateCase{240, 0.3},
                                           RateCase{30, 0.5}));

// At 60 Hz with jitter every callback runs exactly one update: no frame drawn twice or skipped.
TEST(FrameSteps, OneUpdatePerCallbackAtSixtyHertzDespiteJitter) {
    FrameSteps steps;
    for (int i = 0; i < 600; ++i) {
        const double jitter = (i % 3 - 1) * 0.9;
        ASSERT_EQ(steps.Due(5000.0 + i * 1000.0 / 60.0 + jitter), 1) << "callback " << i;
    }
}

// A hidden tab gets no callbacks; when it comes back the time away is not made up.
TEST(FrameSteps, TimeAwayIsNotMadeUp) {
    FrameSteps steps;
    EXPECT_EQ(steps.Due(0.0), 1);
    EXPECT_EQ(steps.Due(1000.0 / 60.0), 1);
    EXPECT_EQ(steps.Due(60'000.0), 4); // at most four at once
    EXPECT_EQ(steps.Due(60'000.0 + 1000.0 / 60.0), 1);
    EXPECT_EQ(steps.Due(60'000.0 + 2000.0 / 60.0), 1);
}

TEST(FrameSteps, RestartDelaysTheNextUpdateByAPeriod) {
    FrameSteps steps;
    steps.Restart(100.0);
    EXPECT_EQ(steps.Due(105.0), 0);
    EXPECT_EQ(steps.Due(100.0 + 1000.0 / 60.0), 1);
}

} // namespace

// The page's loop on a scripted clock: the one-second frame count (the play screen's counter)
// counts the updates the loop ran, as the desktop's paced loop does.
namespace FrameworkTest {
namespace {

TEST_F(FrameworkFixture, ThePagesLoopCountsTheUpdatesOfTheLastSecond) {
    UseFirstScene("A");
    Start();
    Framework::FrameSteps steps;
    double clock = 123456.0; // a page's clock does not start at 0
    const auto now = [&clock] { return clock; };
    std::vector<int> stepsTimed;
    for (int call = 0; call <= 60; ++call) {
        clock = 123456.0 + call * 1000.0 / 60.0;
        ASSERT_TRUE(Framework::RunDueSteps(app, steps, 1, now, [&](double) { stepsTimed.push_back(call); }));
    }
    EXPECT_EQ(app.frameCount, 61);
    EXPECT_EQ(app.fps, 60) << "a second of 60 updates";
    EXPECT_EQ(stepsTimed.size(), 61u);

    // Twice the updates a callback (an automated run sped up): twice the count.
    for (int call = 61; call <= 120; ++call) {
        clock = 123456.0 + call * 1000.0 / 60.0;
        ASSERT_TRUE(Framework::RunDueSteps(app, steps, 2, now, {}));
    }
    // The update that closes the window is its last: the second update of that callback counts in
    // the next one.
    EXPECT_EQ(app.fps, 2 * 60 - 1);
}

} // namespace
} // namespace FrameworkTest
