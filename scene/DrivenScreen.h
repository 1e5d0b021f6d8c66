// What the automation drivers (the autoplayer behind --autoplay, the soak's menu loop behind
// --autoplay-loop) ask of the running screen. The screens they go through implement it beside
// Framework::SceneBase; a driver finds it with RunningScreen() and reads it without changing it.
#pragma once

#include <cstdint>

namespace Framework {
class SceneBase;
}

namespace Scene {

class GamePlay;

class DrivenScreen {
public:
    virtual ~DrivenScreen() = default;

    // The play scene, for the autoplayer; nullptr on every other screen.
    virtual const GamePlay* Play() const { return nullptr; }
    // The button bits of one tap that takes the menus a step towards starting grade `grade`
    // (0..3) again after a run: 0 while this screen cannot take a press or has none to give.
    virtual std::int32_t TapTowards(std::int32_t grade) const {
        static_cast<void>(grade);
        return 0;
    }
};

// The application's current scene as a driven screen; nullptr when there is none or it is not
// one.
const DrivenScreen* RunningScreen();

} // namespace Scene
