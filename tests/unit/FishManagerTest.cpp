/*
 * Checks how a FishManager fills its slots, orders its fish for drawing and picks the fish under a
 * hook. One fixture holds eight randomly placed fish for the update and draw tests, the other four
 * fish at fixed places for the hit tests. drawOrder links the two groups: Update sorts it by
 * depthKey, Draw walks it from far to near, and HitTest depends on it when several fish overlap.
 * The hit tests do not call Update, so they write drawOrder by hand or keep the constructor's
 * order 0, 1, 2, 3.
 */
#include "game/FishManager.h"
#include "game/FishingRod.h"
#include "game/PlayField.h"

#include "GameFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace GameTest {
namespace {

using Game::FishManager;

TEST_F(GameFixture, AContainerStartsEmptyWithItsFishPointingBack) {
    FishManager manager(6);
    EXPECT_EQ(manager.capacity, 6);
    EXPECT_TRUE(manager.soundOn);
    EXPECT_EQ(manager.combo, 0);
    EXPECT_FALSE(manager.chainActive);
    EXPECT_EQ(manager.remaining, 0);
    for (int i = 0; i < 6; ++i) {
        EXPECT_FALSE(manager.fish[i].active);
        EXPECT_EQ(manager.fish[i].manager, &manager);
        EXPECT_EQ(manager.drawOrder[i], i);
        EXPECT_EQ(manager.catchLog[i].catcher, nullptr);
    }
    for (int count : manager.remainingByType) {
        EXPECT_EQ(count, 0);
    }
}

TEST_F(GameFixture, AddFishFillsFreeSlotsWithTheTypesPoints) {
    FishManager manager(3);
    EXPECT_EQ(manager.AddFish(7), 0);
    EXPECT_EQ(manager.AddFish(7), 1);
    EXPECT_EQ(manager.AddFish(8), -1); // no such type
    EXPECT_EQ(manager.AddFish(-1), -1);
    EXPECT_EQ(manager.AddFish(0), 2);
    EXPECT_EQ(manager.AddFish(0), -1); // full
    EXPECT_EQ(manager.fish[1].type, 7);
    EXPECT_EQ(manager.fish[1].points, 999);
    EXPECT_EQ(manager.fish[2].points, 50);
    EXPECT_TRUE(manager.fish[2].active);
    EXPECT_EQ(manager.remaining, 3);
    EXPECT_EQ(manager.remainingByType[7], 2);
    EXPECT_EQ(manager.remainingByType[0], 1);
}

// ---- Update and draw order -----------------------------------------------------------------------

class SchoolTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        // AddFish draws each fish's start values at random, so the seed has to come first for a
        // repeatable pond.
        kit.SeedRandom(7);
        manager = std::make_unique<FishManager>(8);
        for (int t = 0; t < 4; ++t) {
            manager->AddFish(t);
            manager->AddFish(t);
        }
    }

    std::unique_ptr<FishManager> manager;
};

TEST_F(SchoolTest, UpdateSortsTheDrawOrderByDepthFarFishFirst) {
    for (int update = 0; update < 600; ++update) {
        manager->Update();
        std::vector<int> order(manager->drawOrder.get(), manager->drawOrder.get() + 8);
        // Comparing a sorted copy with 0..7 shows that the order is still a permutation; the depth
        // check below would not notice a fish that is dropped or listed twice.
        std::vector<int> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        ASSERT_EQ(sorted, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7})) << "update " << update;
        for (int k = 1; k < 8; ++k) {
            ASSERT_LE(manager->fish[order[k - 1]].depthKey, manager->fish[order[k]].depthKey) << "update " << update;
        }
        if (update % 100 == 0) {
            kit.ClearCalls();
        }
    }
}

TEST_F(SchoolTest, OnlyActiveFishMove) {
    manager->fish[3].active = false;
    const int x = manager->fish[3].x;
    const int age = manager->fish[3].age;
    manager->Update();
    EXPECT_EQ(manager->fish[3].x, x);
    EXPECT_EQ(manager->fish[3].age, age);
    // A neighbour that did age proves that Update ran; the two checks above would also hold for an
    // Update that does nothing.
    EXPECT_EQ(manager->fish[4].age, 1);
}

