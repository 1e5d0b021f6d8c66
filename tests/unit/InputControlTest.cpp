// The twelve button records built from the kit's bits once per frame.
#include "FrameworkFixture.h"

#include "framework/InputControl.h"
#include "platform/Kit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace FrameworkTest {
namespace {

using Framework::ButtonHeld;
using Framework::ButtonOff;
using Framework::ButtonPressed;
using Framework::ButtonReleased;
using Framework::InputControl;

// One frame of a record: the kit bits fed, and the record expected afterwards.
struct Frame {
    std::int32_t bits;
    bool down;
    std::int32_t state;
    std::int32_t held;
    std::int32_t released;
};

struct SequenceCase {
    const char* what;
    int record;
    std::vector<Frame> frames;
};

class InputSequenceTest : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(InputSequenceTest, RecordFollowsTheBits) {
    const SequenceCase& c = GetParam();
    InputControl input;
    for (std::size_t i = 0; i < c.frames.size(); ++i) {
        const Frame& f = c.frames[i];
        input.Update(f.bits);
        const Framework::ButtonState& b = input.buttons[c.record];
        SCOPED_TRACE("frame " + std::to_string(i));
        EXPECT_EQ(input.raw, f.bits);
        EXPECT_EQ(b.down, f.down);
        EXPECT_EQ(b.state, f.state);
        EXPECT_EQ(b.heldFrames, f.held);
        EXPECT_EQ(b.releasedFrames, f.released);
    }
}

constexpr std::int32_t B1 = Platform::BitButton1;

INSTANTIATE_TEST_SUITE_P(
    Sequences, InputSequenceTest,
    ::testing::Values(
        SequenceCase{"press, hold, release, rest",
                     Framework::Button1,
                     {{B1, true, ButtonPressed, 1, 0},
                      {B1, true, ButtonHeld, 2, 0},
                      {B1, true, ButtonHeld, 3, 0},
                      {0, false, ButtonReleased, 0, 1},
                      {0, false, ButtonOff, 0, 2},
                      {B1, true, ButtonPressed, 1, 0}}},
        SequenceCase{"a one-frame tap: pressed, then released",
                     Framework::Button1,
                     {{0, false, ButtonOff, 0, 1}, {B1, true, ButtonPressed, 1, 0}, {0, false, ButtonReleased, 0, 1}}},
        SequenceCase{"never pressed: released frames count from the start",
                     Framework::Button8,
                     {{0, false, ButtonOff, 0, 1}, {0, false, ButtonOff, 0, 2}, {B1, false, ButtonOff, 0, 3}}},
        SequenceCase{"Escape and Space reach raw only",
                     Framework::Button1,
                     {{Platform::BitEscape | Platform::BitSpace, false, ButtonOff, 0, 1}}}),
    [](const ::testing::TestParamInfo<SequenceCase>& info) { return "Case" + std::to_string(info.index); });

// Escape has no record: the state keeps whether it is down and counts its presses, so that a
// screen can tell a new press from one held since before it began.
TEST(InputControl, EscapeIsKeptDownAndItsPressesCounted) {
    constexpr std::int32_t Esc = Platform::BitEscape;
    struct Step {
        std::int32_t bits;
        bool down;
        std::uint32_t presses;
    };
    const Step steps[] = {
        {0, false, 0},
        {Esc, true, 1},
        {Esc | B1, true, 1},
        {Esc, true, 1},
        {0, false, 1},
        {B1, false, 1},
        {Esc, true, 2},
        {0, false, 2},
        {Esc, true, 3}, // a one-frame tap counts
        {Platform::BitSpace, false, 3},
    };
    InputControl input;
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        input.Update(steps[i].bits);
        EXPECT_EQ(input.escapeDown, steps[i].down);
        EXPECT_EQ(input.escapePresses, steps[i].presses);
    }
}

