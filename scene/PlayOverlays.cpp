/*
 * Draws the play scene's cards, panels and messages from the scene's own counters, placing
 * everything relative to the screen centre. The frame and fade counters drive the opacity and
 * motion, so most of the drawing keeps no state of its own. The exception is the tally, whose
 * stored progress per row decides which rows, sounds and sums appear. The title card and the tally
 * share the fish card; the tally and the failure panel share the black box and the record badge.
 * Blend mode and brightness stay as the last step set them, so the order of the drawing calls
 * matters.
 */
#include "scene/PlayOverlays.h"

#include "framework/Application.h"
#include "game/FishManager.h"
#include "game/FishTypeTable.h"
#include "game/PlayField.h"
#include "game/Player.h"
#include "platform/Kit.h"
#include "resource/Catalogue.h"
#include "resource/DrawRoutines.h"
#include "scene/GamePlay.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace Scene {

namespace {

// The result panels: 640 x 352 pixels centred on the screen (wider than a 512-pixel screen).
constexpr std::int32_t PanelWidth = 640;
constexpr std::int32_t PanelHeight = 352;
// The tally shows the landed fish in columns of four, 128 x 64 pixels a row.
constexpr std::int32_t TallyLines = 4;
constexpr std::int32_t TallyColumnWidth = 128;
constexpr std::int32_t TallyLineHeight = 64;
constexpr std::int32_t TallyStep = GamePlay::TallyStep;
constexpr std::int32_t TallyShown = GamePlay::TallyShown;
// Full-width text: the card centres a title line at 8 pixels a Shift-JIS byte.
constexpr std::int32_t TitlePixelsPerByte = 8;

// sysmes frames.
constexpr int MessageCleared = 1;
constexpr int MessageNewRecord = 2;
constexpr int MessageTimeUp = 3;

Platform::Kit& KitNow() {
    return Platform::GetKit();
}

// The caller sets the blend mode first. On a 512-pixel screen left is (512 - 640) / 2 = -64, so
// the box reaches past both side edges.
void DrawPanel(std::int32_t W, std::int32_t H) {
    Platform::Kit& kit = KitNow();
    const std::int32_t left = (W - PanelWidth) / 2;
    const std::int32_t top = (H - PanelHeight) / 2;
    kit.DrawBox(left, top, left + PanelWidth, top + PanelHeight, kit.GetColor(0, 0, 0), true);
}

} // namespace

void DrawFishCard(std::int32_t x, std::int32_t y, std::int32_t type, FishCardLayout layout, std::int32_t imageFrame,
                  std::int32_t combo, double scale) {
    // The type indexes both the fish images and FishTypeTable, so it is checked before either is
    // read.
    if (type < 0 || type >= Game::FishTypeCount || scale <= 0.0) {
        return;
    }
    Platform::Kit& kit = KitNow();
    // In C++ the remainder of a negative number is negative, so 8 is added: frame -1 gives cell 7.
    // Without that, a negative frame would pick an image of the type before, or one in front of
    // the array.
    const std::int32_t cell = ((imageFrame % 8) + 8) % 8;
    kit.DrawRotatedImage(x, y, scale, 0.0, Resource::fish[8 * type + cell].handle, true, false);

    const Game::FishType& fishType = Game::FishTypeTable[type];
    // Half the drawn portrait's size, the distance from its centre to its edge; at scale 2.0 it
    // equals FrameSize.
    const std::int32_t h = Game::Trunc(Game::FishObj::FrameSize * scale * 0.5);
    if (layout == FishCardTitle) {
        const auto nameLength = static_cast<std::int32_t>(std::strlen(fishType.shortName));
        Resource::DrawFontText(x - (5 * nameLength) / 2, y - (h + 8), 5, 0, 1.0, "%s", fishType.shortName);
        // "+%3d" makes four characters of 5 pixels for points up to 999, so starting 10 pixels
        // left of x centres it.
        Resource::DrawFontText(x - 10, y + h, 5, 0, 1.0, "+%3d", fishType.points);
    } else {
        const Platform::Color white = kit.GetColor(255, 255, 255);
        if (combo != 0) {
            Platform::DrawFormatText(x + h, y, white, "+%3d x%d", fishType.points, combo + 1);
        } else {
            Platform::DrawFormatText(x + h, y, white, "+%3d", fishType.points);
        }
    }
}

