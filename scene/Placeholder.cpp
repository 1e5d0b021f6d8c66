/*
 * Shows a fixed title on a plain background and ends the program through a null successor.
 */
#include "scene/Placeholder.h"

#include "framework/Application.h"
#include "platform/Kit.h"

namespace Scene {

namespace {
constexpr const char* Title = "Wadamoku";
// The default font is 16 px high with 8 px half-width glyphs.
constexpr int GlyphWidth = 8;
constexpr int GlyphHeight = 16;
// Must equal the number of characters in Title, because Draw centres the text with it: on a
// 640-pixel screen x is (640 - 8 * 8) / 2 = 288.
constexpr int TitleLength = 8;
} // namespace

Framework::SceneBase* Placeholder::Update() {
    if (Platform::GetKit().IsEscapeHeld()) {
        return nullptr;
    }
    return this;
}

void Placeholder::Draw() {
    const Framework::Application& app = Framework::Application::Instance();
    Platform::Kit& kit = Platform::GetKit();
    kit.DrawBox(0, 0, app.screenWidth, app.screenHeight, kit.GetColor(16, 24, 72), true);
    const int x = (app.screenWidth - TitleLength * GlyphWidth) / 2;
    const int y = (app.screenHeight - GlyphHeight) / 2;
    Platform::DrawFormatText(x, y, kit.GetColor(255, 255, 255), "%s", Title);
}

} // namespace Scene
