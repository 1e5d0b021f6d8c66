#include "scene/Config.h"

#include "framework/Application.h"
#include "framework/settings/Settings.h"
#include "platform/Kit.h"
#include "resource/Catalogue.h"
#include "scene/MenuParts.h"
#include "scene/StarMarker.h"
#include "scene/Title.h"

#include <algorithm>

namespace Scene {

namespace {

// The fade-out's fall per update from FadeOutStart: the title comes in the 17th update.
constexpr std::int32_t FadeStep = 16;

constexpr const char* RowLabels[Config::RowCount] = {
    "背景音", "効果音", "画面構成（再起動後に有効）", "決定", "変更せずに戻る",
};

// Options per row, left to right; a row's options end at its first null entry.
constexpr int MaxOptions = 4;
constexpr const char* RowOptions[Config::RowCount][MaxOptions] = {
    {"再生", "消音", nullptr, nullptr},
    {"再生", "消音", nullptr, nullptr},
    {ScreenChoiceTable[0].label, ScreenChoiceTable[1].label, ScreenChoiceTable[2].label, ScreenChoiceTable[3].label},
    {nullptr, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};

} // namespace

std::int32_t Config::ScreenChoiceFor(std::int32_t windowSize, bool fullScreen) {
    if (windowSize == 0) {
        return 0;
    }
    if (windowSize == 1) {
        return 1;
    }
    return fullScreen ? 3 : 2;
}

Config::Config() {
    const Framework::Application& app = Framework::Application::Instance();
    bgm = app.bgmOn;
    se = app.seOn;
    screenChoice = ScreenChoiceFor(app.windowSize, app.fullScreen);
    Resource::ChangeBgm(&Resource::barado_mp3);
}

Framework::SceneBase* Config::Update() {
    Framework::SceneBase* next = this;

    if (!closing) {
        cursor = MoveMenuCursor(cursor, RowCount);

        // Left picks the left option ("on" for the switches), Right the right one. The sound
        // plays even when the value does not change, as feedback that the key was read.
        if (Framework::Pressed(Framework::ButtonLeft)) {
            Resource::PlaySe(Resource::on03_wav);
            if (cursor == RowBgm) {
                bgm = true;
            } else if (cursor == RowSe) {
                se = true;
            } else if (cursor == RowScreen) {
                screenChoice -= 1;
            }
        } else if (Framework::Pressed(Framework::ButtonRight)) {
            Resource::PlaySe(Resource::on03_wav);
            if (cursor == RowBgm) {
                bgm = false;
            } else if (cursor == RowSe) {
                se = false;
            } else if (cursor == RowScreen) {
                screenChoice += 1;
            }
        }
        screenChoice = std::clamp(screenChoice, 0, ScreenChoiceCount - 1);

        if (Framework::Pressed(Framework::Button1)) {
            if (cursor == RowConfirm) {
                // The sound starts before the writers run, so it plays even when effects are
                // being switched off; music switched off stops at once.
                Resource::PlaySe(Resource::on03_wav);
                if (!bgm) {
                    Resource::ChangeBgm(nullptr);
                }
                closing = true;
                fade = FadeOutStart;
                const ScreenChoice& choice = ScreenChoiceTable[screenChoice];
                Framework::SaveBgm(bgm);
                Framework::SaveSe(se);
                Framework::SaveWindowSize(choice.windowSize);
                Framework::SaveFullScreen(choice.fullScreen != 0);
            } else if (cursor == RowBack) {
                Resource::PlaySe(Resource::on03_wav);
                closing = true;
                fade = FadeOutStart;
            }
        }
    }

    // Escape leaves without storing anything, also during the fade-out.
    return FinishMenuUpdate(*this, next, FadeStep, EscapePressed(), [] { return Framework::MakeScene<Title>(); });
}

void Config::Draw() {
    Platform::Kit& kit = Platform::GetKit();
    const Framework::Application& app = Framework::Application::Instance();
    const std::int32_t W = app.screenWidth;
    const std::int32_t H = app.screenHeight;
    const std::int32_t f = frame;

    kit.SetDrawBright(255, 255, 255);
    kit.SetDrawBlendMode(Platform::BlendNone, 255);
    kit.DrawRotatedImage(W / 2, H / 2, 2.0, 0.0, Resource::backcfg[0].handle, true, false);

    const Platform::Color red = kit.GetColor(255, 0, 0);
    const Platform::Color lightGrey = kit.GetColor(223, 223, 223);
    for (std::int32_t row = 0; row < RowCount; ++row) {
        Platform::DrawFormatText(W / 2 - 192, H / 2 - 160 + rowOffsets[row], row == cursor ? red : lightGrey, "%s",
                                 RowLabels[row]);
    }

    // Options sit 24 pixels below their label, in columns 80 pixels apart.
    const Platform::Color white = kit.GetColor(255, 255, 255);
    const Platform::Color grey = kit.GetColor(127, 127, 127);
    const std::int32_t highlighted[3] = {bgm ? 0 : 1, se ? 0 : 1, screenChoice};
    for (std::int32_t row = 0; row <= RowScreen; ++row) {
        for (int column = 0; column < MaxOptions && RowOptions[row][column] != nullptr; ++column) {
            Platform::DrawFormatText(W / 2 - 160 + 80 * column, H / 2 - 136 + rowOffsets[row],
                                     column == highlighted[row] ? white : grey, "%s", RowOptions[row][column]);
        }
    }

    EaseStarMarker(barY, rowOffsets[cursor]);
    DrawStarMarker(W, H, barY, f);

    if (!DrawFadeIn(W, H, f) && closing) {
        kit.SetDrawBlendMode(Platform::BlendAlpha, 256 - fade);
        kit.DrawBox(0, 0, W, H, kit.GetColor(0, 0, 0), true);
    }
}

} // namespace Scene
