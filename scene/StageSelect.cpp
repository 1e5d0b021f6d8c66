#include "scene/StageSelect.h"

#include "framework/Application.h"
#include "framework/automation/SessionReplay.h"
#include "platform/Kit.h"
#include "resource/Catalogue.h"
#include "resource/DrawRoutines.h"
#include "scene/GamePlay.h"
#include "scene/MenuParts.h"
#include "scene/StarMarker.h"
#include "scene/Title.h"

#include <algorithm>

namespace Scene {

namespace {

// The curtain's fall per update from FadeOutStart: play starts in the 65th update.
constexpr std::int32_t FadeStep = 4;

// The spaces line the Latin names up in a column; they are part of the labels.
constexpr const char* RowLabels[StageSelect::RowCount] = {
    "ノーマル   NORMAL", "ハード     HARD", "マニアック MANIAC", "超☆まにあ SAINT MANIAC", "戻る",
};
constexpr const char* LockedManiacLabel = "？？？     ---";
constexpr const char* HiddenLabel = "";

} // namespace

const char* StageSelect::RowLabel(std::int32_t row, bool maniacUnlocked, bool saintUnlocked) {
    if (row < 0 || row >= RowCount) {
        return HiddenLabel;
    }
    if (row == RowManiac && !maniacUnlocked) {
        return LockedManiacLabel;
    }
    if (row == RowSaint && !saintUnlocked) {
        return HiddenLabel;
    }
    return RowLabels[row];
}

bool StageSelect::RowLocked(std::int32_t row, bool maniacUnlocked, bool saintUnlocked) {
    return (row == RowManiac && !maniacUnlocked) || (row == RowSaint && !saintUnlocked);
}

StageSelect::StageSelect() {
    Resource::ChangeBgm(&Resource::barado_mp3);
}

Framework::SceneBase* StageSelect::Update() {
    const Framework::Application& app = Framework::Application::Instance();
    Framework::SceneBase* next = this;

    if (!closing) {
        // The saint row is skipped while locked; the maniac row can be highlighted and refuses.
        cursor = MoveMenuCursor(cursor, RowCount,
                                [&app](std::int32_t row) { return row == RowSaint && !app.saintUnlocked; });

        if (Framework::Pressed(Framework::Button1)) {
            if (RowLocked(cursor, app.maniacUnlocked, app.saintUnlocked)) {
                Resource::PlaySe(Resource::buble03_wav);
            } else {
                // The music stops on every choice, so the title restarts it from its beginning.
                Resource::ChangeBgm(nullptr);
                Resource::PlaySe(Resource::on03_wav);
                fade = FadeOutStart;
                if (cursor == RowBack) {
                    next = Framework::MakeScene<Title>();
                } else {
                    closing = true;
                }
            }
        }
    }

    // Rows 0..3 are grades 0..3; a run always starts at the grade's first level. Escape works
    // during the curtain too, and leaves the music as it is.
    return FinishMenuUpdate(*this, next, FadeStep, EscapePressed(), [this] {
        Framework::BeginRun(Framework::Application::Instance(), cursor, 0);
        return Framework::MakeScene<GamePlay>(0, cursor);
    });
}

std::int32_t StageSelect::TapTowards(std::int32_t grade) const {
    if (closing) {
        return 0;
    }
    if (cursor < grade) {
        return Platform::BitDown;
    }
    if (cursor > grade) {
        return Platform::BitUp;
    }
    return Platform::BitButton1;
}

void StageSelect::Draw() {
    Platform::Kit& kit = Platform::GetKit();
    const Framework::Application& app = Framework::Application::Instance();
    const std::int32_t W = app.screenWidth;
    const std::int32_t H = app.screenHeight;
    const std::int32_t f = frame;

    kit.SetDrawBright(255, 255, 255);
    kit.SetDrawBlendMode(Platform::BlendNone, 255);
    kit.DrawRotatedImage(W / 2, H / 2, 2.0, 0.0, Resource::backcfg[0].handle, true, false);

    DrawHighScoreLine((W - 512) / 2 + 372, (H - 384) / 2 + 356, app.highScore);

    const Platform::Color red = kit.GetColor(255, 0, 0);
    const Platform::Color white = kit.GetColor(255, 255, 255);
    for (std::int32_t row = 0; row < RowCount; ++row) {
        const char* label = RowLabel(row, app.maniacUnlocked, app.saintUnlocked);
        if (label[0] == '\0') {
            continue; // the hidden row draws nothing
        }
        Platform::DrawFormatText(W / 2 - 192, H / 2 - 160 + rowOffsets[row], row == cursor ? red : white, "%s", label);
    }

    EaseStarMarker(barY, rowOffsets[cursor]);
    DrawStarMarker(W, H, barY, f);

    DrawFadeIn(W, H, f);

    if (closing) {
        const Platform::Color black = kit.GetColor(0, 0, 0);
        kit.SetDrawBlendMode(Platform::BlendNone, 0);
        if (fade > 128) {
            // Two black curtains with white edges close in from both sides, W / 64 per update.
            const std::int32_t w = (W / 2 * (256 - fade) * 2) / 256;
            kit.DrawBox(0, 0, w, H, black, true);
            kit.DrawBox(W - w, 0, W, H, black, true);
            kit.DrawLine(w, 0, w, H, white, 2);
            kit.DrawLine(W - w, 0, W - w, H, white, 2);
        } else {
            // A white bar through the centre turns from vertical to horizontal as fade runs out.
            const std::int32_t r = std::min(128 - fade, 128);
            kit.DrawBox(0, 0, W, H, black, true);
            Resource::DrawRotatedBox(W / 2, H / 2, 2, W + H, white, r * 1.570796 * 0.0078125, true);
        }
    }
}

} // namespace Scene
