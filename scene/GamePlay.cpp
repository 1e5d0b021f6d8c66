#include "scene/GamePlay.h"

#include "framework/Application.h"
#include "framework/InputControl.h"
#include "framework/Trace.h"
#include "framework/settings/Settings.h"
#include "game/FishingRod.h"
#include "game/PlayField.h"
#include "platform/Kit.h"
#include "replay/TraceEvents.h"
#include "resource/Catalogue.h"
#include "resource/DrawRoutines.h"
#include "scene/Credit.h"
#include "scene/MenuParts.h"
#include "scene/PlayOverlays.h"
#include "scene/StageSelect.h"

#include <algorithm>
#include <limits>

namespace Scene {

namespace {

constexpr std::int32_t FishPerType = 2;
constexpr std::int32_t RunningStep = 4; // phase counter fall per update: the start message
constexpr std::int32_t ResultStep = 4;  // the result panels
constexpr std::int32_t LeavingStep = 8; // the closing bars
constexpr std::int32_t OpeningBarFrames = 32;

// Sky fades, in 8.8 fixed point per drawn frame, and the clock values that start them: the day
// fades 25 seconds into the level, late afternoon from 38 seconds and sunset from 10 seconds
// before the end; the night never fades.
constexpr std::int32_t DayFadeFrom = 9300;
constexpr std::int32_t AfternoonFadeFrom = 2280;
constexpr std::int32_t SunsetFadeFrom = 600;
constexpr std::int32_t DayFadeStep = 256;
constexpr std::int32_t EveningFadeStep = 128;
constexpr double SkyScale = 3.0;

// `value` lowered by `step` (> 0), stopping at the int32 minimum. For the counters that go on
// falling for as long as a screen waits (the sky layers, the time-up panel): left for days they
// would otherwise wrap round to large positive values and bring back what had faded out.
std::int32_t FallBy(std::int32_t value, std::int32_t step) {
    constexpr std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
    return value < lowest + step ? lowest : value - step;
}

} // namespace

GamePlay::GamePlay(std::int32_t levelIndex, std::int32_t gradeIndex) {
    Resource::ChangeBgm(nullptr);
    alarmGiven = false;
    timeLeft = LevelFrames;
    grade = std::clamp(gradeIndex, 0, GradeCount - 1);
    level = std::clamp(levelIndex, 0, LevelsPerGrade - 1);
    clearedCount = 0;
    newHighScore = false;
    lastLevel = level + 1 >= LevelsPerGrade;

    const LevelRow& row = Row();
    const std::int32_t capacity = FishPerType * PresentTypeCount(row);
    fishes = std::make_unique<Game::FishManager>(capacity);
    player = std::make_unique<Game::Player>();
    player->fishes = fishes.get();
    player->enabled = false;

    // The pairs in ascending type order.
    for (std::int32_t t = 0; t < Game::FishTypeCount; ++t) {
        if (row.present[t] != 0) {
            for (std::int32_t k = 0; k < FishPerType; ++k) {
                fishes->AddFish(t);
            }
        }
    }
    fishes->targetType = fishes->PickTarget();

    fade = PhaseStart;
    tallyProgress = std::make_unique<std::int32_t[]>(static_cast<std::size_t>(capacity) + 1);
    skyAlpha.fill(SkyOpaque);
}

GamePlay::~GamePlay() {
    // skyAlpha is a value; the rest goes in this order: tally, angler (rod, world, effects), fish.
    tallyProgress.reset();
    player.reset();
    fishes.reset();
}

const LevelRow& GamePlay::Row() const {
    return LevelRowFor(grade, level);
}

std::int32_t GamePlay::RunTotal() const {
    return player->timeBonus + player->carriedScore + player->levelScore;
}

bool GamePlay::TotalShownFor(std::int32_t drawnFrames) const {
    return state == PlayCleared && fade <= 0 &&
           tallyProgress[fishes->capacity] > TallyShown + TallyStep * std::max(drawnFrames, 0);
}

bool GamePlay::PanelOpenFor(std::int32_t updates) const {
    // The panel takes input once its counter is below 0; it falls ResultStep an update.
    return state == PlayTimeUp && fade < -ResultStep * std::clamp(updates, 0, 1 << 20);
}

void GamePlay::EndLevel() {
    Resource::ChangeBgm(nullptr);
    player->enabled = false;
    fade = PhaseStart;
    fishes->soundOn = false;
    const bool cleared = fishes->remaining <= 0;
    if (!cleared) {
        Resource::PlaySe(Resource::fall00_wav);
        state = PlayTimeUp;
        // The points of a failed level are lost.
        player->levelScore = 0;
    } else {
        state = PlayCleared;
    }
    player->timeBonus = Game::FishManager::ComputeTimeBonus(player->levelScore, timeLeft);

    namespace Traced = Framework::Trace::Level;
    Framework::TraceEvent(Framework::Trace::LevelEvent)
        .Int(Traced::Grade, grade)
        .Int(Traced::Level, level)
        .Str(Traced::Result, cleared ? Traced::Cleared : Traced::TimeUp)
        .Int(Traced::LevelScore, player->levelScore)
        .Int(Traced::TimeBonus, player->timeBonus)
        .Int(Traced::Total, RunTotal());

    if (lastLevel) {
        // The run's total is final from here on (the disabled angler lands nothing), and the
        // results may already say "NEW RECORD!": the record is kept whichever way the player
        // leaves them.
        SaveRunRecord(cleared);
    }
}

void GamePlay::SaveRunRecord(bool cleared) {
    const Framework::Application& app = Framework::Application::Instance();
    const std::int32_t finalScore = RunTotal();
    // Two cleared levels of three qualify, this last one included (clearedCount counts it only
    // once its tally is closed); each flag is written only while still unset.
    const std::int32_t clearedInRun = clearedCount + (cleared ? 1 : 0);
    newLevels = false;
    if (clearedInRun >= 2) {
        if (grade >= GradeHard && !app.maniacUnlocked) {
            Framework::UnlockManiac();
            newLevels = true;
        }
        if (grade >= GradeManiac && !app.saintUnlocked) {
            Framework::UnlockSaint();
            newLevels = true;
        }
    }
    newHighScore = finalScore > app.highScore;
    if (newHighScore) {
        Framework::SaveHighScore(finalScore);
    }
}

Framework::SceneBase* GamePlay::HandOver() {
    const std::int32_t finalScore = RunTotal();
    if (lastLevel) {
        return Framework::MakeScene<Credit>(finalScore, newHighScore, newLevels);
    }
    // A failed level still leads on; only the grade's last level ends the run.
    auto* next = Framework::MakeScene<GamePlay>(level + 1, grade);
    if (next != nullptr) {
        next->player->carriedScore = finalScore;
        next->clearedCount = clearedCount;
    }
    return next;
}

Framework::SceneBase* GamePlay::Update() {
    const Framework::ButtonState& button1 = Framework::Button(Framework::Button1);

    if (state != PlayIntro) {
        fishes->Update();
    }
    // Also while the angler is disabled: the hook swings and the effects run out.
    player->Update();

    if (state == PlayIntro) {
        UpdateIntro(button1);
    } else if (state == PlayRunning) {
        UpdateRunning();
    }
    // A landing in this update came before the clock, so a last fish landed as the clock reaches
    // 0 counts as a clear. The result phase then takes its first step in this same update.
    if (state == PlayRunning && (fishes->remaining <= 0 || timeLeft <= 0)) {
        EndLevel();
    }
    switch (state) {
    case PlayCleared:
        UpdateCleared(button1);
        break;
    case PlayTimeUp:
        UpdateTimeUp(button1);
        break;
    case PlayLeaving:
        fade -= LeavingStep;
        if (fade < 0) {
            return HandOver();
        }
        break;
    default:
        break;
    }

    // Leaving saves nothing of its own: a run left before its last level ends keeps no record,
    // and a finished run's record was written when the level ended.
    if (EscapePressed()) {
        return Framework::MakeScene<StageSelect>();
    }
    return this;
}

void GamePlay::UpdateIntro(const Framework::ButtonState& button1) {
    // Holding button 1 holds the card.
    if (button1.down) {
        return;
    }
    fade -= 1;
    if (fade < 0) {
        Resource::ChangeBgm(&Resource::furusato1_mp3);
        fade = PhaseStart;
        state = PlayRunning;
        player->enabled = true;
    }
}

void GamePlay::UpdateRunning() {
    timeLeft = std::max(timeLeft - 1, 0);
    fade = std::max(fade - RunningStep, 0);
    if (!alarmGiven && timeLeft <= AlarmFrames) {
        alarmGiven = true;
        Resource::PlaySe(Resource::alarm01_wav);
        Resource::ChangeBgm(&Resource::furusato2_mp3);
    }
}

void GamePlay::UpdateCleared(const Framework::ButtonState& button1) {
    fade -= ResultStep;
    if (fade > 0) {
        return;
    }
    fade = 0;
    if (button1.state != Framework::ButtonPressed) {
        return;
    }
    Resource::PlaySe(Resource::on03_wav);
    const std::int32_t n = fishes->capacity;
    if (n <= 0 || tallyProgress[n - 1] >= TallyShown) {
        clearedCount += 1;
        fade = PhaseStart;
        state = PlayLeaving;
    } else {
        // The first press shows every fish row at once (without their sounds); the total row
        // goes on counting up by itself.
        for (std::int32_t i = 0; i < n; ++i) {
            tallyProgress[i] = 512;
        }
    }
}

void GamePlay::UpdateTimeUp(const Framework::ButtonState& button1) {
    // The panel takes input only once the counter has fallen below 0 (after 64 updates).
    fade = FallBy(fade, ResultStep);
    if (fade == 0) {
        Resource::PlaySe(Resource::on03_wav);
    }
    if (fade < 0 && button1.state == Framework::ButtonPressed) {
        Resource::PlaySe(Resource::on03_wav);
        fade = PhaseStart;
        state = PlayLeaving;
    }
}

void GamePlay::DrawSky() {
    Platform::Kit& kit = Platform::GetKit();
    const Framework::Application& app = Framework::Application::Instance();
    const std::int32_t W = app.screenWidth;
    const std::int32_t H = app.screenHeight;

    // Counted in drawn frames: with half-rate drawing the sky fades take twice the updates.
    if (timeLeft < DayFadeFrom) {
        skyAlpha[0] = FallBy(skyAlpha[0], DayFadeStep);
    }
    if (timeLeft < AfternoonFadeFrom) {
        skyAlpha[1] = FallBy(skyAlpha[1], EveningFadeStep);
    }
    if (timeLeft < SunsetFadeFrom) {
        skyAlpha[2] = FallBy(skyAlpha[2], EveningFadeStep);
    }

    // Two copies of each tripled layer tile a drift of one pixel every two frames.
    const std::int32_t layerWidth = Resource::back2[0].width;
    const std::int32_t period = static_cast<std::int32_t>(SkyScale) * layerWidth;
    const std::int32_t s = period > 0 ? (frame / 2) % period : 0;
    for (std::int32_t i = 3; i >= 0; --i) {
        const std::int32_t a = skyAlpha[i] >> 8;
        // A layer under a fully opaque one is not drawn.
        if (a <= 0 || (i != 0 && skyAlpha[i - 1] >= SkyOpaque)) {
            continue;
        }
        kit.SetDrawBlendMode(Platform::BlendAlpha, a);
        const std::int32_t o = i == 3 ? 0 : s;
        const int handle = Resource::back2[i].handle;
        kit.DrawRotatedImage(W / 2 - o, H / 2 - 64, SkyScale, 0.0, handle, false, false);
        kit.DrawRotatedImage(W / 2 + period - o, H / 2 - 64, SkyScale, 0.0, handle, false, false);
    }
}

void GamePlay::DrawHeadUp() {
    Platform::Kit& kit = Platform::GetKit();
    const Framework::Application& app = Framework::Application::Instance();
    const std::int32_t W = app.screenWidth;
    const std::int32_t H = app.screenHeight;

    kit.SetDrawBlendMode(Platform::BlendNone, 0);
    kit.SetDrawBright(255, 255, 255);
    Resource::DrawFontText(0, 0, 5, 0, 1.0, "%3d", app.fps);
    // Minutes, seconds and hundredths of the time left.
    Resource::DrawFontText((W - 96) / 2, H - 16, 12, 0, 2.0, "%02d:%02d:%02d", timeLeft / 3600, (timeLeft / 60) % 60,
                           (timeLeft % 60) * 100 / 60);
    DrawHighScoreLine(W - 124, H - 16, app.highScore);
}

void GamePlay::DrawBars() {
    Platform::Kit& kit = Platform::GetKit();
    const Framework::Application& app = Framework::Application::Instance();
    const std::int32_t W = app.screenWidth;
    const std::int32_t H = app.screenHeight;

    std::int32_t b = 0;
    if (frame < OpeningBarFrames) {
        b = (H / 2) * (OpeningBarFrames - frame) / OpeningBarFrames;
    } else if (state == PlayLeaving) {
        b = (H / 2) * (PhaseStart - fade) / PhaseStart;
    } else {
        return;
    }
    kit.SetDrawBlendMode(Platform::BlendNone, 255);
    const Platform::Color black = kit.GetColor(0, 0, 0);
    const Platform::Color white = kit.GetColor(255, 255, 255);
    kit.DrawBox(0, 0, W, b, black, true);
    kit.DrawBox(0, H - b, W, H, black, true);
    kit.DrawLine(0, b, W, b, white, 2);
    kit.DrawLine(0, H - b, W, H - b, white, 2);
}

void GamePlay::Draw() {
    Platform::Kit& kit = Platform::GetKit();
    const Framework::Application& app = Framework::Application::Instance();
    const std::int32_t W = app.screenWidth;
    const std::int32_t H = app.screenHeight;

    kit.SetDrawBright(255, 255, 255);
    DrawSky();

    kit.SetDrawBlendMode(Platform::BlendNone, 0);
    kit.DrawImage(0, H / 2, Resource::back1[0].handle, true);

    // A slowly spinning water texture seen as a flat 512 x 128 ellipse.
    kit.SetDrawBright(255, 255, 255);
    kit.SetDrawBlendMode(Platform::BlendAlpha, 64);
    Resource::DrawScaledRotatedImage(W / 2, H / 2 + 144, 1.0, 0.25, frame * 0.05, 0.0, Resource::pond[0].handle);

    // Hooked fish come last, over the angler and the line.
    kit.SetDrawBright(255, 255, 255);
    kit.SetDrawBlendMode(Platform::BlendNone, 255);
    fishes->Draw();
    player->Draw();
    for (std::int32_t i = 0; i < fishes->capacity; ++i) {
        if (fishes->fish[i].active) {
            fishes->fish[i].DrawHooked();
        }
    }

    switch (state) {
    case PlayIntro:
        DrawTitleCard(*this);
        break;
    case PlayCleared:
        DrawResultTally(*this);
        break;
    case PlayTimeUp:
        DrawFailurePanel(*this);
        break;
    case PlayLeaving:
        if (fishes->remaining <= 0) {
            DrawResultTally(*this);
        } else {
            DrawFailurePanel(*this);
        }
        break;
    case PlayRunning:
        if (fade != 0) {
            // "START!" grows from 1.0 to 6.04 times while it fades out over 64 updates.
            kit.SetDrawBlendMode(Platform::BlendAdd, fade);
            kit.DrawRotatedImage(W / 2, H / 2, (256 - fade) * 0.02 + 1.0, 0.0, Resource::sysmes[0].handle, false,
                                 false);
        }
        break;
    }

    DrawHeadUp();
    DrawBars();
}

} // namespace Scene
