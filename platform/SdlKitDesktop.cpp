// SdlKit on the desktop (Linux, Windows): a window of its own, which the kit takes to full screen
// on Alt+Enter and whose refresh it waits for. Built in place of SdlKitWeb.cpp.
#include "platform/SdlKitState.h"

namespace Platform {

Uint32 TargetWindowFlags(bool windowed) {
    Uint32 flags = SDL_WINDOW_RESIZABLE;
    if (!windowed) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP; // no display mode change; the picture scales
    }
    return flags;
}

bool TargetTakesFullScreen() {
    return false;
}

bool TargetShowsAtRefresh() {
    return false;
}

void SdlKit::State::PresentFrame() {
    PresentToWindow();
}

bool SdlKit::State::PresentToCanvas() {
    return false; // the window's surface or renderer shows the picture
}

} // namespace Platform
