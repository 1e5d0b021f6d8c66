/*
 * Runs effects through a pool and checks how long each kind lives, what it draws on the way, and
 * how slots are reused. Expected values follow from one progress number p, which rises by a fixed
 * step per update and ends the effect at 256. Drawing tests read back the calls recorded in the
 * fixture's kit, so they clear that record before the frames they judge. Pool tests look straight
 * at the slots' fields instead.
 */
#include "game/EffectObj.h"
#include "game/EffectPool.h"

#include "GameFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace GameTest {
namespace {

using Game::EffectPool;

// ---- Lives --------------------------------------------------------------------------------------

struct LifeCase {
    // Covers values outside the kinds that draw too: 7, -1 and 100 are accepted by Spawn and end
    // on their first update.
    int kind;
    int updates; // updates until the slot is free again
};

class EffectLifeTest : public GameFixture, public ::testing::WithParamInterface<LifeCase> {};

TEST_P(EffectLifeTest, RunsForItsKindsLifeThenFreesTheSlot) {
    const LifeCase& c = GetParam();
    EffectPool pool(1);
    ASSERT_EQ(pool.Spawn(10, 20, c.kind), 0);
    int updates = 0;
    // The limit of 1000 turns an effect that never ends into a failed comparison below instead of
    // a hanging test.
    while (pool.effects[0].active && updates < 1000) {
        pool.UpdateAll();
        ++updates;
    }
    EXPECT_EQ(updates, c.updates);
    EXPECT_EQ(pool.Spawn(10, 20, c.kind), 0); // the slot is free again
}

// Lives follow from the step of p: 256 / 4 = 64 updates for kinds 0 to 5, and 256 / 8 = 32 for
// kind 6.
INSTANTIATE_TEST_SUITE_P(Kinds, EffectLifeTest,
                         ::testing::Values(LifeCase{0, 64}, LifeCase{1, 64}, LifeCase{2, 64}, LifeCase{3, 64},
                                           LifeCase{4, 64}, LifeCase{5, 64}, LifeCase{6, 32}, LifeCase{7, 1},
                                           LifeCase{-1, 1}, LifeCase{100, 1}));

// ---- What each kind draws over its life ----------------------------------------------------------

// Runs a fresh effect as its owner does - update, then draw - until it ends.
class EffectDrawTest : public GameFixture {
protected:
    void RunToEnd(int x, int y, int kind) {
        EffectPool pool(1);
        ASSERT_EQ(pool.Spawn(x, y, kind), 0);
        // Cleared so that front() and the indexes used by the tests count from this effect's first
        // draw, not from an earlier run in the same test.
        kit.ClearCalls();
        for (int i = 0; i < 1000 && pool.effects[0].active; ++i) {
            // Update comes first, so p = 0 is never drawn, and the update that ends the effect
            // leaves nothing for DrawAll: 64 updates give 63 drawn frames.
            pool.UpdateAll();
            pool.DrawAll();
        }
    }
};

TEST_F(EffectDrawTest, RingsGrowToRadius126WhileFadingOut) {
    struct Ring {
        int kind;
        int r, g, b;
    };
    for (const Ring ring : {Ring{2, 255, 255, 0}, Ring{3, 255, 255, 255}, Ring{4, 255, 0, 0}}) {
        RunToEnd(300, 200, ring.kind);
        const auto circles = kit.CallsOf("DrawCircle");
        ASSERT_EQ(circles.size(), 63u) << "kind " << ring.kind; // p = 4 .. 252
        // The radius is p / 2: 4 / 2 = 2 on the first drawn frame and 252 / 2 = 126 on the last.
        EXPECT_EQ(circles.front().ints, (std::vector<long long>{300, 200, 2, kit.GetColor(ring.r, ring.g, ring.b), 1}));
        EXPECT_EQ(circles.back().ints[2], 126);
        // Additive blending at (256 - p) / 2: 126 on the first drawn frame, 2 on the last.
        std::vector<long long> addParameters;
        for (const auto& call : kit.CallsOf("SetDrawBlendMode")) {
            // Each draw also sets mode 0 first, so those calls are skipped to leave one additive
            // call per circle.
            if (call.ints[0] == 2) {
                addParameters.push_back(call.ints[1]);
            }
        }
        ASSERT_EQ(addParameters.size(), 63u);
        EXPECT_EQ(addParameters.front(), 126);
        EXPECT_EQ(addParameters.back(), 2);
    }
}

TEST_F(EffectDrawTest, TheStarIsDrawn31TimesGrowingAndTurning) {
    RunToEnd(-40, 100, Game::EffectStar);
    const auto stars = kit.CallsOf("DrawRotatedImage");
    ASSERT_EQ(stars.size(), 31u); // p = 8 .. 248
    for (std::size_t i = 0; i < stars.size(); ++i) {
        // The star moves p by 8 per update, so entry 0 has p = 8 and entry 30 has p = 248; the
        // 32nd update reaches 256 and ends it.
        const int p = 8 * static_cast<int>(i + 1);
        EXPECT_EQ(ImageName(stars[i].ints[2]), "star[0]");
        EXPECT_EQ(stars[i].ints[0], -40);
        EXPECT_EQ(stars[i].ints[1], 100);
        EXPECT_EQ(stars[i].ints[3], 0); // transparency off
        // Size runs from 0.58 to 2.98 and the angle from 0.08 to 2.48 as p goes from 8 to 248.
        EXPECT_DOUBLE_EQ(stars[i].reals[0], p * 0.01 + 0.5);
        EXPECT_DOUBLE_EQ(stars[i].reals[1], p * 0.01);
    }
    // 2 (256 - p) is passed on as it is; the kit clamps it to 255.
    const auto blends = kit.CallsOf("SetDrawBlendMode");
    // Entry 0 is the reset to mode 0, so entry 1 is the first additive call: 2 * (256 - 8) = 496.
    // The last is 2 * (256 - 248) = 16.
    EXPECT_EQ(blends[1].ints, (std::vector<long long>{2, 496}));
    EXPECT_EQ(blends.back().ints, (std::vector<long long>{2, 16}));
}

TEST_F(EffectDrawTest, SplashesPlayTheirEightFramesBelowTheWaterPoint) {
    struct Splash {
        int kind;
        const char* sheet;
    };
    for (const Splash splash : {Splash{0, "splash03"}, Splash{1, "splash02"}}) {
        RunToEnd(500, 300, splash.kind);
        const auto draws = kit.CallsOf("DrawRotatedImage");
        ASSERT_EQ(draws.size(), 63u);
        std::vector<int> perFrame(8, 0);
        for (const auto& call : draws) {
            const std::string name = ImageName(call.ints[2]);
            ASSERT_EQ(name.substr(0, 8), splash.sheet);
            // In a name such as splash03[5] the sheet takes characters 0 to 7 and the bracket 8,
            // so the frame digit is at 9.
            ++perFrame[name[9] - '0'];
            EXPECT_EQ(call.ints[0], 500);
            EXPECT_EQ(call.ints[1], 304);
            EXPECT_EQ(call.ints[3], 1);
            EXPECT_EQ(call.reals[0], 2.0);
        }
        // p / 32: the first frame shows from p = 4, so it is drawn once less than the others.
        EXPECT_EQ(perFrame, (std::vector<int>{7, 8, 8, 8, 8, 8, 8, 8}));
    }
}

TEST_F(EffectDrawTest, EveryDrawStartsFromFullBrightnessAndNoBlend) {
    for (int kind : {0, 2, 6}) {
        EffectPool pool(1);
        pool.Spawn(0, 0, kind);
        pool.UpdateAll();
        kit.ClearCalls();
        pool.DrawAll();
        ASSERT_GE(kit.calls.size(), 2u);
        EXPECT_EQ(kit.calls[0].op, "SetDrawBright");
        EXPECT_EQ(kit.calls[0].ints, (std::vector<long long>{255, 255, 255}));
        EXPECT_EQ(kit.calls[1].op, "SetDrawBlendMode");
        EXPECT_EQ(kit.calls[1].ints, (std::vector<long long>{0, 0}));
    }
}

TEST_F(EffectDrawTest, KindFiveAndInactiveEffectsDrawNothingVisible) {
    EffectPool pool(2);
    pool.Spawn(0, 0, 5);
    pool.UpdateAll();
    kit.ClearCalls();
    pool.DrawAll();
    EXPECT_EQ(kit.CountOf("DrawRotatedImage") + kit.CountOf("DrawCircle"), 0);
    pool.effects[1].Draw(); // never spawned
    // The single call came from the active kind 5 effect in DrawAll; the unused slot adds none,
    // neither there nor when drawn directly.
    EXPECT_EQ(kit.CountOf("SetDrawBright"), 1);
}

// ---- The pool -----------------------------------------------------------------------------------

TEST_F(GameFixture, APoolFillsItsFirstFreeSlotAndDropsEffectsWhenFull) {
    EffectPool pool(2); // a fish's splashes
    EXPECT_EQ(pool.Spawn(10, 20, 1), 0);
    EXPECT_EQ(pool.Spawn(30, 40, 0), 0);
    EXPECT_EQ(pool.Spawn(50, 60, 1), -1); // a third splash while two still play is dropped
    EXPECT_EQ(pool.ActiveCount(), 2);
    // Positions are held in 1/256 of a pixel, so 10 becomes 2560.
    EXPECT_EQ(pool.effects[0].x, 10 * 256);
    EXPECT_EQ(pool.effects[1].y, 40 * 256);
    EXPECT_EQ(pool.effects[1].kind, 0);

    // Once the first slot is free again it is reused, starting from scratch.
    for (int i = 0; i < 64; ++i) {
        // Updates slot 0 alone, so slot 1 is still playing when the next Spawn has to choose.
        pool.effects[0].Update();
    }
    ASSERT_FALSE(pool.effects[0].active);
    EXPECT_EQ(pool.Spawn(-7, -9, 4), 0);
    EXPECT_TRUE(pool.effects[0].active);
    EXPECT_EQ(pool.effects[0].progress, 0);
    EXPECT_EQ(pool.effects[0].kind, 4);
    EXPECT_EQ(pool.effects[0].x, -7 * 256);
    EXPECT_EQ(pool.effects[0].y, -9 * 256);
}

TEST_F(GameFixture, AnEmptyPoolShowsNothing) {
    EffectPool pool(0);
    EXPECT_EQ(pool.Spawn(0, 0, 2), -1);
    EffectPool negative(-3);
    // A negative size is taken as zero slots, so Spawn finds no place and returns -1.
    EXPECT_EQ(negative.count, 0);
    EXPECT_EQ(negative.Spawn(0, 0, 2), -1);
}

} // namespace
} // namespace GameTest
