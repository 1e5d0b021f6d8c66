#include "framework/SceneBase.h"

#include "framework/Application.h"

namespace Framework {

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
