#include "scene/GamePlay.h"

#include "platform/Kit.h"

#include <algorithm>

namespace Scene {

GamePlay::GamePlay(std::int32_t levelIndex, std::int32_t gradeIndex)
    : level(std::clamp(levelIndex, 0, 2)), grade(std::clamp(gradeIndex, 0, 3)) {}

GamePlay::~GamePlay() = default;

Framework::SceneBase* GamePlay::Update() {
    if (Platform::GetKit().IsEscapeHeld()) {
        return nullptr;
    }
    return this;
}

void GamePlay::Draw() {
    Platform::Kit& kit = Platform::GetKit();
    Platform::DrawFormatText(16, 16, kit.GetColor(255, 255, 255), "Level %d-%d", grade + 1, level + 1);
}

} // namespace Scene
