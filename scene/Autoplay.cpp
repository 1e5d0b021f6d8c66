#include "scene/Autoplay.h"

#include "framework/Application.h"
#include "game/FishManager.h"
#include "game/FishingRod.h"
#include "game/PlayField.h"
#include "game/Player.h"
#include "platform/Kit.h"
#include "platform/PortableMath.h"
#include "scene/DrivenScreen.h"
#include "scene/GamePlay.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace Scene {

namespace {

constexpr std::int32_t Button1Bit = Platform::BitButton1;
constexpr double Never = std::numeric_limits<double>::infinity();
// How long the result screens are looked at before going on: the tally's total row in drawn
// frames, the time-up panel in updates after it takes input.
constexpr std::int32_t TallyLookFrames = 45;
constexpr std::int32_t PanelLookUpdates = 30;

// Pendulum control, in pixels and updates. The tip is walked at a = 0.03 times the hook's
// offset from the tip (walking with the swing calms it) plus c = 0.01 times the hook's distance
// from the aim point (which moves the whole pendulum there); c below a keeps it stable.
constexpr double SwingGain = 0.03;
constexpr double AimGain = 0.01;
constexpr double WalkSpeed = Game::Player::WalkStep;

// Where the hook may be aimed: the tip's reach along the bridge, and the lowest hook centre the
// longest line gives (tip 4 px below the play field's top, line 350 px, a little to spare).
constexpr double AimLeft = -170.0;
constexpr double AimRight = 235.0;
constexpr double LowestHook = 350.0;
// The hook centre is aimed this far above a fish's water point: its 24-pixel box then covers the
// water line and the fish's part above it.
constexpr double AimAboveWater = 14.0;
// Within this many pixels the line length is left alone.
constexpr double LineSlack = 3.0;

// Looking ahead along a fish's orbit: steps of 10 updates up to 15 seconds.
constexpr int LookStep = 10;
constexpr int LookSteps = 90;
// Updates needed to bring the hook to rest `dx` pixels away (a rough fit of the controller).
double TravelFrames(double dx) {
    return 30.0 + 1.2 * std::abs(dx);
}
// Preference, in updates, for the fish that continues the chain and for the fish already aimed at.
constexpr double ChainBonus = 120.0;
constexpr double KeepBonus = 60.0;

bool Hookable(const Game::FishObj& f) {
    return f.active && f.hook == nullptr;
}

} // namespace

std::function<std::int32_t(std::int32_t)> Autoplay::MakeInputSource() {
    auto player = std::make_shared<Autoplay>();
    return [player](std::int32_t bits) { return bits | player->Bits(); };
}

std::int32_t Autoplay::Bits() {
    const Framework::Application& app = Framework::Application::Instance();
    const DrivenScreen* screen = RunningScreen();
    const GamePlay* play = screen != nullptr ? screen->Play() : nullptr;
    if (play == nullptr) {
        lastFrame_ = -1;
        scene_ = nullptr;
        return 0;
    }
    if (app.frameCount == lastFrame_ && play == scene_ && play->frame == sceneFrame_) {
        return lastBits_;
    }
    lastFrame_ = app.frameCount;
    lastBits_ = Decide(*play);
    return lastBits_;
}

void Autoplay::Forget(const GamePlay* play) {
    scene_ = play;
    fish_.assign(static_cast<std::size_t>(std::max(play->fishes->capacity, 0)), FishMemory{});
    target_ = -1;
    walkCredit_ = 0.0;
    buttonWasDown_ = false;
}

std::int32_t Autoplay::Decide(const GamePlay& play) {
    // A new scene, or a new one made at the old one's address (its frame count starts again).
    if (&play != scene_ || play.frame < sceneFrame_) {
        Forget(&play);
    }
    sceneFrame_ = play.frame;

    std::int32_t bits = 0;
    switch (play.state) {
    case PlayRunning:
        bits = DecideRunning(play);
        break;
    case PlayCleared:
    case PlayTimeUp:
        bits = DecideResults(play);
        break;
    default:
        // The title card runs out by itself while button 1 is up; the closing bars need nothing.
        bits = 0;
        break;
    }
    buttonWasDown_ = (bits & Button1Bit) != 0;
    return bits;
}

std::int32_t Autoplay::DecideResults(const GamePlay& play) {
    // A press needs the button up in the frame before.
    if (buttonWasDown_) {
        return 0;
    }
    if (play.state == PlayCleared) {
        // Look at the tally until the total has been up for a moment, then go on.
        return play.TotalShownFor(TallyLookFrames) ? Button1Bit : 0;
    }
    return play.PanelOpenFor(PanelLookUpdates) ? Button1Bit : 0;
}

void Autoplay::Observe(const GamePlay& play) {
    const Game::FishManager& fishes = *play.fishes;
    for (std::int32_t i = 0; i < fishes.capacity && i < static_cast<std::int32_t>(fish_.size()); ++i) {
        const Game::FishObj& f = fishes.fish[i];
        FishMemory& m = fish_[static_cast<std::size_t>(i)];
        if (m.seen) {
            const double step = f.heading - m.heading;
            if (step > 0.0 && step < 0.05) {
                m.turn = 0.97 * m.turn + 0.03 * step;
            }
        }
        m.heading = f.heading;
        m.seen = true;
    }
}

