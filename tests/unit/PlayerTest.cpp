// The angler: walking and its clamp, the rod tip, the line, charging, the strike, reeling and
// landing, the cheat key and the drawing of the angler and the bridge.
#include "game/Player.h"
#include "game/EffectPool.h"
#include "game/FishManager.h"
#include "game/FishingRod.h"

#include "PlayFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace PlayTest {
namespace {

using Game::Player;
using Game::ToFixed;
using Game::WholePixels;

constexpr std::int32_t Left = Platform::BitLeft;
constexpr std::int32_t Right = Platform::BitRight;
constexpr std::int32_t Up = Platform::BitUp;
constexpr std::int32_t Down = Platform::BitDown;
constexpr std::int32_t B1 = Platform::BitButton1;
constexpr std::int32_t B4 = Platform::ButtonBitFor(4);

class PlayerTest : public PlayFixture {
protected:
    // One update of the angler with the kit reporting `bits`.
    void Step(std::int32_t bits) {
        Input(bits);
        player.Update();
        App().frameCount += 1;
    }

    // Effect kinds now running in the angler's pool, in pool order.
    std::vector<int> RunningEffects() const {
        std::vector<int> kinds;
        for (int i = 0; i < player.effects->count; ++i) {
            if (player.effects->effects[i].active) {
                kinds.push_back(player.effects->effects[i].kind);
            }
        }
        return kinds;
    }

