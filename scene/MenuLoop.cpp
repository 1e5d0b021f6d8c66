/*
 * Adds button presses that steer the menus towards a grade: on every eighth frame the running
 * screen names the button, and during play nothing is added.
 */
#include "scene/MenuLoop.h"

#include "framework/Application.h"
#include "scene/DrivenScreen.h"
#include "scene/GamePlay.h"

#include <memory>

namespace Scene {

namespace {

constexpr std::int32_t TapPeriod = 8; // frames from one press to the next

} // namespace

std::function<std::int32_t(std::int32_t)> MenuLoop::MakeInputSource(std::int32_t grade) {
    // Shared ownership keeps the loop's grade alive as long as any copy of the returned function.
    auto loop = std::make_shared<MenuLoop>(grade);
    return [loop](std::int32_t bits) { return bits | loop->Bits(); };
}

std::int32_t MenuLoop::Bits() {
    const DrivenScreen* screen = RunningScreen();
    if (screen == nullptr) {
        return 0;
    }
    if (const GamePlay* play = screen->Play()) {
        grade_ = play->grade;
        return 0;
    }
    if (Framework::Application::Instance().frameCount % TapPeriod != 0) {
        return 0; // the release between two taps
    }
    return screen->TapTowards(grade_);
}

} // namespace Scene