double Autoplay::InterceptCost(const GamePlay& play, std::int32_t index) const {
    const Game::FishObj& f = play.fishes->fish[index];
    if (!Hookable(f)) {
        return Never;
    }
    const Game::Player& angler = *play.player;
    const double tipX = angler.TipX();
    const double turn = fish_[static_cast<std::size_t>(index)].turn;
    // A fish deep under water needs time to come up (at most 2 pixels an update).
    const double surfacing = std::max(0.0, (Game::WholePixels(f.y) - 20) / 1.5);
    for (int k = 0; k < LookSteps; ++k) {
        const double t = k * LookStep;
        if (t < surfacing) {
            continue;
        }
        const double heading = f.heading + turn * t;
        const double x = f.WaterPointX(heading);
        const double y = f.WaterPointY(heading) - AimAboveWater;
        if (x < AimLeft || x > AimRight || y > LowestHook) {
            continue;
        }
        if (t >= TravelFrames(x - tipX)) {
            return t;
        }
    }
    return Never;
}

std::int32_t Autoplay::ChooseTarget(const GamePlay& play) const {
    const Game::FishManager& fishes = *play.fishes;
    std::int32_t best = -1;
    double bestCost = Never;
    for (std::int32_t i = 0; i < fishes.capacity; ++i) {
        double cost = InterceptCost(play, i);
        if (cost == Never) {
            continue;
        }
        if (fishes.chainActive && fishes.fish[i].type == fishes.targetType) {
            cost -= ChainBonus;
        }
        if (i == target_) {
            cost -= KeepBonus;
        }
        if (cost < bestCost) {
            bestCost = cost;
            best = i;
        }
    }
    return best;
}

bool Autoplay::StrikeNow(const GamePlay& play) const {
    const Game::FishingRod& rod = *play.player->rod;
    if (rod.hookBody == nullptr) {
        return false;
    }
    // The hook after this update's step, roughly: its velocity carried on (m/s to px/update).
    const b2Vec2 v = rod.hookBody->GetLinearVelocity();
    const double hx = Game::WholePixels(rod.x) + v.x * Game::PixelsPerMetre / 60.0;
    const double hy = Game::WholePixels(rod.y) + v.y * Game::PixelsPerMetre / 60.0;
    const double half = rod.hitWidth / 2.0;
    constexpr double Margin = 4.0;

    const Game::FishManager& fishes = *play.fishes;
    for (std::int32_t i = 0; i < fishes.capacity; ++i) {
        const Game::FishObj& f = fishes.fish[i];
        if (!Hookable(f)) {
            continue;
        }
        const double heading = f.heading + fish_[static_cast<std::size_t>(i)].turn;
        const std::optional<Game::PixelBox> box = f.HookableBox(heading);
        if (!box || box->height <= 2 * Margin) {
            continue;
        }
        const double left = box->left + Margin;
        const double right = left + box->width - 2 * Margin;
        const double top = box->top + Margin;
        const double bottom = top + box->height - 2 * Margin;
        if (hx + half > left && hx - half < right && hy + half > top && hy - half < bottom) {
            return true;
        }
    }
    return false;
}

std::int32_t Autoplay::Walk(double speed) {
    // Whole steps of 3 pixels spread over the frames so that their average is `speed`.
    walkCredit_ += std::clamp(speed, -WalkSpeed, WalkSpeed);
    if (walkCredit_ >= WalkSpeed / 2) {
        walkCredit_ -= WalkSpeed;
        return Platform::BitRight;
    }
    if (walkCredit_ <= -WalkSpeed / 2) {
        walkCredit_ += WalkSpeed;
        return Platform::BitLeft;
    }
    return 0;
}

std::int32_t Autoplay::DecideRunning(const GamePlay& play) {
    const Game::Player& angler = *play.player;
    const Game::FishingRod& rod = *angler.rod;
    if (!angler.enabled || rod.hookBody == nullptr) {
        return 0;
    }
    Observe(play);

    // Strike: let go for one frame, standing still, when the hook is about to touch a fish.
    if (!rod.hooked && buttonWasDown_ && StrikeNow(play)) {
        return 0;
    }

    // Button 1 stays held otherwise: it charges the next strike, also while a fish comes in.
    std::int32_t bits = Button1Bit;
    target_ = ChooseTarget(play);
    if (target_ < 0) {
        // Nothing within reach: calm the swing where we stand.
        const double sway = Game::WholePixels(rod.x) - angler.TipX();
        return bits | Walk(SwingGain * sway);
    }

    const Game::FishObj& f = play.fishes->fish[target_];
    const double arrival = InterceptCost(play, target_);
    const double heading = f.heading + fish_[static_cast<std::size_t>(target_)].turn * arrival;
    const double aimX = f.WaterPointX(heading);
    const double aimY = std::min(f.WaterPointY(heading) - AimAboveWater, LowestHook);

    const double tipX = angler.TipX();
    const double tipY = angler.TipY();
    const double hookX = Game::WholePixels(rod.x);
    const double hookY = Game::WholePixels(rod.y);
    bits |= Walk(SwingGain * (hookX - tipX) + AimGain * (aimX - hookX));

    // The line: the hook's distance from the tip against the depth wanted; the swing does not
    // change that distance, so the length is not chased up and down with it.
    if (!rod.hooked) {
        const double reach = Platform::Hypot(hookX - tipX, hookY - tipY);
        const double wanted = aimY - tipY;
        if (reach < wanted - LineSlack && rod.lineLength < Game::FishingRod::LongestLine) {
            bits |= Platform::BitDown;
        } else if (reach > wanted + LineSlack) {
            bits |= Platform::BitUp;
        }
    }
    return bits;
}

} // namespace Scene
