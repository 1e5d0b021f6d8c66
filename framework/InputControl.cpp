#include "framework/InputControl.h"

#include "platform/Kit.h"

namespace Framework {

namespace {
// Kit bit of each record, in record order (Up, Down, Left, Right, buttons 1..8).
constexpr std::int32_t RecordBits[ButtonCount] = {
    Platform::BitUp, Platform::BitDown, Platform::BitLeft, Platform::BitRight, 1 << 4, 1 << 5, 1 << 6, 1 << 7, 1 << 8,
    1 << 9,          1 << 10,           1 << 11,
};
} // namespace

void InputControl::Refresh() {
    raw = 0;
    Update(Platform::GetKit().GetButtonBits());
}

void InputControl::Update(std::int32_t bits) {
    raw = bits;
    for (int i = 0; i < ButtonCount; ++i) {
        ButtonState& b = buttons[i];
        const bool now = (bits & RecordBits[i]) != 0;
        const bool was = b.down;
        b.down = now;
        if (now) {
            b.heldFrames += 1;
            b.releasedFrames = 0;
        } else {
            b.releasedFrames += 1;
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