TEST_F(SchoolTest, DrawsEveryShadowFirstThenTheFishInDrawOrder) {
    // Bring every fish to the water line so that each one shows; lift two into the air.
    for (int i = 0; i < 8; ++i) {
        Game::FishObj& f = manager->fish[i];
        // Different radii and headings give the fish distinct water points, so the screen x alone
        // tells them apart later.
        f.x = (70 + 20 * i) * 256;
        f.heading = 0.3 * i;
        f.y = 0;
        f.vy = 0;
    }
    manager->fish[2].inWater = false;
    manager->fish[2].y = -80 * 256;
    manager->fish[5].inWater = false;
    manager->fish[5].y = -80 * 256;
    manager->fish[6].active = false;
    manager->Update();
    kit.ClearCalls();
    manager->Draw();

    // Each fish is recognised by its frame row (its type) and its water point.
    std::vector<std::string> sequence;
    for (const auto& call : kit.calls) {
        if (call.op == "DrawOval") {
            sequence.push_back("shadow " + std::to_string(call.ints[0]));
        } else if (call.op == "DrawRectExtendImage" ||
                   (call.op == "DrawRotatedImage" && ImageName(call.ints[2]).rfind("fish[", 0) == 0)) {
            // The cut rectangle of a fish in the water starts at its left edge, 32 px left of the
            // centre, so adding 32 gives the same x as the centred call for an airborne fish.
            // Ripple rings also use DrawRotatedImage and are kept out by the image name.
            sequence.push_back("fish " +
                               std::to_string(call.op == "DrawRectExtendImage" ? call.ints[0] + 32 : call.ints[0]));
        }
    }
    std::vector<std::string> expected;
    // Two full passes: in a single one, the shadow of a nearer fish would be painted over a
    // farther fish.
    for (int pass = 0; pass < 2; ++pass) {
        for (int k = 0; k < 8; ++k) {
            const Game::FishObj& f = manager->fish[manager->drawOrder[k]];
            if (!f.active) {
                continue;
            }
            const int px = Game::ScreenX(f.WaterPointX());
            if (pass == 0 && !f.inWater) {
                expected.push_back("shadow " + std::to_string(px));
            } else if (pass == 1) {
                expected.push_back("fish " + std::to_string(px));
            }
        }
    }
    EXPECT_EQ(sequence, expected);
}

// ---- Hit test -----------------------------------------------------------------------------------

// Fish standing still at known places. With heading 0 a fish of radius r has its water point at
// play-field (r, 336); at depth yp its hookable box spans x r-14 .. r+14 and y from 306 + yp down
// to the water line (336) - at most 60 px.
class HitTestTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        manager = std::make_unique<FishManager>(4);
        for (int t : {1, 2, 3, 4}) {
            manager->AddFish(t);
        }
        Put(0, 100, 0);
        Put(1, 110, -10);
        Put(2, 200, 29);
        Put(3, 240, 30);
    }

    void Put(int index, int radiusPx, int yp) {
        Game::FishObj& f = manager->fish[index];
        f.x = radiusPx * 256;
        f.y = yp * 256;
        f.heading = 0.0;
    }

    int Hit(int x, int y, int w, int h, bool* found = nullptr) const {
        // Starts as an impossible slot number, so a HitTest that misses without making index
        // negative fails the check below.
        int index = 12345;
        const bool hit = manager->HitTest(x, y, w, h, index);
        if (found != nullptr) {
            *found = hit;
        }
        EXPECT_EQ(hit, index >= 0);
        return index;
    }

    std::unique_ptr<FishManager> manager;
};

