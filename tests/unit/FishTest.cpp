/*
 * Checks a single fish: its random start, its motion per Update, the splash and sound at the water
 * line, and what its draw methods put on screen. The usual pattern is to set fields by hand, load
 * randomScript with the coming draws, call one method, then compare the fields and the calls
 * recorded by kit. Positions and speeds are in 1/256 px; y grows downwards and is 0 at the water
 * line. In the water Update takes the radial draw first and then, if the fish is rising, a leap
 * draw, so the scripts must follow that order.
 */
#include "game/EffectPool.h"
#include "game/FishManager.h"
#include "game/FishObj.h"
#include "game/FishingRod.h"

#include "GameFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace GameTest {
namespace {

using Game::FishObj;

// One fish in a container of two, on a 640 x 480 surface (the pond's centre at screen (320, 384)).
class FishTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        manager = std::make_unique<Game::FishManager>(2);
        kit.randomScript = {84, 100, 0, 5}; // radius 100 px, 166 px deep, heading 0, rate 0.015
        ASSERT_EQ(manager->AddFish(2), 0);
        fish = &manager->fish[0];
        // AddFish has used up the script through Init; clearing the log keeps those four draws out
        // of what the tests count.
        kit.ClearCalls();
    }

    // Places the fish at radius r px, heading 0 (water point at screen (320 + r, 384)), with its
    // centre yp px below the water line.
    void Place(int radiusPx, int yp, bool inWater) {
        fish->x = radiusPx * 256;
        fish->y = yp * 256;
        fish->heading = 0.0;
        fish->inWater = inWater;
    }

    std::unique_ptr<Game::FishManager> manager;
    FishObj* fish = nullptr;
};

// ---- Init ---------------------------------------------------------------------------------------

struct InitCase {
    // The draws become radius 16 + rx, depth 66 + ry, heading rh / 100 in whole radians and rate
    // (10 + rt) / 1000. So {100, 128, 599, 5} gives 116 px, 194 px, 5.0 and 0.015.
    int rx, ry, rh, rt; // the four draws: radius, depth, heading, turn rate
    int radiusPx, depthPx;
    double heading, turnRate;
};

class FishInitTest : public FishTest, public ::testing::WithParamInterface<InitCase> {};