    Player player;
};

// ---- Walking ------------------------------------------------------------------------------------

struct WalkCase {
    const char* name;
    std::int32_t startX; // 24.8
    std::int32_t bits;
    int updates;
    bool enabled;
    std::int32_t x; // 24.8 after the updates
    bool moved;     // in the last update
    bool facingLeft;
};

class WalkTest : public PlayerTest, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(WalkTest, WalksThreePixelsAnUpdateWithinTheBridgeAndPlacesTheTipEachTime) {
    const WalkCase& c = GetParam();
    player.x = c.startX;
    player.enabled = c.enabled;
    for (int i = 0; i < c.updates; ++i) {
        Step(c.bits);
        // The tip body follows the feet every update, enabled or not: 32 px right, 96 px up.
        const b2Vec2 tip = player.rod->tipBody->GetPosition();
        EXPECT_FLOAT_EQ(tip.x, (WholePixels(player.x) + 32) / 10.0f);
        EXPECT_FLOAT_EQ(tip.y, (100 - 96) / 10.0f);
    }
    EXPECT_EQ(player.x, c.x);
    EXPECT_EQ(player.moved, c.moved);
    EXPECT_EQ(player.facingLeft, c.facingLeft);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WalkTest,
    ::testing::Values(
        WalkCase{"LeftAtTheLeftEndStaysAndStands", ToFixed(-208), Left, 1, true, ToFixed(-208), false, true},
        WalkCase{"RightWalksThreePixelsAnUpdate", ToFixed(-208), Right, 10, true, ToFixed(-178), true, false},
        WalkCase{"TheRightEndClampsAndKeepsTheFraction", ToFixed(206) + 100, Right, 1, true, ToFixed(208) + 100, true,
                 false},
        WalkCase{"AtTheRightEndRightDoesNotMove", ToFixed(208), Right, 1, true, ToFixed(208), false, false},
        WalkCase{"LeftWinsOverRight", 0, Left | Right, 2, true, ToFixed(-6), true, true},
        WalkCase{"AHalfPixelSurvivesAWholePixelStep", 384, Left, 1, true, -384, true, true},
        WalkCase{"DisabledStandsStill", 0, Left, 5, false, 0, false, false},
        WalkCase{"DisabledIsStillClamped", ToFixed(300) + 7, 0, 1, false, ToFixed(208) + 7, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Line ---------------------------------------------------------------------------------------

struct LineCase {
    const char* name;
    std::int32_t start; // 24.8
    std::int32_t bits;
    int updates;
    bool enabled;
    std::int32_t length; // 24.8 after the updates
    bool reeledIn;
};

class LineTest : public PlayerTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineTest, UpHaulsInAndDownLetsOutFourPixelsAnUpdateWithinTheRodsLimits) {
    const LineCase& c = GetParam();
    player.lineLength = c.start;
    player.enabled = c.enabled;
    for (int i = 0; i < c.updates; ++i) {
        Step(c.bits);
    }
    EXPECT_EQ(player.lineLength, c.length);
    EXPECT_EQ(player.rod->reeledIn, c.reeledIn);
    EXPECT_FALSE(player.rod->hooked);
    EXPECT_EQ(player.levelScore, 0);
    EXPECT_TRUE(Effects().empty()) << "nothing is landed without a fish on";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineTest,
    ::testing::Values(LineCase{"UpFrom52GivesTheShortest", ToFixed(52), Up, 1, true, ToFixed(50), true},
                      LineCase{"UpStopsAtTheShortest", ToFixed(60), Up, 5, true, ToFixed(50), true},
                      LineCase{"DownLetsOut", ToFixed(200) + 10, Down, 3, true, ToFixed(212) + 10, false},
                      LineCase{"DownStopsAtTheLongest", ToFixed(348), Down, 2, true, ToFixed(350), false},
                      LineCase{"UpWinsOverDown", ToFixed(200), Up | Down, 1, true, ToFixed(196), false},
                      LineCase{"DisabledLeavesTheLineAlone", ToFixed(200), Up, 3, false, ToFixed(200), false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Charging -----------------------------------------------------------------------------------

struct PowerCase {
    int held;  // updates with button 1 down
    int power; // power after them
};

class PowerTest : public PlayerTest, public ::testing::WithParamInterface<PowerCase> {};

TEST_P(PowerTest, HoldingButtonOneRaisesThePowerStepByStep) {
    const PowerCase& c = GetParam();
    for (int i = 0; i < c.held; ++i) {
        Step(B1);
    }
    EXPECT_EQ(player.power, c.power);
    EXPECT_EQ(player.rod->power, c.power) << "the rod's marker shows the power";
    EXPECT_TRUE(player.rod->charging);

    Step(0);
    EXPECT_EQ(player.power, 0);
    EXPECT_EQ(player.chargeFrames, 0);
    EXPECT_FALSE(player.rod->charging);
}

// 11 updates to power 1, then 21, 31, ... more for each next step: 287 in all for 7.
INSTANTIATE_TEST_SUITE_P(Cases, PowerTest,
                         ::testing::Values(PowerCase{1, 0}, PowerCase{10, 0}, PowerCase{11, 1}, PowerCase{31, 1},
                                           PowerCase{32, 2}, PowerCase{63, 3}, PowerCase{286, 6}, PowerCase{287, 7},
                                           PowerCase{600, 7}));

TEST_F(PlayerTest, ADisabledAnglerDoesNotCharge) {
    player.enabled = false;
    for (int i = 0; i < 40; ++i) {
        Step(B1);
    }
    EXPECT_EQ(player.power, 0);
    EXPECT_EQ(player.chargeFrames, 0);
    EXPECT_FALSE(player.rod->charging);
}

// ---- Strike -------------------------------------------------------------------------------------

// An angler with a pond of two fish (types 1 and 2). The fish are placed by hand; their own
// update is never run.
class StrikeTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        fishes = std::make_unique<Game::FishManager>(2);
        fishes->AddFish(1);
        fishes->AddFish(2);
        fishes->targetType = fishes->PickTarget();
        player.fishes = fishes.get();
        Away(0);
        Away(1);
    }

    // Fish i with its box around the hook where the last step left it: its part above the water
    // spans 16 px above to 14 px below the hook's centre, so a step's drift keeps them touching.
    void AtHook(int i, int dx = 0) {
        PlaceFish(fishes->fish[i], WholePixels(player.rod->x) + dx, WholePixels(player.rod->y) + 14, 0);
    }
    // Fish i far from the hook, under the water.
    void Away(int i) { PlaceFish(fishes->fish[i], 200, 380, 100); }

    std::unique_ptr<Game::FishManager> fishes;
};

TEST_F(StrikeTest, ReleasingButtonOneWhileAFishTouchesHooksItWithTheChargedPower) {
    for (int i = 0; i < 15; ++i) {
        Step(B1);
    }
    ASSERT_EQ(player.power, 1);
    AtHook(0);
    Step(B1);
    ASSERT_EQ(player.rod->touchFrames, 1);
    trace.clear();
    kit.randomScript = {2, 2, 2};

    Step(0);
    EXPECT_TRUE(player.rod->hooked);
    EXPECT_EQ(fishes->fish[0].hook, player.rod.get());
    EXPECT_FALSE(fishes->fish[0].inWater);
    EXPECT_EQ(fishes->fish[1].hook, nullptr);
    EXPECT_EQ(player.reelSpeed, 3) << "power 1 reels at 1.5 px an update";
    EXPECT_EQ(Effects(), (std::vector<std::string>{"swing32.wav", "voice016_a.wav"}));
    EXPECT_EQ(RunningEffects(), (std::vector<int>{Game::EffectTouch, Game::EffectStrike}));
    EXPECT_TRUE(kit.randomScript.empty()) << "the gentle kick of a hooked strike draws three numbers";
    EXPECT_EQ(player.power, 0) << "the release ends the charge after the strike used it";
}

TEST_F(StrikeTest, AStrikeSucceedsInTheVeryUpdateInWhichAFishFirstTouchesTheHook) {
    for (int i = 0; i < 5; ++i) {
        Step(B1);
        ASSERT_EQ(player.rod->touchFrames, 0);
    }
    AtHook(1);
    Step(0);
    EXPECT_EQ(player.rod->touchFrames, 1);
    EXPECT_TRUE(player.rod->hooked);
    EXPECT_EQ(fishes->fish[1].hook, player.rod.get());
}

TEST_F(StrikeTest, PressingAndHoldingOverAFishHooksNothingUntilTheRelease) {
    AtHook(0);
    for (int i = 0; i < 30; ++i) {
        Step(B1);
        AtHook(0);
    }
    EXPECT_EQ(player.rod->touchFrames, 30);
    EXPECT_FALSE(player.rod->hooked);
    EXPECT_EQ(fishes->fish[0].hook, nullptr);
    EXPECT_TRUE(Effects().empty());

    Step(0);
    EXPECT_TRUE(player.rod->hooked);
    EXPECT_EQ(player.reelSpeed, 1 + 2) << "30 updates held give power 1";
}

TEST_F(StrikeTest, AStrikeIntoEmptyWaterKicksTheHookHard) {
    Step(B1);
    kit.randomScript = {20, 0, 10}; // force (+10, -10) x 500 N, no torque
    const b2Vec2 before = player.rod->hookBody->GetLinearVelocity();
    Step(0);
    EXPECT_FALSE(player.rod->hooked);
    EXPECT_EQ(Effects(), std::vector<std::string>{"swing32.wav"});
    EXPECT_EQ(RunningEffects(), std::vector<int>{Game::EffectStrike});
    EXPECT_TRUE(kit.randomScript.empty()) << "the kick drew its three numbers";
    // The force acts in the next step: across the line, some 5000 N / 4.52 kg over 1/60 s.
    Step(0);
    const b2Vec2 after = player.rod->hookBody->GetLinearVelocity();
    EXPECT_GT(after.x - before.x, 10.0f);
}

TEST_F(StrikeTest, NoStrikeWhileAFishIsOnOrWhileDisabled) {
    // Disabled: the hook is still tested, but a release strikes nothing.
    player.enabled = false;
    AtHook(0);
    Step(B1);
    AtHook(0);
    Step(0);
    EXPECT_EQ(player.rod->touchFrames, 2);
    EXPECT_FALSE(player.rod->hooked);
    EXPECT_TRUE(Effects().empty());

    // A fish on: a second release neither strikes nor hooks the other fish.
    player.enabled = true;
    Step(B1);
    Step(0);
    ASSERT_TRUE(player.rod->hooked);
    trace.clear();
    AtHook(1);
    Step(B1);
    Step(0);
    EXPECT_TRUE(Effects().empty());
    EXPECT_EQ(fishes->fish[1].hook, nullptr);
}

struct CheatCase {
    const char* name;
    bool cheat;   // the Debug/Cheat setting
    bool button4; // held
    int dx;       // fish beside the hook, px
    bool touched;
};

class CheatBoxTest : public StrikeTest, public ::testing::WithParamInterface<CheatCase> {};

// With the cheat the hook box is 24 + 2 x 128 = 280 px wide: a 28-px fish touches it up to
// 153 px to either side.
TEST_P(CheatBoxTest, TheCheatKeyGrowsTheHookBoxTo280Pixels) {
    const CheatCase& c = GetParam();
    App().debugCheat = c.cheat;
    AtHook(0, c.dx);
    Step(c.button4 ? B4 : 0);
    EXPECT_EQ(player.rod->touchFrames != 0, c.touched);
    EXPECT_EQ(player.rod->fishIndex, c.touched ? 0 : -1);
}

INSTANTIATE_TEST_SUITE_P(Cases, CheatBoxTest,
                         ::testing::Values(CheatCase{"Plain", false, false, 0, true},
                                           CheatCase{"PlainBeside", false, false, 40, false},
                                           CheatCase{"KeyWithoutTheSetting", false, true, 150, false},
                                           CheatCase{"SettingWithoutTheKey", true, false, 40, false},
                                           CheatCase{"CheatRight", true, true, 150, true},
                                           CheatCase{"CheatLeft", true, true, -150, true},
                                           CheatCase{"CheatTooFar", true, true, 160, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Reeling and landing ------------------------------------------------------------------------

class ReelTest : public StrikeTest {
protected:
    // Hooks fish 0 with the given power.
    void HookWithPower(int power) {
        player.power = power;
        player.chargeFrames = 0;
        Step(B1);
        AtHook(0);
        Step(0);
        ASSERT_TRUE(player.rod->hooked);
        ASSERT_EQ(player.reelSpeed, power + 2);
        trace.clear();
        RunningEffectsAtStart = RunningEffects().size();
    }
    std::size_t RunningEffectsAtStart = 0;
};

struct ReelCase {
    const char* name;
    int power;
    bool cheat;    // Cheat setting on and button 4 held
    int perUpdate; // 24.8 units the line comes in per update
};

class ReelSpeedTest : public ReelTest, public ::testing::WithParamInterface<ReelCase> {};

TEST_P(ReelSpeedTest, AFishOnComesInAtTheStrikesReelSpeed) {
    const ReelCase& c = GetParam();
    // Power counts up while holding; hold it steady for the strike.
    HookWithPower(c.power);
    App().debugCheat = c.cheat;
    const std::int32_t before = player.lineLength;
    // Up and Down do nothing with a fish on; button 1 held does not change the reel speed.
    Step(Up | B1 | (c.cheat ? B4 : 0));
    EXPECT_EQ(player.lineLength, before - c.perUpdate);
    EXPECT_EQ(player.reelSpeed, c.power + 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReelSpeedTest,
                         ::testing::Values(ReelCase{"PowerZeroOnePixel", 0, false, 256},
                                           ReelCase{"PowerSevenFourAndAHalf", 7, false, 9 * 128},
                                           ReelCase{"CheatFiveMore", 1, true, 3 * 128 + 1280}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReelTest, AFullyReeledInFishIsLandedScoredAndMarkedWithAStar) {
    HookWithPower(0);
    player.lineLength = ToFixed(51);
    Step(0);
    EXPECT_EQ(player.lineLength, ToFixed(50));
    EXPECT_FALSE(player.rod->hooked);
    EXPECT_FALSE(fishes->fish[0].active);
    EXPECT_EQ(fishes->remaining, 1);
    EXPECT_EQ(player.levelScore, 100) << "the first catch of a level scores x1";
    EXPECT_EQ(Effects(), std::vector<std::string>{"coin03.wav"});
    EXPECT_EQ(Events("catch").size(), 1u);
    const std::vector<int> running = RunningEffects();
    EXPECT_NE(std::find(running.begin(), running.end(), Game::EffectStar), running.end());
}

TEST_F(ReelTest, ADisabledAnglerKeepsItsFishOnTheHook) {
    HookWithPower(0);
    player.enabled = false;
    player.lineLength = ToFixed(51);
    for (int i = 0; i < 10; ++i) {
        Step(0);
    }
    EXPECT_EQ(player.lineLength, ToFixed(51));
    EXPECT_TRUE(player.rod->hooked);
    EXPECT_TRUE(fishes->fish[0].active);
    EXPECT_EQ(player.levelScore, 0);
}

TEST_F(ReelTest, ARedRingMarksTheFishOnTheLineEverySixteenFrames) {
    HookWithPower(0);
    App().frameCount = 31;
    Step(0); // frame 31: no ring
    EXPECT_EQ(RunningEffects().size(), RunningEffectsAtStart);
    Step(0); // frame 32
    const std::vector<int> running = RunningEffects();
    EXPECT_EQ(std::count(running.begin(), running.end(), Game::EffectReel), 1);
}

// ---- Drawing ------------------------------------------------------------------------------------

struct FrameCase {
    int frameCount;
    bool moved;
    bool facingLeft;
    int frame;
};

class PlayerFrameTest : public PlayerTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(PlayerFrameTest, StandsOrWalksFacingEitherWayOnItsFeet) {
    const FrameCase& c = GetParam();
    App().frameCount = c.frameCount;
    player.moved = c.moved;
    player.facingLeft = c.facingLeft;
    player.x = ToFixed(-100) + 200;
    player.Draw();
    EXPECT_EQ(player.frame, c.frame);
    const auto draws = RotatedDraws("player[" + std::to_string(c.frame) + "]");
    ASSERT_EQ(draws.size(), 1u);
    // The 128-px picture stands on the feet: centred 64 px above them.
    EXPECT_EQ(draws[0].ints[0], 320 - 100);
    EXPECT_EQ(draws[0].ints[1], 240 - 192 + 100 - 64);
    EXPECT_DOUBLE_EQ(draws[0].reals[0], 2.0);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlayerFrameTest,
                         ::testing::Values(FrameCase{0, false, false, 0}, FrameCase{8, false, false, 1},
                                           FrameCase{31, false, false, 3}, FrameCase{32, false, false, 0},
                                           FrameCase{8, true, false, 5}, FrameCase{8, false, true, 9},
                                           FrameCase{24, true, true, 15}));

struct BridgeCase {
    int frameCount;
    std::vector<std::string> tiles; // bridge frame of each tile, left to right
};

class BridgeTest : public PlayerTest, public ::testing::WithParamInterface<BridgeCase> {};

TEST_P(BridgeTest, FivePlanksCoverTheScreenAndTakeTurnsToGlint) {
    const BridgeCase& c = GetParam();
    App().frameCount = c.frameCount;
    player.Draw();
    std::vector<std::string> tiles;
    std::vector<long long> xs;
    for (const Platform::FakeCall& call : kit.CallsOf("DrawRotatedImage")) {
        const std::string name = ImageName(call.ints[2]);
        if (name.rfind("bridge[", 0) == 0) {
            tiles.push_back(name);
            xs.push_back(call.ints[0]);
            EXPECT_EQ(call.ints[1], 240 - 92);
        }
    }
    EXPECT_EQ(tiles, c.tiles);
    EXPECT_EQ(xs, (std::vector<long long>{64, 192, 320, 448, 576}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BridgeTest,
    ::testing::Values(BridgeCase{0, {"bridge[0]", "bridge[0]", "bridge[0]", "bridge[0]", "bridge[0]"}},
                      // Animation step 33: tile 0 shows frame 1.
                      BridgeCase{132, {"bridge[1]", "bridge[0]", "bridge[0]", "bridge[0]", "bridge[0]"}},
                      // Step 5: tile 2 (its phase 32) shows frame 5.
                      BridgeCase{20, {"bridge[0]", "bridge[0]", "bridge[5]", "bridge[0]", "bridge[0]"}}));

} // namespace
} // namespace PlayTest
