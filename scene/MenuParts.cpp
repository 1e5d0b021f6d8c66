#include "scene/MenuParts.h"

#include "framework/Application.h"
#include "framework/InputControl.h"
#include "framework/SceneBase.h"
#include "platform/Kit.h"
#include "resource/Catalogue.h"
#include "resource/DrawRoutines.h"
#include "scene/Title.h"

namespace Scene {

Framework::SceneBase* FinishMenuUpdate(Framework::SceneBase& screen, Framework::SceneBase* next, std::int32_t fadeStep,
                                       bool escape, const std::function<Framework::SceneBase*()>& makeNext) {
    if (screen.closing) {
        // The level is tested before it is lowered: from 256 with a step of 4, the 65th update
        // hands over.
        if (screen.fade <= 0) {
            next = makeNext();
        }
        screen.fade -= fadeStep;
    }
    // Comparing with the screen keeps Escape from replacing, and so leaking, a scene makeNext()
    // just created.
    if (next == &screen && escape) {
        next = Framework::MakeScene<Title>();
    }
    return next;
}

std::int32_t MoveMenuCursor(std::int32_t cursor, std::int32_t count,
                            const std::function<bool(std::int32_t row)>& skipped) {
    std::int32_t step = 0;
    if (Framework::Pressed(Framework::ButtonUp)) {
        step = -1;
    } else if (Framework::Pressed(Framework::ButtonDown)) {
        step = 1;
    }
    if (step != 0) {
        Resource::PlaySe(Resource::on10_wav);
        cursor = WrapCursor(cursor + step, count);
        // At most once round: a menu whose every other row is skipped stays where it is.
        for (std::int32_t passed = 1; skipped && skipped(cursor) && passed < count; ++passed) {
            cursor = WrapCursor(cursor + step, count);
        }
    }
    return WrapCursor(cursor, count);
}

bool DrawFadeIn(std::int32_t W, std::int32_t H, std::int32_t frame) {
    if (frame >= FadeInFrames) {
        return false;
    }
    Platform::Kit& kit = Platform::GetKit();
    kit.SetDrawBlendMode(Platform::BlendAlpha, (FadeInFrames - frame) * 8);
    kit.DrawBox(0, 0, W, H, kit.GetColor(0, 0, 0), true);
    return true;
}

void DrawHighScoreLine(std::int32_t x, std::int32_t y, std::int32_t highScore) {
    if (highScore != 0) {
        Resource::DrawFontText(x, y, 6, 0, 1.0, "HIGH SCORE: %6d", highScore);
    }
}

} // namespace Scene