void DrawTitleCard(const GamePlay& play) {
    Platform::Kit& kit = KitNow();
    const Framework::Application& app = Framework::Application::Instance();
    const std::int32_t W = app.screenWidth;
    const std::int32_t H = app.screenHeight;
    const std::int32_t f = play.frame;
    const std::int32_t p = play.fade;

    // Two dark bands, fading out over the card's last 32 updates.
    kit.SetDrawBlendMode(Platform::BlendAlpha, std::min(4 * p, 128));
    const Platform::Color black = kit.GetColor(0, 0, 0);
    kit.DrawBox(0, H / 2 - 128, W, H / 2 - 64, black, true);
    kit.DrawBox(0, H / 2 + 32, W, H / 2 + 128, black, true);

    // The texts and the cast appear from the scene's 32nd frame on.
    // In 64 bits: the card may be held (button 1 down) for as long as anyone likes.
    kit.SetDrawBlendMode(Platform::BlendAlpha, static_cast<int>(std::min<std::int64_t>(4LL * f - 128, 256)));
    // Grade and level count from 0 and are shown from 1. With one digit each the text has nine
    // characters of 8 pixels, the 72 used to centre it.
    Platform::DrawFormatText((W - 72) / 2, H / 2 - 116, kit.GetColor(255, 0, 0), "Level %d-%d", play.grade + 1,
                             play.level + 1);
    const LevelRow& row = play.Row();
    Platform::DrawFormatText((W - TitlePixelsPerByte * ShiftJisLength(row.title)) / 2, H / 2 - 92,
                             kit.GetColor(255, 255, 255), "%s", row.title);

    // Portraits 64 pixels apart, centred: j runs 1 - k, 3 - k, ... for k present types.
    std::int32_t j = 1 - play.fishes->remaining / 2;
    // The row is centred only while remaining is twice the number of present types. With 3 types
    // and 6 fish, j runs -2, 0, 2 and the portraits stand at W / 2 - 64, W / 2 and W / 2 + 64.
    for (std::int32_t t = 0; t < Game::FishTypeCount; ++t) {
        if (row.present[t] == 0) {
            continue;
        }
        DrawFishCard(W / 2 + 32 * j, H / 2 + 80, t, FishCardTitle, 0, 0, 2.0);
        j += 2;
    }
}