TEST_P(FishInitTest, DrawsRadiusDepthHeadingAndTurnRateInThatOrder) {
    const InitCase& c = GetParam();
    FishObj f;
    kit.ClearCalls();
    kit.randomScript = {c.rx, c.ry, c.rh, c.rt};
    EXPECT_EQ(f.Init(), 0);
    // The maxima are inclusive and differ from each other, so this list also fixes the order of
    // the calls: swapping two of them would change it.
    EXPECT_EQ(kit.RandomMaxima(), (std::vector<long long>{224, 256, 628, 10}));
    EXPECT_EQ(f.x, c.radiusPx * 256);
    EXPECT_EQ(f.y, c.depthPx * 256);
    // An exact comparison works because the division drops the fraction: 599 gives 5 and 628 gives
    // 6. The rate keeps its fraction and needs a tolerance.
    EXPECT_EQ(f.heading, c.heading);
    EXPECT_NEAR(f.turnRate, c.turnRate, 1e-12);

    EXPECT_EQ(f.vx | f.vy | f.age | f.points | f.depthKey, 0);
    EXPECT_EQ(f.maxRadialSpeed, 512);
    EXPECT_EQ(f.maxSwimSpeed, 512);
    EXPECT_EQ(f.jumpSpeed, 1280);
    EXPECT_EQ(f.maxFallSpeed, 768);
    EXPECT_EQ(f.hitWidth, 28);
    EXPECT_EQ(f.hitHeight, 60);
    EXPECT_EQ(f.scale, 2.0);
    EXPECT_EQ(f.type, 1);
    EXPECT_TRUE(f.active && f.inWater);
    EXPECT_EQ(f.hook, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Draws, FishInitTest,
                         ::testing::Values(InitCase{0, 0, 0, 0, 16, 66, 0.0, 0.010},
                                           InitCase{224, 256, 628, 10, 240, 322, 6.0, 0.020},
                                           InitCase{100, 128, 599, 5, 116, 194, 5.0, 0.015},
                                           InitCase{7, 3, 600, 6, 23, 69, 6.0, 0.016},
                                           InitCase{50, 200, 99, 4, 66, 266, 0.0, 0.014}));

TEST_F(FishTest, AConstructedFishIsInactiveAndOwnsTwoSplashSlots) {
    FishObj f;
    EXPECT_FALSE(f.active);
    EXPECT_EQ(f.manager, nullptr);
    EXPECT_EQ(f.hook, nullptr);
    ASSERT_NE(f.effects, nullptr);
    EXPECT_EQ(f.effects->count, 2);
}

// ---- Radial motion ------------------------------------------------------------------------------

struct RadialCase {
    // One update in the water adds draw - 32 to vx, clamps it to 256, moves x, keeps x within
    // 64..240 px and drags vx by 2 towards 0. From vx 250 and draw 64 that is 282, clamped to 256,
    // then 254. Reaching either end of the range sets vx to 0. In the air there is no draw and the
    // clamp is 512.
    const char* what;
    int x, vx;
    bool inWater;
    int draw; // random 0..64 in the water
    int xAfter, vxAfter;
};

class FishRadialTest : public FishTest, public ::testing::WithParamInterface<RadialCase> {};

TEST_P(FishRadialTest, WalksClampsAndDrags) {
    const RadialCase& c = GetParam();
    fish->x = c.x;
    fish->vx = c.vx;
    fish->inWater = c.inWater;
    // Deep in the water or high in the air, far from the crossing; vertical speed that cancels
    // this update's pull so that no leap draw is made.
    fish->y = c.inWater ? 200 * 256 : -200 * 256;
    // In the water 16 - 16 = 0 and in the air -32 + 32 = 0, so the fish is not rising after the
    // pull.
    fish->vy = c.inWater ? 16 : -32;
    kit.randomScript = {c.draw};
    fish->Update();
    EXPECT_EQ(fish->x, c.xAfter) << c.what;
    EXPECT_EQ(fish->vx, c.vxAfter) << c.what;
    EXPECT_EQ(kit.RandomMaxima(), c.inWater ? std::vector<long long>{64} : std::vector<long long>{}) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FishRadialTest,
    ::testing::Values(RadialCase{"Init's 16 px becomes 64 px", 16 * 256, 0, true, 32, 64 * 256, 0},
                      RadialCase{"just inside the orbit", 16384, -1, true, 31, 16384, 0},
                      RadialCase{"random walk then drag", 100 * 256, 0, true, 64, 100 * 256 + 32, 30},
                      RadialCase{"swim speed clamp", 100 * 256, 250, true, 64, 100 * 256 + 256, 254},
                      RadialCase{"outer clamp", 239 * 256 + 200, 100, true, 32, 240 * 256, 0},
                      RadialCase{"drag to a stop", 150 * 256, 2, true, 32, 150 * 256 + 2, 0},
                      RadialCase{"air: no random, wider clamp", 100 * 256, -600, false, 0, 100 * 256 - 512, -510},
                      RadialCase{"air: drag", 100 * 256, 300, false, 0, 100 * 256 + 300, 298}));

TEST_F(FishTest, TheFirstUpdateMovesAFishPlacedInsideTheOrbitTo64Pixels) {
    // The script covers Init's four draws only; whatever Update draws afterwards comes from the
    // seeded generator.
    kit.SeedRandom(99);
    for (int seed = 0; seed < 40; ++seed) {
        FishObj f;
        f.manager = manager.get();
        kit.randomScript = {seed % 48, 100, 300, 5}; // radius 16..63 px
        f.Init();
        f.Update();
        // One radial draw moves the fish by at most 32/256 px, so it cannot reach 64 px by
        // swimming: the clamp puts it there and zeroes vx.
        EXPECT_EQ(f.x, 64 * 256);
        EXPECT_EQ(f.vx, 0);
    }
}

// ---- Crossing the water line ---------------------------------------------------------------------

struct CrossCase {
    const char* what;
    bool inWater;
    // The pull acts before the move, which explains the odd start values. Leaving with y -7425 and
    // vy -272: -272 + 16 = -256, y becomes -7681, and -7681 >> 8 is -31, past the 30 px limit.
    // With -273 the speed is 257, above 256, and the fish splashes. Falling adds 32 instead of 16.
    int y, vy, vx;
    // In the water 32 adds nothing to vx, and the second value decides the leap: 0 leaps, 1 does
    // not. In the air nothing is drawn, so the list is empty.
    std::vector<int> draws;
    bool soundOn;
    bool inWaterAfter;
    int sound;  // handle played, 0 for none
    int volume; // next-play volume set afterwards, 0 for none
    int effect; // splash kind spawned, -1 for none
    // The drag comes first; then vx doubles on leaving (10 to 8 to 16) or halves on falling in (-7
    // to -5 to -2, as integer division drops the rest).
    int vxAfter;
};

class FishCrossingTest : public FishTest, public ::testing::WithParamInterface<CrossCase> {};

TEST_P(FishCrossingTest, SplashesWithSoundThenVolume) {
    const CrossCase& c = GetParam();
    manager->soundOn = c.soundOn;
    fish->x = 100 * 256;
    fish->heading = 0.0;
    fish->inWater = c.inWater;
    fish->y = c.y;
    fish->vy = c.vy;
    fish->vx = c.vx;
    kit.randomScript.assign(c.draws.begin(), c.draws.end());
    fish->Update();
    // Leftover draws would mean that Update skipped a step the case counts on, so the numbers
    // below would no longer test what the case describes.
    ASSERT_TRUE(kit.randomScript.empty()) << c.what;

    EXPECT_EQ(fish->inWater, c.inWaterAfter) << c.what;
    EXPECT_EQ(fish->vx, c.vxAfter) << c.what;
    std::vector<std::string> soundCalls;
    for (const auto& call : kit.calls) {
        if (call.op == "PlaySound") {
            soundCalls.push_back("play " + std::to_string(call.ints[0]));
        } else if (call.op == "SetNextPlayVolume") {
            soundCalls.push_back("volume " + std::to_string(call.ints[0]) + " " + std::to_string(call.ints[1]));
        }
    }
    const int handle = c.inWater ? MizuHandle : WaterHandle;
    std::vector<std::string> expected;
    if (c.sound != 0) {
        expected.push_back("play " + std::to_string(c.sound));
    }
    // The volume call comes after the play because it applies to the next play of that handle, not
    // to the one just started. It is made even when the sound is off.
    if (c.volume != 0) {
        expected.push_back("volume " + std::to_string(c.volume) + " " + std::to_string(handle));
    }
    EXPECT_EQ(soundCalls, expected) << c.what;

    const Game::EffectObj& slot = fish->effects->effects[0];
    EXPECT_EQ(slot.active, c.effect >= 0) << c.what;
    if (c.effect >= 0) {
        EXPECT_EQ(slot.kind, c.effect) << c.what;
        // At the water point as it was before this update's turn: radius 100 px at heading 0.
        EXPECT_EQ(slot.x, (320 + (fish->x >> 8)) * 256) << c.what;
        // The splash sits on the water line, although the fish itself is about 30 px or more above
        // it at this moment.
        EXPECT_EQ(slot.y, 384 * 256) << c.what;
        EXPECT_EQ(slot.progress, 4) << c.what; // already updated once by the fish
    }
}

// The 30 px limit is the same both ways, so at exactly -7680 inWater keeps its old value: a rising
// fish still counts as in the water, a falling one as in the air. In the capped case 760 + 32 =
// 792 becomes 768, and -8192 + 768 = -7424 brings the fish in.
INSTANTIATE_TEST_SUITE_P(
    Cases, FishCrossingTest,
    ::testing::Values(
        CrossCase{"exactly 30 px above the line is still in the water",
                  true,
                  -7596,
                  -100,
                  0,
                  {32, 1},
                  true,
                  true,
                  0,
                  0,
                  -1,
                  0},
        CrossCase{"31 px above: a slow hop out", true, -7597, -100, 10, {32, 1}, true, false, MizuHandle, 10, -1, 16},
        CrossCase{
            "leaving at speed 256 is still slow", true, -7425, -272, 0, {32, 1}, true, false, MizuHandle, 10, -1, 0},
        CrossCase{"leaving at speed 257 splashes", true, -7424, -273, 0, {32, 1}, true, false, MizuHandle, 100, 1, 0},
        CrossCase{"a leap", true, -7000, -100, 0, {32, 0}, true, false, MizuHandle, 100, 1, 0},
        CrossCase{"silent after the level's end, volume still set",
                  true,
                  -7424,
                  -273,
                  0,
                  {32, 1},
                  false,
                  false,
                  0,
                  100,
                  1,
                  0},
        CrossCase{"exactly 30 px above while falling is still in the air",
                  false,
                  -7812,
                  100,
                  0,
                  {},
                  true,
                  false,
                  0,
                  0,
                  -1,
                  0},
        CrossCase{"a slow fall back in", false, -7556, 100, -7, {}, true, true, WaterHandle, 10, -1, -2},
        CrossCase{
            "falling in at speed 256 is still slow", false, -7680, 224, 0, {}, true, true, WaterHandle, 10, -1, 0},
        CrossCase{"falling in at speed 257 splashes", false, -7681, 225, 0, {}, true, true, WaterHandle, 100, 0, 0},
        CrossCase{"the fall speed is capped at 768", false, -8192, 760, 0, {}, true, true, WaterHandle, 100, 0, 0},
        CrossCase{"silent fall", false, -7681, 225, 0, {}, false, true, 0, 100, 0, 0}));

TEST_F(FishTest, AFastLeapMakesTheNextSplashOfItsKindLoudWhoeverMakesIt) {
    // Two fish leave the water one after the other: the first fast, the second slowly. The
    // volume chosen by each applies to the following play.
    kit.randomScript = {84, 100, 0, 5};
    ASSERT_EQ(manager->AddFish(3), 1);
    FishObj& second = manager->fish[1];
    for (FishObj* f : {fish, &second}) {
        f->x = 100 * 256;
        f->heading = 0.0;
    }
    fish->y = -7424;
    fish->vy = -273;
    second.y = -7597;
    second.vy = -100;
    kit.ClearCalls();
    // Two draws per fish, in slot order: 32 leaves vx alone and 1 refuses the leap, so the fish
    // leave at speeds 257 and 84.
    kit.randomScript = {32, 1, 32, 1};
    manager->Update();
    std::vector<std::string> order;
    for (const auto& call : kit.calls) {
        if (call.op == "PlaySound" || call.op == "SetNextPlayVolume") {
            order.push_back(call.op + " " + std::to_string(call.ints[0]));
        }
    }
    // The slow second fish is heard at the 100 left by the first, and its own 10 waits for whoever
    // plays the handle next.
    EXPECT_EQ(order, (std::vector<std::string>{"PlaySound 901", "SetNextPlayVolume 100", "PlaySound 901",
                                               "SetNextPlayVolume 10"}));
}

TEST_F(FishTest, ASplashIsDroppedWhileTwoStillPlay) {
    for (int i = 0; i < 3; ++i) {
        // Put back into the air on each pass, since a fall at 225 + 32 = 257 ends in the water
        // with a splash. The first two passes fill both slots of the pool, which leaves none free
        // for the third.
        fish->inWater = false;
        fish->y = -7681;
        fish->vy = 225;
        fish->Update();
    }
    EXPECT_EQ(fish->effects->ActiveCount(), 2);
}

// ---- Vertical motion and turning ---------------------------------------------------------------

TEST_F(FishTest, TheWaterPullsTowardTheLineAndRisingFishMayLeap) {
    struct Case {
        int y, vy;
        std::vector<int> draws;
        int vyAfter;
    };
    // The pull of 16 is followed by the clamp to 512 (-510 - 16 = -526 becomes -512) and then by
    // the leap. A leap sets vy to -1280, beyond the swim limit, so it must not be clamped
    // afterwards.
    const Case cases[] = {
        {100 * 256, 0, {32, 1}, -16},      // below the line: pulled up, a leap draw that misses
        {100 * 256, 16, {32}, 0},          // not rising: no leap draw at all
        {100 * 256, -510, {32, 1}, -512},  // swim speed clamp
        {100 * 256, -100, {32, 0}, -1280}, // a leap
        {0, 0, {32}, 16},                  // at the line: pushed down
        {-256, 600, {32}, 512},            // above it (still in the water): pushed down, clamped
    };
    for (const Case& c : cases) {
        fish->inWater = true;
        fish->y = c.y;
        fish->vy = c.vy;
        kit.randomScript.assign(c.draws.begin(), c.draws.end());
        fish->Update();
        EXPECT_TRUE(kit.randomScript.empty()) << c.y << "/" << c.vy;
        EXPECT_EQ(fish->vy, c.vyAfter) << c.y << "/" << c.vy;
        EXPECT_EQ(fish->y, c.y + c.vyAfter) << c.y << "/" << c.vy;
    }
}

struct TurnCase {
    int yp;
    bool inWater;
    // In the water the cases fit a peak at 30 px: 79 - yp fiftieths from there down (77 gives 2)
    // and yp + 19 above it (29 gives 48, 0 gives 19), with a floor of 1. The airborne case turns
    // at a flat quarter.
    double factor; // of turnRate
};

class FishTurnTest : public FishTest, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(FishTurnTest, TurnsFastestJustUnderTheLine) {
    const TurnCase& c = GetParam();
    fish->inWater = c.inWater;
    fish->y = c.yp * 256;
    // A vertical speed that this update's pull or gravity brings to 0: the fish stays at yp.
    fish->vy = c.inWater ? (c.yp > 0 ? 16 : -16) : -32;
    fish->heading = 1.0;
    fish->turnRate = 0.02;
    kit.randomScript = {32};
    fish->Update();
    ASSERT_EQ(fish->y >> 8, c.yp);
    EXPECT_NEAR(fish->heading, 1.0 + 0.02 * c.factor, 1e-12);
    // The key uses the heading after the turn and is truncated: at yp 30, sin(1.0196) x 100 is
    // about 85.2 and gives 85.
    EXPECT_EQ(fish->depthKey, static_cast<int>(std::sin(fish->heading) * (fish->x >> 8)));
}

INSTANTIATE_TEST_SUITE_P(Depths, FishTurnTest,
                         ::testing::Values(TurnCase{30, true, 49.0 / 50}, TurnCase{29, true, 48.0 / 50},
                                           TurnCase{0, true, 19.0 / 50}, TurnCase{77, true, 2.0 / 50},
                                           TurnCase{78, true, 1.0 / 50}, TurnCase{300, true, 1.0 / 50},
                                           TurnCase{-20, true, 1.0 / 50}, TurnCase{-100, false, 0.25}));

TEST_F(FishTest, AHookedFishStaysStillButItsSplashesRunOut) {
    Game::FishingRod rod(200, -176, 4);
    fish->effects->Spawn(10, 10, 0);
    fish->hook = &rod;
    const int x = fish->x, y = fish->y, vy = fish->vy;
    const double heading = fish->heading;
    kit.ClearCalls();
    fish->Update();
    EXPECT_EQ(kit.CountOf("GetRandom"), 0);
    EXPECT_EQ(fish->x, x);
    EXPECT_EQ(fish->y, y);
    EXPECT_EQ(fish->vy, vy);
    EXPECT_EQ(fish->heading, heading);
    // The splash takes its usual step of 4 and age still counts, so the animations of a held fish
    // go on.
    EXPECT_EQ(fish->effects->effects[0].progress, 4);
    EXPECT_EQ(fish->age, 1);
}

// ---- Drawing ------------------------------------------------------------------------------------

struct CutCase {
    int yp;
    // Source rows above the line, out of 32. At scale 2 the visible height is 32 - yp, at most 64,
    // and is halved: yp -10 gives 42 / 2 = 21, -29 gives 61 / 2 = 30. At 31 the one visible pixel
    // halves to 0 rows, yet the call is still made; at 32 nothing is visible and nothing is drawn.
    int sourceHeight; // -1: nothing drawn above the water
};

class FishCutTest : public FishTest, public ::testing::WithParamInterface<CutCase> {};

TEST_P(FishCutTest, DrawsOnlyThePartAboveTheWaterLine) {
    const CutCase& c = GetParam();
    Place(100, c.yp, true);
    // Picks the ring frame checked below: 13 / 4 = 3, and 3 x 2 + 3 = 9, which is 1 modulo 8.
    Framework::Application::Instance().frameCount = 13;
    fish->Draw();
    const auto parts = kit.CallsOf("DrawRectExtendImage");
    if (c.sourceHeight < 0) {
        EXPECT_TRUE(parts.empty());
        EXPECT_TRUE(RotatedImagesDrawn().empty()); // no ripple ring either
        return;
    }
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(ImageName(parts[0].ints[8]), "fish[17]"); // type 2, swimming frame 1
    EXPECT_EQ(parts[0].ints[4], 0);                     // source x
    EXPECT_EQ(parts[0].ints[5], 0);                     // source y
    EXPECT_EQ(parts[0].ints[6], 32);                    // the whole frame width
    EXPECT_EQ(parts[0].ints[7], c.sourceHeight);
    // Scale 2 about the centre (420, 384 + yp): the top edge 32 px above it.
    EXPECT_EQ(parts[0].ints[0], 420 - 32);
    EXPECT_EQ(parts[0].ints[1], 384 + c.yp - 32);
    // The drawn height follows from whole source rows, so at yp -29 it is 60 px although 61 lie
    // above the line; using 61 would stretch the image.
    EXPECT_EQ(parts[0].ints[3] - parts[0].ints[1], 2 * c.sourceHeight);
    // The ripple ring at the water point: frame (3 x type + frameCount / 4) mod 8 = 1.
    const auto images = kit.CallsOf("DrawRotatedImage");
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(ImageName(images[0].ints[2]), "splash01[1]");
    EXPECT_EQ(images[0].ints[0], 420);
    EXPECT_EQ(images[0].ints[1], 384);
    EXPECT_EQ(images[0].reals[0], 2.0);
}

INSTANTIATE_TEST_SUITE_P(Depths, FishCutTest,
                         ::testing::Values(CutCase{0, 16}, CutCase{-10, 21}, CutCase{-29, 30}, CutCase{-32, 32},
                                           CutCase{-40, 32}, CutCase{30, 1}, CutCase{31, 0}, CutCase{32, -1},
                                           CutCase{200, -1}));

TEST_F(FishTest, InTheAirTheWholeFishIsDrawnFlappingFaster) {
    struct Case {
        bool inWater;
        int age;
        const char* frame;
    };
    // Two frames alternate, every 4 ticks of age in the air and every 8 in the water. Age 4 tells
    // them apart: 18 in the air, still 17 in the water.
    const Case cases[] = {{false, 0, "fish[17]"}, {false, 4, "fish[18]"}, {false, 8, "fish[17]"},
                          {true, 4, "fish[17]"},  {true, 8, "fish[18]"},  {true, 16, "fish[17]"}};
    for (const Case& c : cases) {
        Place(100, c.inWater ? 0 : -50, c.inWater);
        fish->age = c.age;
        kit.ClearCalls();
        fish->Draw();
        EXPECT_EQ(fish->frame, std::stoi(std::string(c.frame).substr(5)));
        if (!c.inWater) {
            const auto images = kit.CallsOf("DrawRotatedImage");
            ASSERT_EQ(images.size(), 1u);
            EXPECT_EQ(ImageName(images[0].ints[2]), c.frame);
            EXPECT_EQ(images[0].ints[0], 420);
            EXPECT_EQ(images[0].ints[1], 384 - 50);
            EXPECT_EQ(images[0].reals[0], 2.0);
            EXPECT_EQ(kit.CountOf("DrawRectExtendImage"), 0);
        } else {
            EXPECT_EQ(ImageName(kit.CallsOf("DrawRectExtendImage")[0].ints[8]), c.frame);
        }
    }
}

TEST_F(FishTest, HookedOrLandedFishDrawNothingOfTheirOwn) {
    Game::FishingRod rod(200, -176, 4);
    Place(100, 0, true);
    // With a splash still running, the empty log also shows that Draw leaves splashes out for a
    // held or landed fish.
    fish->effects->Spawn(1, 1, 2);
    fish->hook = &rod;
    kit.ClearCalls();
    fish->Draw();
    fish->DrawShadow();
    EXPECT_TRUE(kit.calls.empty());
    fish->hook = nullptr;
    fish->active = false;
    fish->Draw();
    fish->DrawHooked();
    EXPECT_TRUE(kit.calls.empty());
}

TEST_F(FishTest, OnlyALeapingFishCastsAShadow) {
    // The fish is 60 px above the line but still flagged as in the water: the flag decides about
    // the shadow, not the height.
    Place(100, -60, true);
    fish->DrawShadow();
    EXPECT_TRUE(kit.calls.empty());
    fish->inWater = false;
    fish->DrawShadow();
    ASSERT_EQ(kit.calls.size(), 3u);
    EXPECT_EQ(kit.calls[1].ints, (std::vector<long long>{1, 128}));
    EXPECT_EQ(kit.calls[2].op, "DrawOval");
    // The oval stays down at the water, y 380 beside the water point's 384, although the fish is
    // 60 px up.
    EXPECT_EQ(kit.calls[2].ints, (std::vector<long long>{420, 380, 16, 8, 0, 1}));
}

TEST_F(FishTest, DebugInfoOutlinesTheHookableBox) {
    Framework::Application::Instance().debugInfo = true;
    Place(100, -10, true);
    fish->Draw();
    const auto boxes = kit.CallsOf("DrawBox");
    ASSERT_EQ(boxes.size(), 1u);
    // v = 42 px visible: from 32 px above the centre down to the water line.
    EXPECT_EQ(boxes[0].ints, (std::vector<long long>{388, 342, 452, 384, kit.GetColor(0, 255, 255), 0}));
    // An open circle marks the water point and a filled one the fish's centre, 10 px higher.
    const auto circles = kit.CallsOf("DrawCircle");
    ASSERT_EQ(circles.size(), 2u);
    EXPECT_EQ(circles[0].ints, (std::vector<long long>{420, 384, 3, kit.GetColor(255, 0, 0), 0}));
    EXPECT_EQ(circles[1].ints, (std::vector<long long>{420, 374, 3, kit.GetColor(255, 0, 0), 1}));
}

TEST_F(FishTest, InTheAirTheDebugBoxIsWhiteAndAtMostTheWholeScaledFrame) {
    Framework::Application::Instance().debugInfo = true;
    struct Case {
        int yp;
        int v; // visible height: min(32 - yp, 64)
    };
    for (const Case c : {Case{-20, 52}, Case{-32, 64}, Case{-50, 64}}) {
        Place(100, c.yp, false);
        kit.ClearCalls();
        fish->Draw();
        const auto boxes = kit.CallsOf("DrawBox");
        ASSERT_EQ(boxes.size(), 1u) << c.yp;
        // For yp -50 the box runs from 302 to 302 + 64 = 366 and ends above the water line;
        // without the cap of 64 it would include the empty air below the fish.
        const int top = 384 + c.yp - 32;
        EXPECT_EQ(boxes[0].ints, (std::vector<long long>{388, top, 452, top + c.v, kit.GetColor(255, 255, 255), 0}))
            << c.yp;
    }
}

struct MarkerCase {
    bool target;
    int age;
    bool chainActive;
    int combo;
    // The marker shows while age / 32 is odd: 31 is off, 32 and 63 are on, 64 is off and 96 is on.
    // Its frame is 0 without a chain, otherwise combo + 1 capped at 7, so combo 6 and 7 both give
    // help[7].
    const char* marker; // nullptr: not drawn
};

class FishMarkerTest : public FishTest, public ::testing::WithParamInterface<MarkerCase> {};

TEST_P(FishMarkerTest, BlinksOverTheTargetTypeEvenUnderWater) {
    const MarkerCase& c = GetParam();
    manager->targetType = c.target ? fish->type : fish->type + 1;
    manager->chainActive = c.chainActive;
    manager->combo = c.combo;
    Place(100, 200, true); // deep under water: only the marker can show
    fish->age = c.age;
    fish->Draw();
    const std::vector<std::string> drawn = RotatedImagesDrawn();
    if (c.marker == nullptr) {
        EXPECT_TRUE(drawn.empty());
        return;
    }
    ASSERT_EQ(drawn, (std::vector<std::string>{c.marker}));
    const auto call = kit.CallsOf("DrawRotatedImage")[0];
    EXPECT_EQ(call.ints[0], 420 + 16);
    EXPECT_EQ(call.ints[1], 384 + 200 - 40);
    EXPECT_EQ(call.reals[0], 1.0);
}

INSTANTIATE_TEST_SUITE_P(
    States, FishMarkerTest,
    ::testing::Values(MarkerCase{true, 0, false, 0, nullptr}, MarkerCase{true, 31, false, 0, nullptr},
                      MarkerCase{true, 32, false, 0, "help[0]"}, MarkerCase{true, 63, true, 0, "help[1]"},
                      MarkerCase{true, 64, true, 0, nullptr}, MarkerCase{true, 96, true, 6, "help[7]"},
                      MarkerCase{true, 96, true, 7, "help[7]"}, // the catch scores x8, not x9
                      MarkerCase{false, 32, true, 3, nullptr}));

struct HookedCase {
    int type;
    bool target;
    bool chainActive;
    int combo;
    const char* name;
    // The multiplier is min(combo + 1, 7) + 1 and appears only for the target type during a chain:
    // combo 5 gives x7, while 6 and 7 both give x8. Points are padded to three characters, hence
    // the gap before 50.
    const char* points;
};

class FishHookedTest : public FishTest, public ::testing::WithParamInterface<HookedCase> {};

TEST_P(FishHookedTest, HangsFromTheHookWithItsNameAndPoints) {
    const HookedCase& c = GetParam();
    Game::FishingRod rod(200, -176, 4);
    rod.x = 10 * 256; // the hook's centre at screen (330, 198)
    rod.y = 150 * 256;
    fish->type = c.type;
    fish->hook = &rod;
    fish->age = 40; // struggling frame 4; marker phase on
    manager->targetType = c.target ? c.type : (c.type + 1) % 8;
    manager->chainActive = c.chainActive;
    manager->combo = c.combo;
    kit.ClearCalls();
    fish->DrawHooked();

    const auto images = kit.CallsOf("DrawRotatedImage");
    ASSERT_GE(images.size(), 1u);
    EXPECT_EQ(ImageName(images[0].ints[2]), "fish[" + std::to_string(8 * c.type + 4) + "]");
    EXPECT_EQ(images[0].ints[0], 330);
    EXPECT_EQ(images[0].ints[1], 198 + 32);
    EXPECT_EQ(images[0].reals[0], 2.0);
    // The marker needs the target type but no chain, so it is expected even where the popup shows
    // plain points.
    if (c.target) {
        ASSERT_GE(images.size(), 2u);
        EXPECT_EQ(images[1].ints[0], 330 + 16);
        EXPECT_EQ(images[1].ints[1], 198 - 12);
    }
    EXPECT_EQ(FontTextAt(330, 198 + 64, 5), c.name);
    EXPECT_EQ(FontTextAt(350, 198 + 74, 5), c.points);
}

INSTANTIATE_TEST_SUITE_P(Popups, FishHookedTest,
                         ::testing::Values(HookedCase{7, true, true, 7, "Mirel", "+999 x8"},
                                           HookedCase{7, true, true, 6, "Mirel", "+999 x8"},
                                           HookedCase{7, true, true, 5, "Mirel", "+999 x7"},
                                           HookedCase{7, true, false, 7, "Mirel", "+999"},
                                           HookedCase{0, false, true, 2, "Chibi", "+ 50"},
                                           HookedCase{3, true, true, 0, "Moonhrn", "+300 x2"}));

// The popup of a hooked fish of the chain's type and its marker promise what the catch then
// scores, at every counter value.
TEST_F(FishTest, ThePopupAndTheMarkerShowTheMultiplierTheCatchScores) {
    for (int combo = 0; combo <= Game::FishManager::MaxCombo; ++combo) {
        SCOPED_TRACE("combo " + std::to_string(combo));
        Game::FishManager pond(2);
        kit.randomScript = {84, 100, 0, 5, 84, 100, 0, 5};
        ASSERT_EQ(pond.AddFish(7), 0);
        ASSERT_EQ(pond.AddFish(7), 1);
        pond.chainActive = true;
        pond.targetType = 7;
        pond.combo = combo;
        Game::FishingRod rod(200, -176, 4);
        rod.x = 10 * 256;
        rod.y = 150 * 256;
        FishObj& hooked = pond.fish[0];
        hooked.hook = &rod;
        hooked.age = 40; // marker phase on
        kit.ClearCalls();
        hooked.DrawHooked();

        const std::string popup = FontTextAt(350, 198 + 74, 5);
        // Fatal, because the substr below relies on exactly these six characters standing before
        // the digit.
        ASSERT_EQ(popup.rfind("+999 x", 0), 0u) << popup;
        const int shown = std::stoi(popup.substr(6));
        const auto images = kit.CallsOf("DrawRotatedImage");
        ASSERT_GE(images.size(), 2u);
        // help frame k reads "x(k + 1)".
        EXPECT_EQ(ImageName(images[1].ints[2]), "help[" + std::to_string(shown - 1) + "]");

        // Land comes last, since the popup and the marker must be read before the catch is scored.
        // Combo 0 shows x2 and has to return 1998; combo 6 and 7 both show x8 and have to return
        // 7992.
        EXPECT_EQ(pond.Land(&rod), shown * 999);
    }
}

} // namespace
} // namespace GameTest
