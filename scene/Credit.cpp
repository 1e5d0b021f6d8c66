/*
 * Runs the ending roll as three blocks, cast, staff and closing, that share one scroll counter.
 * Draw both paints the roll and moves it, so its pace follows drawn frames, while Update only
 * changes the speed and picks the next scene. The flags castDone and creditsDone select the block,
 * and each switch resets scroll. ResultsShown repeats the stop test of Draw, and TapTowards relies
 * on it to hold its tap back until the results are up.
 */
#include "scene/Credit.h"

#include "framework/Application.h"
#include "game/FishTypeTable.h"
#include "platform/Kit.h"
#include "resource/Catalogue.h"
#include "scene/MenuParts.h"
#include "scene/StageSelect.h"
#include "scene/Title.h"

#include <algorithm>
#include <cstdio>

namespace Scene {

namespace {

// Splits 0xRRGGBB into its channels, so 0xFF0000 becomes (255, 0, 0).
Platform::Color KitColour(std::uint32_t rgb) {
    return Platform::GetKit().GetColor(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                                       static_cast<int>(rgb & 0xFF));
}

} // namespace

void Credit::FormatPoints(std::int32_t points, char* buffer, int size) {
    if (points == 999) {
        // The wide characters take several bytes each, so the buffer needs more room than four
        // visible characters suggest; snprintf truncates to size.
        std::snprintf(buffer, static_cast<std::size_t>(size), "%s", "＋⑨⑨⑨");
    } else {
        std::snprintf(buffer, static_cast<std::size_t>(size), "+%d", points);
    }
}

Credit::Credit(std::int32_t finalScoreValue, bool newHighScoreFlag, bool newLevelsFlag)
    : newHighScore(newHighScoreFlag), newLevels(newLevelsFlag), finalScore(finalScoreValue) {
    Resource::ChangeBgm(&Resource::moon_mp3);
}

bool Credit::ResultsShown() const {
    const std::int32_t H = Framework::Application::Instance().screenHeight;
    // Must stay the same strict comparison as in Draw. With H = 480 it turns true at scroll 401,
    // as 79 < 80.
    return creditsDone && H - scroll < H / 2 - 160;
}

// The grade is ignored because button 1 leads to the title whatever grade is wanted.
std::int32_t Credit::TapTowards(std::int32_t) const {
    return ResultsShown() ? Platform::BitButton1 : 0;
}

Framework::SceneBase* Credit::Update() {
    if (Framework::Pressed(Framework::ButtonUp)) {
        speed += 1;
    } else if (Framework::Pressed(Framework::ButtonDown)) {
        speed -= 1;
    }
    // Speed 0 pauses the roll; the lower bound keeps it from running backwards.
    speed = std::clamp(speed, 0, MaxSpeed);

    // Accepted at any point of the roll, not just at the results, and tested before Escape, so it
    // wins when both come together.
    if (Framework::Pressed(Framework::Button1)) {
        return Framework::MakeScene<Title>();
    }
    if (EscapePressed()) {
        return Framework::MakeScene<StageSelect>();
    }
    return this;
}

void Credit::Draw() {
    Platform::Kit& kit = Platform::GetKit();
    const Framework::Application& app = Framework::Application::Instance();
    const std::int32_t W = app.screenWidth;
    const std::int32_t H = app.screenHeight;
    const std::int32_t f = frame;

    const Platform::Color red = kit.GetColor(255, 0, 0);
    const Platform::Color white = kit.GetColor(255, 255, 255);
    const Platform::Color yellow = kit.GetColor(255, 255, 0);

    kit.SetDrawBright(255, 255, 255);
    kit.SetDrawBlendMode(Platform::BlendNone, 255);

    bool stopped = false;
    if (!castDone) {
        Platform::DrawFormatText(W / 2 - 192, H - scroll, red, "CAST");
        std::int32_t y = 0;
        for (int t = 0; t < Game::FishTypeCount; ++t) {
            const Game::FishType& type = Game::FishTypeTable[t];
            y = H - scroll + 128 * (t + 1);
            char points[32];
            FormatPoints(type.points, points, sizeof points);
            kit.DrawRotatedImage(W / 2 - 160, y, 2.0, 0.0, Resource::fish[8 * t].handle, true, false);
            Platform::DrawFormatText(W / 2 - 96, y - 10, white, "%s", type.longName);
            Platform::DrawFormatText(W / 2 - 96, y + 10, white, "(%s points)", points);
        }
        // The block ends once the last portrait is wholly above the top edge.
        if (y < -64) {
            // The addition at the end of Draw still runs in this call, so the next block is first
            // drawn with scroll equal to speed.
            scroll = 0;
            castDone = true;
        }
    } else if (!creditsDone) {
        std::int32_t y = 0;
        for (const CreditLine& line : staffLines) {
            y = H - scroll + 32 * line.row;
            Platform::DrawFormatText(W / 2 - 192 + 32 * line.column, y, KitColour(line.colour), "%s", line.text);
        }
        // Here y belongs to the last table entry, so that entry must have the largest row. With
        // row 28 and H = 480, the block ends at scroll 1345.
        if (y < 32) {
            creditsDone = true;
            scroll = 0;
        }
    } else {
        std::int32_t top = H - scroll;
        if (top < H / 2 - 160) {
            top = H / 2 - 160;
            stopped = true;
        }
        for (const CreditLine& line : produceLines) {
            Platform::DrawFormatText(W / 2 - 192 + 32 * line.column, top + 32 * line.row, KitColour(line.colour), "%s",
                                     line.text);
        }
        if (stopped) {
            // Four frames off, then four on: f = 0 to 3 gives false, 4 to 7 true.
            const bool blinkOn = (f / 4) % 2 == 1;
            Platform::DrawFormatText(W / 2 - 108, H / 2 - 10, red, "     SCORE:");
            Platform::DrawFormatText(W / 2 - 108, H / 2 + 10, red, "HIGH SCORE:");
            Platform::DrawFormatText(W / 2, H / 2 - 10, white, "%06d p", finalScore);
            Platform::DrawFormatText(W / 2, H / 2 + 10, newHighScore && blinkOn ? yellow : white, "%06d p",
                                     app.highScore);
            if (newLevels) {
                Platform::DrawFormatText((W - 180) / 2, H / 2 + 64, blinkOn ? yellow : white, "NEW LEVELS APPEARED!!");
            }
        }
    }

    // A stopped closing block no longer looks at `scroll`; holding it keeps the counter from
    // overflowing however long the results stay up.
    if (!stopped) {
        scroll += speed;
    }

    kit.SetDrawBright(255, 255, 255);
    kit.SetDrawBlendMode(Platform::BlendNone, 0);
    kit.DrawRotatedImage(W / 2, H / 2, 2.0, 0.0, Resource::backcfg[0].handle, true, false);

    DrawFadeIn(W, H, f);
}

} // namespace Scene
