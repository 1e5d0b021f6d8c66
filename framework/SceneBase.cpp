/*
 * Runs a screen's frame in fixed order and ties Escape to presses counted after the screen was
 * made.
 */
#include "framework/SceneBase.h"

#include "framework/Application.h"

namespace Framework {

SceneBase::SceneBase() {
    const Application& app = Application::Instance();
    if (app.input) {
        escapePressesAtStart_ = app.input->escapePresses;
    }
}

bool SceneBase::EscapePressed() const {
    const Application& app = Application::Instance();
    // Created at count 3, a key still held leaves 3 and gives false; the next press makes 4.
    return app.input && app.input->escapeDown && app.input->escapePresses != escapePressesAtStart_;
}

SceneBase* SceneBase::RunFrame() {
    Application& app = Application::Instance();
    if (app.input) {
        app.input->Refresh();
    }
    SceneBase* next = Update();
    if (!(app.halfDraw && (app.frameCount & 1) != 0)) {
        Draw();
    }
    ++frame;
    return next;
}

} // namespace Framework
