// A plain first scene: a dark blue screen with the game's name. It stays until Escape is held,
// then ends the program. Used while the loading screen is not available and by tests that need
// a scene that draws something and can be left.
#pragma once

#include "framework/SceneBase.h"

namespace Scene {

class Placeholder : public Framework::SceneBase {
public:
    // nullptr (end the program) while Escape is held, else this.
    Framework::SceneBase* Update() override;
    // Fills the surface dark blue and writes "Wadamoku" near its centre.
    void Draw() override;
    const char* SceneName() const override { return "Placeholder"; }
};

} // namespace Scene