TEST_F(HitTestTest, FindsTheNearestOverlappingFishWithoutAChain) {
    struct Case {
        const char* what;
        std::vector<int> order;
        int x, y, w, h;
        int index;
    };
    // Edges are half-open: 62 + 24 = 86 only reaches fish 0's left edge and misses, while 63 + 24
    // = 87 overlaps by one pixel. Likewise 283 + 24 = 307 passes its top at 306, and 282 + 24 =
    // 306 stops short.
    const Case cases[] = {
        {"both overlap, fish 1 nearer", {0, 1, 2, 3}, 100, 310, 24, 24, 1},
        {"both overlap, fish 0 nearer", {1, 0, 2, 3}, 100, 310, 24, 24, 0},
        {"only fish 0", {0, 1, 2, 3}, 70, 310, 20, 24, 0},
        {"touching the left edge is no overlap", {0, 1, 2, 3}, 62, 310, 24, 24, -1},
        {"one pixel into it", {0, 1, 2, 3}, 63, 310, 24, 24, 0},
        {"below the water line", {0, 1, 2, 3}, 90, 336, 24, 24, -1},
        {"the row just above the line", {0, 1, 2, 3}, 70, 335, 20, 1, 0},
        {"top of a fish at the surface", {0, 1, 2, 3}, 70, 283, 20, 24, 0},
        {"above a fish at the surface", {0, 1, 2, 3}, 70, 282, 20, 24, -1},
        {"1 px of a fish 29 px down shows", {0, 1, 2, 3}, 190, 330, 24, 24, 2},
        {"a fish 30 px down is under water", {0, 1, 2, 3}, 230, 300, 24, 60, -1},
        {"empty box", {0, 1, 2, 3}, 100, 310, 0, 24, -1},
        {"flat box", {0, 1, 2, 3}, 100, 310, 24, 0, -1},
        {"negative box", {0, 1, 2, 3}, 124, 334, -24, -24, -1},
    };
    for (const Case& c : cases) {
        // Without a chain the last overlapping entry wins: x 100..124 meets fish 0 and 1, so order
        // 0, 1 gives 1 and order 1, 0 gives 0.
        std::copy(c.order.begin(), c.order.end(), manager->drawOrder.get());
        EXPECT_EQ(Hit(c.x, c.y, c.w, c.h), c.index) << c.what;
    }
}

TEST_F(HitTestTest, AFishHighInTheAirIsHookableOnlyOverItsHitHeight) {
    Put(0, 100, -100); // centre 100 px above the line: box 206 .. 266
    // The height stops at 60 px, which leaves a gap between 266 and the water. Fish 1 shares this
    // x range, but its box starts at 296 and none of the four boxes reaches that far.
    EXPECT_EQ(Hit(90, 250, 24, 24), 0);
    EXPECT_EQ(Hit(90, 266, 24, 24), -1);
    EXPECT_EQ(Hit(90, 183, 24, 24), 0);
    EXPECT_EQ(Hit(90, 182, 24, 24), -1);
}

TEST_F(HitTestTest, WithAChainTheFirstFishOfTheTargetTypeWins) {
    struct Case {
        const char* what;
        bool chainActive;
        int targetType;
        std::vector<int> order;
        int index;
    };
    // A chain puts its type before nearness, but only among fish under the box: type 4 is fish 3,
    // far to the right, so the nearest one, fish 1, is taken.
    const Case cases[] = {
        {"chain on fish 0's type", true, 1, {0, 1, 2, 3}, 0},
        {"chain on fish 1's type", true, 2, {0, 1, 2, 3}, 1},
        {"chain on a type not under the hook", true, 4, {0, 1, 2, 3}, 1},
        {"target type without a chain", false, 1, {0, 1, 2, 3}, 1},
    };
    for (const Case& c : cases) {
        manager->chainActive = c.chainActive;
        manager->targetType = c.targetType;
        std::copy(c.order.begin(), c.order.end(), manager->drawOrder.get());
        EXPECT_EQ(Hit(100, 310, 24, 24), c.index) << c.what;
    }
    // With two of the target type under the hook, the first in draw order.
    manager->fish[1].type = 1;
    // drawOrder is still 0, 1, 2, 3 from the last case. Without a chain fish 1 would win here, so
    // the two modes prefer opposite ends of the order.
    manager->chainActive = true;
    manager->targetType = 1;
    EXPECT_EQ(Hit(100, 310, 24, 24), 0);
}

TEST_F(HitTestTest, LandedFishAreNeverHit) {
    manager->fish[1].active = false;
    EXPECT_EQ(Hit(100, 310, 24, 24), 0);
    manager->fish[0].active = false;
    EXPECT_EQ(Hit(100, 310, 24, 24), -1);
}

TEST_F(HitTestTest, FollowsTheFishRoundThePond) {
    // Heading pi/2: the water point sits on the near edge, r / 4 below the pond's centre.
    Game::FishObj& f = manager->fish[0];
    // At this heading the cosine is 0 and the sine 1, so the water point is x = 0, y = 336 + 200 /
    // 4 = 386.
    f.heading = 1.5707963267948966;
    f.x = 200 * 256;
    f.y = 0;
    // Fish 1 still covers x 96..124 near the old place and would be hit by the second box.
    manager->fish[1].active = false;
    EXPECT_EQ(Hit(-12, 386 - 30, 24, 24), 0); // water point (0, 386)
    EXPECT_EQ(Hit(88, 310, 24, 24), -1);
}

} // namespace
} // namespace GameTest
