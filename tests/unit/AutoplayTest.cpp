// The autoplayer: where it acts and where it keeps its hands off, its strike, its way through the
// result screens, that it only reads the game, and that it clears a level as a player would.
#include "scene/Autoplay.h"

#include "game/FishingRod.h"
#include "scene/GamePlay.h"

#include "PlayFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace PlayTest {
namespace {

using Scene::GamePlay;

constexpr std::int32_t B1 = Platform::BitButton1;
constexpr std::int32_t Moves = Platform::BitLeft | Platform::BitRight | Platform::BitUp | Platform::BitDown;

class AutoplayTest : public PlayFixture {
protected:
    // Makes a new play scene the application's current one, with the autoplayer as the kit's
    // input filter (over the fake's own bits).
    GamePlay& Start(int level, int grade) {
        kit.SetInputFilter(Scene::Autoplay::MakeInputSource());
        App().scene = std::make_unique<GamePlay>(level, grade);
        return Current();
    }
    GamePlay& Current() { return static_cast<GamePlay&>(*App().scene); }

    // One frame of the current scene as the main loop runs it; false once it handed over (the
    // successor is then current). The fake's call log is dropped each frame.
    bool Frame() {
        Framework::SceneBase* next = App().scene->RunFrame();
        App().frameCount += 1;
        kit.ClearCalls();
        if (next != App().scene.get()) {
            App().scene.reset(next);
            return false;
        }
        return true;
    }

    // Runs the card out (the autoplayer leaves it alone).
    void PassCard() {
        for (int i = 0; i < 257; ++i) {
            ASSERT_TRUE(Frame());
        }
        ASSERT_EQ(Current().state, Scene::PlayRunning);
    }

    // Fish `f` in the air on the far side of the pond, on the pond's rim (so that its own update
    // keeps it where it is but for a fraction of a pixel), its 60-pixel box centred on (x, y).
    static void Leaping(Game::FishObj& f, int x, int y) {
        const double r = 240.0;
        f.x = Game::ToFixed(240);
        f.heading = -std::acos(x / r);
        f.y = Game::ToFixed(y - f.WaterPointY());
        f.inWater = false;
        f.vx = 0;
        f.vy = 0;
    }

    // The bits the filter gives in the current frame.
    std::int32_t Bits() { return kit.GetButtonBits(); }
};

TEST_F(AutoplayTest, AddsNothingOutsideThePlayScene) {
    kit.SetInputFilter(Scene::Autoplay::MakeInputSource());
    App().scene = std::make_unique<Framework::SceneBase>();
    kit.buttonBits = Platform::BitUp;
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(Bits(), Platform::BitUp);
        App().frameCount += 1;
    }
}

TEST_F(AutoplayTest, LeavesTheTitleCardToRunOutByItself) {
    Start(0, 0);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(Bits(), 0) << "frame " << i;
        ASSERT_TRUE(Frame());
    }
    ASSERT_TRUE(Frame());
    EXPECT_EQ(Current().state, Scene::PlayRunning) << "257 updates, as without any input";
}

TEST_F(AutoplayTest, AddsItsBitsToTheOtherInputAndDecidesOncePerFrame) {
    Start(0, 0);
    PassCard();
    for (int i = 0; i < 60; ++i) {
        kit.buttonBits = Platform::BitSpace; // the keyboard's, a pad's or a script's bits
        const std::int32_t first = Bits();
        EXPECT_NE(first & Platform::BitSpace, 0);
        // Later calls in the same frame (the Escape checks) see the same bits.
        EXPECT_EQ(Bits(), first);
        kit.buttonBits = 0;
        EXPECT_EQ(Bits(), first & ~Platform::BitSpace);
        ASSERT_TRUE(Frame());
    }
}

TEST_F(AutoplayTest, HoldsButtonOneToChargeAndLetsGoWhenTheHookIsAboutToTouchAFish) {
    GamePlay& play = Start(0, 0);
    PassCard();
    // Every fish deep under water: nothing to strike.
    for (int i = 0; i < play.fishes->capacity; ++i) {
        PlaceFish(play.fishes->fish[i], 200, 380, 200);
    }
    for (int i = 0; i < 5; ++i) {
        EXPECT_NE(Bits() & B1, 0);
        ASSERT_TRUE(Frame());
        for (int k = 0; k < play.fishes->capacity; ++k) {
            PlaceFish(play.fishes->fish[k], 200, 380, 200);
        }
    }
    ASSERT_TRUE(play.player->rod->charging);

    // A fish leaping at the hook: let go, standing still and leaving the line alone.
    const Game::FishingRod& rod = *play.player->rod;
    Leaping(play.fishes->fish[0], Game::WholePixels(rod.x), Game::WholePixels(rod.y));
    const std::int32_t bits = Bits();
    EXPECT_EQ(bits & B1, 0);
    EXPECT_EQ(bits & Moves, 0);
    ASSERT_TRUE(Frame());
    EXPECT_TRUE(play.player->rod->hooked);
    EXPECT_EQ(play.fishes->fish[0].hook, play.player->rod.get());
    // Then it holds the button again while the fish comes in.
    EXPECT_NE(Bits() & B1, 0);
}

