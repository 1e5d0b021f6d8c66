#include "framework/InputControl.h"

#include "platform/Kit.h"

#include <limits>

namespace Framework {

namespace {
// Kit bit of each record, in record order (Up, Down, Left, Right, buttons 1..8).
constexpr std::int32_t RecordBits[ButtonCount] = {
    Platform::BitUp, Platform::BitDown, Platform::BitLeft, Platform::BitRight, 1 << 4, 1 << 5, 1 << 6, 1 << 7, 1 << 8,
    1 << 9,          1 << 10,           1 << 11,
};

// One more frame on a run count. The count stops at the int32 maximum (about 414 days of frames)
// instead of overflowing: a button never touched counts its released frames for the whole run.
void CountFrame(std::int32_t& count) {
    if (count < std::numeric_limits<std::int32_t>::max()) {
        count += 1;
    }
}
} // namespace

void InputControl::Refresh() {
    raw = 0;
    Update(Platform::GetKit().GetButtonBits());
}

void InputControl::Update(std::int32_t bits) {
    raw = bits;
    const bool escape = (bits & Platform::BitEscape) != 0;
    if (escape && !escapeDown) {
        escapePresses += 1;
    }
    escapeDown = escape;
    for (int i = 0; i < ButtonCount; ++i) {
        ButtonState& b = buttons[i];
        const bool now = (bits & RecordBits[i]) != 0;
        const bool was = b.down;
        b.down = now;
        if (now) {
            CountFrame(b.heldFrames);
            b.releasedFrames = 0;
        } else {
            CountFrame(b.releasedFrames);
            b.heldFrames = 0;
        }
        if (!was) {
            b.state = now ? ButtonPressed : ButtonOff;
        } else {
            b.state = now ? ButtonHeld : ButtonReleased;
        }
    }
}

} // namespace Framework
