// One level of play. (Being built: for now it only leads back to the stage select on Escape.)
#pragma once

#include "framework/SceneBase.h"

#include <cstdint>

namespace Scene {

class GamePlay : public Framework::SceneBase {
public:
    // level 0..2 within the grade, grade 0..3 (both clamped).
    GamePlay(std::int32_t level, std::int32_t grade);
    ~GamePlay() override;

    Framework::SceneBase* Update() override;
    void Draw() override;
    const char* SceneName() const override { return "GamePlay"; }

    std::int32_t level = 0;
    std::int32_t grade = 0;
};

} // namespace Scene