TEST_F(AutoplayTest, ReadsTheGameWithoutChangingIt) {
    GamePlay& play = Start(1, 0);
    PassCard();
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(Frame());
    }
    const Game::Player& angler = *play.player;
    const Game::FishingRod& rod = *angler.rod;
    auto snapshot = [&] {
        std::vector<double> s = {double(play.fade),
                                 double(play.timeLeft),
                                 double(play.state),
                                 double(angler.x),
                                 double(angler.lineLength),
                                 double(angler.power),
                                 double(angler.chargeFrames),
                                 double(rod.x),
                                 double(rod.y),
                                 double(rod.touchFrames),
                                 double(rod.fishIndex),
                                 double(rod.hooked),
                                 double(rod.hookBody->GetPosition().x),
                                 double(rod.hookBody->GetLinearVelocity().y),
                                 double(play.fishes->targetType)};
        for (int i = 0; i < play.fishes->capacity; ++i) {
            const Game::FishObj& f = play.fishes->fish[i];
            s.insert(s.end(), {double(f.x), double(f.y), f.heading, double(f.vx), double(f.active)});
        }
        return s;
    };
    const std::vector<double> before = snapshot();
    Scene::Autoplay autoplay;
    for (int i = 0; i < 20; ++i) {
        autoplay.Decide(play);
    }
    EXPECT_EQ(snapshot(), before);
}

struct ResultCase {
    const char* name;
    bool cleared;
    int quietFrames; // frames after the level's end without a press
};

class AutoplayResultTest : public AutoplayTest, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(AutoplayResultTest, WaitsForTheResultThenPressesButtonOneToGoOn) {
    const ResultCase& c = GetParam();
    GamePlay& play = Start(0, 1);
    PassCard();
    if (c.cleared) {
        for (int i = 0; i < play.fishes->capacity; ++i) {
            play.fishes->fish[i].hook = play.player->rod.get();
            play.player->levelScore += play.fishes->Land(play.player->rod.get());
        }
    } else {
        play.timeLeft = 1;
        play.alarmGiven = true;
    }
    ASSERT_TRUE(Frame());
    ASSERT_EQ(play.state, c.cleared ? Scene::PlayCleared : Scene::PlayTimeUp);

    int frames = 1;
    while (play.state != Scene::PlayLeaving && frames < 2000) {
        const std::int32_t bits = Bits();
        if (frames < c.quietFrames) {
            EXPECT_EQ(bits, 0) << "frame " << frames;
        }
        ASSERT_TRUE(Frame());
        ++frames;
    }
    EXPECT_EQ(play.state, Scene::PlayLeaving);
    EXPECT_LT(frames, c.quietFrames + 10) << "one press once the result has been up a while";
    if (c.cleared) {
        EXPECT_GT(play.tallyProgress[play.fishes->capacity], 256) << "the whole tally was shown";
    }
    // The bars close and the next level follows.
    int leaving = 0;
    while (Frame() && leaving < 100) {
        ++leaving;
    }
    EXPECT_EQ(leaving, 32);
    ASSERT_STREQ(App().scene->SceneName(), "GamePlay");
    EXPECT_EQ(Current().level, 1);
}

// The tally of six fish is complete in drawn frame 32 + 31 x 6 = 218; the autoplayer looks at it
// for 45 frames more. The time-up panel takes input after 64 updates; it waits 30 more.
INSTANTIATE_TEST_SUITE_P(Cases, AutoplayResultTest,
                         ::testing::Values(ResultCase{"Tally", true, 218 + 45}, ResultCase{"TimeUp", false, 64 + 30}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ClearCase {
    int level;
    int grade;
    std::uint64_t seed;
};

class AutoplayClearTest : public AutoplayTest, public ::testing::WithParamInterface<ClearCase> {};

// A level of three minutes is cleared in well under two.
TEST_P(AutoplayClearTest, ClearsALevelWellWithinTheClock) {
    const ClearCase& c = GetParam();
    kit.SeedRandom(c.seed);
    GamePlay& play = Start(c.level, c.grade);
    PassCard();
    int frames = 0;
    while (play.state == Scene::PlayRunning && frames < 10800) {
        ASSERT_TRUE(Frame());
        ++frames;
    }
    EXPECT_EQ(play.state, Scene::PlayCleared) << "fish left: " << play.fishes->remaining;
    EXPECT_LT(play.timeLeft, 10800);
    EXPECT_GT(play.timeLeft, 10800 - 7200) << "took " << frames << " updates";
    const auto catches = Events("catch");
    EXPECT_EQ(static_cast<int>(catches.size()), play.fishes->capacity);
}

INSTANTIATE_TEST_SUITE_P(Cases, AutoplayClearTest,
                         ::testing::Values(ClearCase{0, 0, 1}, ClearCase{1, 0, 2}, ClearCase{2, 0, 3},
                                           ClearCase{0, 1, 4}, ClearCase{2, 1, 5}));

} // namespace
} // namespace PlayTest
