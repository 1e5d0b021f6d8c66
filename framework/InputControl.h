// This frame's button state: twelve records built from the kit's button bits once per frame,
// and the Escape key (bit 12), which has no record but whose presses are counted.
#pragma once

#include <cstdint>

namespace Framework {

enum ButtonStateKind : std::int32_t {
    ButtonOff = 0,      // up, and was up
    ButtonPressed = 1,  // went down this frame
    ButtonHeld = 2,     // down, and was down
    ButtonReleased = 3, // went up this frame
};

struct ButtonState {
    bool down = false;
    std::int32_t state = ButtonOff;
    std::int32_t heldFrames = 0;     // consecutive frames down, this one included; 0 while up
    std::int32_t releasedFrames = 0; // consecutive frames up, this one included; 0 while down
};

// Record indices.
enum ButtonIndex : int {
    ButtonUp = 0,
    ButtonDown = 1,
    ButtonLeft = 2,
    ButtonRight = 3,
    Button1 = 4, // buttons 1..8 are records 4..11
    Button2 = 5,
    Button3 = 6,
    Button4 = 7,
    Button5 = 8,
    Button6 = 9,
    Button7 = 10,
    Button8 = 11,
};
constexpr int ButtonCount = 12;

class InputControl {
public:
    InputControl() = default;
    virtual ~InputControl() = default;

    // Sets raw to 0, asks the kit for the button bits, stores them in raw and updates the records.
    void Refresh();
    // Updates the twelve records and the Escape state from the given kit bits (what Refresh does
    // after reading the kit).
    void Update(std::int32_t bits);

    std::int32_t raw = 0;
    ButtonState buttons[ButtonCount] = {};
    // Escape has no record; the frame keeps it here for the screens (see SceneBase::EscapePressed).
    bool escapeDown = false;         // Escape is down in this frame
    std::uint32_t escapePresses = 0; // times Escape went down since start (wraps; compared only for change)
};

} // namespace Framework