// Every call advances the reveal by a step, so it belongs in the drawing of a frame exactly once;
// a second call would make rows appear sooner.
void DrawResultTally(GamePlay& play) {
    Platform::Kit& kit = KitNow();
    const Framework::Application& app = Framework::Application::Instance();
    const std::int32_t W = app.screenWidth;
    const std::int32_t H = app.screenHeight;
    const std::int32_t f = play.frame;
    const std::int32_t p = play.fade;
    const Game::FishManager& fishes = *play.fishes;
    const Game::Player& angler = *play.player;
    const std::int32_t n = fishes.capacity;
    const bool counting = play.state == PlayCleared;
    // T is the opacity of texts and fish, B that of the panel and row bars. In PlayCleared they
    // follow the fade: p = 256 gives 0 for both, p = 192 gives T 64 and B already its full 128, p
    // = 0 gives T 256.
    const std::int32_t T = counting ? 256 - p : 256;
    const std::int32_t B = counting ? std::min(2 * (256 - p), 128) : 128;

    kit.SetDrawBlendMode(Platform::BlendAlpha, B);
    DrawPanel(W, H);

    // Rounded up, so 9 slots need 3 columns. Half their width is then 192, and the columns start
    // at W / 2 - 192, - 64 and + 64.
    const std::int32_t cols = (n + TallyLines - 1) / TallyLines;
    const std::int32_t half = cols * (TallyColumnWidth / 2);
    std::int32_t sum = 0;
    std::int32_t shownTotal = angler.carriedScore;
    // The loop runs one past the fish: slot n stands for the total, so tallyProgress must hold n +
    // 1 entries.
    for (std::int32_t i = 0; i <= n; ++i) {
        std::int32_t& progress = play.tallyProgress[i];
        // A shown row's progress grows on while the tally waits; it stops short of wrapping.
        progress = progress > std::numeric_limits<std::int32_t>::max() - TallyStep
                       ? std::numeric_limits<std::int32_t>::max()
                       : progress + TallyStep;
        // Stopping at the first unfinished row keeps later rows from advancing, which is what
        // reveals them one by one. It also leaves sum holding only the rows shown so far.
        if (progress < TallyShown) {
            break;
        }
        // Equality makes the sound play once, in the frame the row appears. It depends on the
        // steps landing exactly on TallyShown; a step size that jumped over it would show the row
        // in silence.
        if (progress == TallyShown && app.seOn) {
            Resource::PlaySe(i < n ? Resource::on03_wav : Resource::coin06_wav);
        }
        // Until this slot is reached, the Total line shows the score carried into the level.
        if (i == n) {
            shownTotal = play.RunTotal();
            continue;
        }
        const Game::CatchRecord& record = fishes.catchLog[i];
        // Such a record draws nothing and adds no points, but it keeps its place in the grid and
        // its turn in the reveal.
        if (record.catcher == nullptr || record.type < 0 || record.type >= Game::FishTypeCount) {
            continue;
        }
        sum += Game::CatchPoints(Game::FishTypeTable[record.type].points, record.combo);
        // Slots fill downwards, then to the right: i = 5 lands in the second column, second line,
        // at y = H / 2 - 64.
        const std::int32_t x = W / 2 - half + TallyColumnWidth * (i / TallyLines);
        const std::int32_t y = H / 2 + TallyLineHeight * (i % TallyLines) - 128;
        // Set again for each row, because the row before leaves the blend level at T.
        kit.SetDrawBlendMode(Platform::BlendAlpha, B);
        kit.DrawBox(x + 8, y + 16, x + 124, y + 32, kit.GetColor(255, 0, 0), true);
        kit.SetDrawBlendMode(Platform::BlendAlpha, T);
        // Each row struggles in its own phase.
        const auto struggle = static_cast<std::int32_t>(((static_cast<std::int64_t>(f) + 13 * i) / 8) % 2);
        // Image frames 3 and 4 take turns, changing every 8 scene frames.
        DrawFishCard(x + 32, y, record.type, FishCardTally, 3 + struggle, record.combo, 2.0);
    }

    // The bonus of the rows shown so far.
    const std::int32_t bonus = Game::FishManager::ComputeTimeBonus(sum, play.timeLeft);
    // Part seconds are dropped. A timeLeft of 2700 gives 45 seconds and prints as 4.5%.
    const std::int32_t seconds = play.timeLeft / 60;
    kit.SetDrawBlendMode(Platform::BlendAlpha, T);
    const std::int32_t x0 = (W - 200) / 2;
    const std::int32_t y0 = (H - 320) / 2;
    const Platform::Color yellow = kit.GetColor(255, 255, 0);
    const Platform::Color white = kit.GetColor(255, 255, 255);
    // The leading spaces bring all three labels to ten characters, so their colons line up.
    Platform::DrawFormatText(x0, y0 + 268, yellow, "    Score:");
    Platform::DrawFormatText(x0, y0 + 286, yellow, "TimeBonus:");
    Platform::DrawFormatText(x0, y0 + 304, yellow, "    Total:");
    Platform::DrawFormatText(x0 + 100, y0 + 268, white, "%6d p", sum);
    Platform::DrawFormatText(x0 + 100, y0 + 286, white, "+%5d p(%1.1f%%)", bonus, seconds * 0.1);
    Platform::DrawFormatText(x0 + 100, y0 + 304, white, "%6d p", shownTotal);

    // Strictly greater, so the message starts one drawn frame after the total and its sound.
    if (play.tallyProgress[n] > TallyShown) {
        kit.SetDrawBlendMode(Platform::BlendAdd, 128);
        kit.SetDrawBright(255, 255, 0);
        // The scale swings between 1.64 and 1.0 and back over 128 frames.
        kit.DrawRotatedImage(W / 2, H / 2, 1.0 + std::abs((f % 128) - 64) * 0.01, 0.0,
                             Resource::sysmes[MessageCleared].handle, false, false);
        if (play.lastLevel && play.newHighScore) {
            DrawNewRecordBadge(f);
        }
    }
}

