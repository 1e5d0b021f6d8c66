#include "scene/MenuLoop.h"

#include "framework/Application.h"
#include "platform/Kit.h"
#include "scene/Credit.h"
#include "scene/GamePlay.h"
#include "scene/Logo.h"
#include "scene/StageSelect.h"
#include "scene/Title.h"

#include <memory>

namespace Scene {

namespace {

constexpr std::int32_t TapPeriod = 8; // frames from one press to the next
// The title takes input only after its first 60 updates.
constexpr std::int32_t TitleReady = 61;

} // namespace

std::function<std::int32_t(std::int32_t)> MenuLoop::MakeInputSource(std::int32_t grade) {
    auto loop = std::make_shared<MenuLoop>(grade);
    return [loop](std::int32_t bits) { return bits | loop->Bits(); };
}

std::int32_t MenuLoop::Bits() {
    const Framework::Application& app = Framework::Application::Instance();
    Framework::SceneBase* scene = app.scene.get();
    if (scene == nullptr) {
        return 0;
    }
    if (const auto* play = dynamic_cast<const Scene::GamePlay*>(scene)) {
        grade_ = play->grade;
        return 0;
    }
    if (app.frameCount % TapPeriod != 0) {
        return 0; // the release between two taps
    }
    const std::int32_t button1 = Platform::BitButton1;
    if (const auto* roll = dynamic_cast<const Scene::Credit*>(scene)) {
        return roll->ResultsShown() ? button1 : 0;
    }
    if (dynamic_cast<const Scene::Logo*>(scene) != nullptr) {
        return button1; // the title's idle time ran out: skip the logo
    }
    if (const auto* title = dynamic_cast<const Scene::Title*>(scene)) {
        if (title->frame < TitleReady || title->slide != 0 || title->closing) {
            return 0;
        }
        return title->cursor > Scene::Title::ItemStart ? Platform::BitLeft : button1;
    }
    if (const auto* select = dynamic_cast<const Scene::StageSelect*>(scene)) {
        if (select->closing) {
            return 0;
        }
        if (select->cursor < grade_) {
            return Platform::BitDown;
        }
        if (select->cursor > grade_) {
            return Platform::BitUp;
        }
        return button1;
    }
    return 0;
}

} // namespace Scene
