/*
 * Cross-casts the application's current scene to DrivenScreen; the application keeps ownership.
 */
#include "scene/DrivenScreen.h"

#include "framework/Application.h"

namespace Scene {

const DrivenScreen* RunningScreen() {
    return dynamic_cast<const DrivenScreen*>(Framework::Application::Instance().scene.get());
}

} // namespace Scene