void DrawFailurePanel(const GamePlay& play) {
    Platform::Kit& kit = KitNow();
    const Framework::Application& app = Framework::Application::Instance();
    const std::int32_t W = app.screenWidth;
    const std::int32_t H = app.screenHeight;
    const std::int32_t p = play.fade;

    kit.SetDrawBright(255, 255, 255);
    kit.SetDrawBlendMode(Platform::BlendAlpha, 128);
    DrawPanel(W, H);

    kit.SetDrawBlendMode(Platform::BlendAlpha, 256);
    const Platform::Color yellow = kit.GetColor(255, 255, 0);
    const Platform::Color white = kit.GetColor(255, 255, 255);
    Platform::DrawFormatText(W / 2 - 60, H / 2 + 120, yellow, "Score:");
    Platform::DrawFormatText(W / 2 - 12, H / 2 + 120, white, "%6d p", 0);
    Platform::DrawFormatText(W / 2 - 60, H / 2 + 144, yellow, "Total:");
    Platform::DrawFormatText(W / 2 - 12, H / 2 + 144, white, "%6d p", play.player->carriedScore);

    if (play.lastLevel && play.newHighScore) {
        DrawNewRecordBadge(play.frame);
    }

    // Set after the badge, which leaves its own blend level and white brightness behind.
    kit.SetDrawBlendMode(Platform::BlendAdd, 255);
    kit.SetDrawBright(255, 0, 0);
    const Resource::ImageFrame& message = Resource::sysmes[MessageTimeUp];
    if (play.state == PlayTimeUp && p > 0) {
        // Drops in from 256 pixels above during the first 32 updates, then rests.
        kit.DrawRotatedImage(W / 2, H / 2 - std::max(0, 2 * p - 256), 1.0, 0.0, message.handle, false, false);
    } else {
        // Tilts as if hanging from one corner once the panel takes input.
        kit.DrawRotatedImageAt(W / 2 - message.width / 2 + 96, H / 2 - message.height / 2 + 96, 96, 96, 1.0, 0.1,
                               message.handle, false, false);
    }
}

// The level is worked out in 64 bits because 4 * frame could overflow an int32, and the added 128
// keeps the remainder from going negative.
void DrawNewRecordBadge(std::int32_t frame) {
    Platform::Kit& kit = KitNow();
    const Framework::Application& app = Framework::Application::Instance();
    const std::int32_t W = app.screenWidth;
    const std::int32_t H = app.screenHeight;
    // A sawtooth from 192 down to 68, every 32 frames.
    kit.SetDrawBlendMode(Platform::BlendAdd, 192 - static_cast<int>((4LL * frame % 128 + 128) % 128));
    // The tally calls this with the brightness still yellow from the cleared message, which would
    // tint the badge.
    kit.SetDrawBright(255, 255, 255);
    kit.DrawRotatedImage(W / 2 + 64, (H - 320) / 2 + 320, 0.5, -0.1, Resource::sysmes[MessageNewRecord].handle, false,
                         false);
}

} // namespace Scene
