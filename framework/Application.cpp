// Placeholder: the application object and main loop are being written.
#include "framework/Application.h"

namespace Framework {

Application& Application::Instance() {
    static Application instance;
    return instance;
}

Application::Application() = default;
Application::~Application() = default;
std::int32_t Application::LoadSettings() {
    return 0;
}
std::int32_t Application::PreInitLibrary() {
    return 0;
}
std::int32_t Application::InitLibrary() {
    return 0;
}
bool Application::IsFrameDue() {
    return true;
}
bool Application::MainLoopPass() {
    return false;
}
int Application::Run() {
    return 0;
}
void Application::Reset() {}

} // namespace Framework