TEST(InputControl, EachRecordReadsItsOwnKitBit) {
    // Record order Up, Down, Left, Right, buttons 1..8 against the kit's bit order.
    const std::int32_t bitOf[Framework::ButtonCount] = {1 << 3, 1 << 0, 1 << 1, 1 << 2, 1 << 4,  1 << 5,
                                                        1 << 6, 1 << 7, 1 << 8, 1 << 9, 1 << 10, 1 << 11};
    for (int record = 0; record < Framework::ButtonCount; ++record) {
        InputControl input;
        input.Update(bitOf[record]);
        for (int other = 0; other < Framework::ButtonCount; ++other) {
            EXPECT_EQ(input.buttons[other].down, other == record) << "bit of record " << record << ", record " << other;
        }
    }
}

// A run longer than int32 frames (a button never touched in a game left running for over a year)
// keeps its count at the maximum instead of overflowing; the other count still resets.
TEST(InputControl, RunCountsStopAtTheInt32Maximum) {
    constexpr std::int32_t Max = std::numeric_limits<std::int32_t>::max();
    struct Case {
        const char* what;
        bool wasDown;
        std::int32_t bits;
        std::int32_t held;
        std::int32_t released;
        std::int32_t state;
    };
    const Case cases[] = {
        {"released run at the maximum, still up", false, 0, 0, Max, ButtonOff},
        {"held run at the maximum, still down", true, B1, Max, 0, ButtonHeld},
        {"held run at the maximum, let go", true, 0, 0, 1, ButtonReleased},
        {"released run at the maximum, pressed", false, B1, 1, 0, ButtonPressed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InputControl input;
        Framework::ButtonState& b = input.buttons[Framework::Button1];
        b.down = c.wasDown;
        b.state = c.wasDown ? ButtonHeld : ButtonOff;
        b.heldFrames = c.wasDown ? Max : 0;
        b.releasedFrames = c.wasDown ? 0 : Max;
        input.Update(c.bits);
        EXPECT_EQ(b.heldFrames, c.held);
        EXPECT_EQ(b.releasedFrames, c.released);
        EXPECT_EQ(b.state, c.state);
    }
}

using InputRefreshTest = FrameworkFixture;

TEST_F(InputRefreshTest, RefreshReadsTheKitThroughItsInputFilter) {
    InputControl input;
    kit.buttonBits = Platform::BitLeft;
    input.Refresh();
    EXPECT_EQ(input.raw, Platform::BitLeft);
    EXPECT_TRUE(input.buttons[Framework::ButtonLeft].down);

    kit.SetInputFilter([](std::int32_t) { return Platform::BitRight; });
    input.Refresh();
    EXPECT_EQ(input.raw, Platform::BitRight);
    EXPECT_EQ(input.buttons[Framework::ButtonLeft].state, ButtonReleased);
    EXPECT_EQ(input.buttons[Framework::ButtonRight].state, ButtonPressed);
}

// The page's touch controls join the keyboard's bits before the filter (so a recorder notes
// them, and a script still replaces them), and 0 lets them all go.
TEST_F(InputRefreshTest, ScreenButtonsJoinTheKeyboardBeforeTheFilter) {
    InputControl input;
    kit.buttonBits = Platform::BitLeft;
    kit.SetScreenButtonBits(Platform::BitDown | Platform::BitButton1);
    std::int32_t seen = 0;
    kit.SetInputFilter([&seen](std::int32_t bits) {
        seen = bits;
        return bits;
    });
    input.Refresh();
    EXPECT_EQ(seen, Platform::BitLeft | Platform::BitDown | Platform::BitButton1);
    EXPECT_TRUE(input.buttons[Framework::Button1].down);

    kit.SetScreenButtonBits(0);
    input.Refresh();
    EXPECT_EQ(seen, Platform::BitLeft);
    EXPECT_EQ(input.buttons[Framework::Button1].state, ButtonReleased);
    EXPECT_EQ(input.buttons[Framework::ButtonDown].state, ButtonReleased);
}

} // namespace
} // namespace FrameworkTest
