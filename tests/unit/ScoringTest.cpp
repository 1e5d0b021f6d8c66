#include "game/FishManager.h"
#include "game/FishingRod.h"

#include "GameFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace GameTest {
namespace {

using Game::FishManager;

// A level's container filled as the scene fills it: two fish of every present type in ascending
// type order, the target chosen by PickTarget. Fish are hooked and landed by hand.
class ScoringTest : public GameFixture {
protected:
    void Fill(std::vector<int> types) {
        manager = std::make_unique<FishManager>(static_cast<int>(types.size()) * 2);
        for (int t : types) {
            manager->AddFish(t);
            manager->AddFish(t);
        }
        manager->targetType = manager->PickTarget();
    }

    // Hooks the first active fish of `type` on the rod and lands it; the points of the catch.
    int Catch(int type) {
        for (int i = 0; i < manager->capacity; ++i) {
            Game::FishObj& f = manager->fish[i];
            if (f.active && f.type == type && f.hook == nullptr) {
                f.hook = rod.get();
                f.inWater = false;
                return manager->Land(rod.get());
            }
        }
        ADD_FAILURE() << "no fish of type " << type << " left";
        return 0;
    }

    void SetUp() override {
        GameFixture::SetUp();
        rod = std::make_unique<Game::FishingRod>(200, -176, 4);
    }

    std::unique_ptr<Game::FishingRod> rod;
    std::unique_ptr<FishManager> manager;
};

struct ChainCase {
    const char* what;
    std::vector<int> types;       // present types
    std::vector<int> catches;     // types in landing order
    std::vector<int> multipliers; // expected (combo + 1) of each catch
    int finalCombo;
};

class ChainTest : public ScoringTest, public ::testing::WithParamInterface<ChainCase> {};

TEST_P(ChainTest, MultipliesCatchesOfTheTargetTypeInARow) {
    const ChainCase& c = GetParam();
    Fill(c.types);
    ASSERT_EQ(c.catches.size(), c.multipliers.size());
    for (std::size_t k = 0; k < c.catches.size(); ++k) {
        const int type = c.catches[k];
        EXPECT_EQ(Catch(type), c.multipliers[k] * Game::FishTypeTable[type].points) << c.what << ", catch " << k;
        EXPECT_LE(manager->combo, 7);
        // The log keeps every catch in landing order with the counter it was scored with.
        EXPECT_EQ(manager->catchLog[k].catcher, rod.get());
        EXPECT_EQ(manager->catchLog[k].type, type);
        EXPECT_EQ(manager->catchLog[k].combo, c.multipliers[k] - 1);
    }
    EXPECT_EQ(manager->combo, c.finalCombo) << c.what;

    // One trace line per landing: the type, the counter applied and the points added.
    const std::vector<std::string> lines = TraceOf("catch");
    ASSERT_EQ(lines.size(), c.catches.size());
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const int type = c.catches[k];
        const std::string body = "\"event\":\"catch\",\"type\":" + std::to_string(type) +
                                 ",\"combo\":" + std::to_string(c.multipliers[k] - 1) +
                                 ",\"points\":" + std::to_string(c.multipliers[k] * Game::FishTypeTable[type].points) +
                                 "}";
        EXPECT_NE(lines[k].find(body), std::string::npos) << lines[k];
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ChainTest,
    ::testing::Values(
        ChainCase{"four types taken in pairs", {0, 1, 2, 3}, {0, 0, 1, 1, 2, 2, 3, 3}, {1, 2, 1, 3, 1, 4, 1, 5}, 0},
        ChainCase{"the counter stops at 7",
                  {0, 1, 2, 3, 4, 5, 6, 7},
                  {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7},
                  {1, 2, 1, 3, 1, 4, 1, 5, 1, 6, 1, 7, 1, 8, 1, 8},
                  0},
        ChainCase{"another type breaks the chain and starts its own", {0, 1}, {0, 1, 1, 0}, {1, 1, 2, 1}, 0},
        ChainCase{"the first catch is plain and starts a chain", {3, 5}, {5, 5, 3, 3}, {1, 2, 1, 3}, 0},
        // 1 is taken out while 0 has one fish left: the target moves on to 2, which still has a
        // pair, and the counter is kept; once 2 is gone only 0 is left, with one fish: reset.
        ChainCase{
            "reset when the new target has one fish left", {0, 1, 2}, {0, 1, 1, 2, 2, 0}, {1, 1, 2, 1, 3, 1}, 0}));

TEST_F(ScoringTest, TheTargetMovesToTheCheapestPairAndTheCounterIsResetOnlyForALoneFish) {
    Fill({0, 1, 2});
    Catch(0);
    EXPECT_TRUE(manager->chainActive);
    EXPECT_EQ(manager->targetType, 0);
    Catch(1); // breaks the chain on 0, starts one on 1
    EXPECT_EQ(manager->combo, 0);
    EXPECT_EQ(manager->targetType, 1);
    Catch(1); // x2, the last of type 1
    EXPECT_FALSE(manager->chainActive);
    EXPECT_EQ(manager->targetType, 2); // 0 is cheaper but has one fish left
    EXPECT_EQ(manager->combo, 1);      // kept: 2 has a pair
    Catch(2);
    Catch(2); // x3, the last of type 2
    EXPECT_EQ(manager->targetType, 0);
    EXPECT_EQ(manager->combo, 0); // reset: 0 has one fish left
    Catch(0);
    EXPECT_EQ(manager->remaining, 0);
    EXPECT_EQ(manager->targetType, 0); // nothing left
    EXPECT_FALSE(manager->chainActive);
}

TEST_F(ScoringTest, LandingTakesTheFishOutOfThePond) {
    Fill({4});
    Game::FishObj& f = manager->fish[1];
    f.hook = rod.get();
    EXPECT_EQ(manager->Land(rod.get()), 400);
    EXPECT_FALSE(f.active);
    EXPECT_EQ(f.hook, nullptr);
    EXPECT_EQ(manager->remaining, 1);
    EXPECT_EQ(manager->remainingByType[4], 1);
    EXPECT_TRUE(manager->fish[0].active);
}

TEST_F(ScoringTest, LandingWithoutAFishOnTheRodScoresNothingAndChangesNothing) {
    Fill({1, 2});
    Catch(1);
    const int combo = manager->combo;
    const int target = manager->targetType;
    trace.clear();

    Game::FishingRod other(100, 0, 0);
    manager->fish[2].hook = &other; // on another rod
    EXPECT_EQ(manager->Land(nullptr), 0);
    EXPECT_EQ(manager->Land(rod.get()), 0);
    manager->fish[0].hook = rod.get(); // landed already: no longer active
    EXPECT_EQ(manager->Land(rod.get()), 0);

    EXPECT_EQ(manager->remaining, 3);
    EXPECT_EQ(manager->combo, combo);
    EXPECT_EQ(manager->targetType, target);
    EXPECT_EQ(manager->catchLog[1].catcher, nullptr);
    EXPECT_TRUE(TraceOf("catch").empty());
}

// ---- PickTarget ---------------------------------------------------------------------------------

struct TargetCase {
    const char* what;
    std::vector<int> types;  // present types, two fish each
    std::vector<int> landed; // fish indices taken out before picking
    int target;
};

class PickTargetTest : public ScoringTest, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(PickTargetTest, PrefersTheCheapestTypeWithTwoFishLeft) {
    const TargetCase& c = GetParam();
    Fill(c.types);
    for (int index : c.landed) {
        Game::FishObj& f = manager->fish[index];
        f.active = false;
        --manager->remaining;
        --manager->remainingByType[f.type];
    }
    EXPECT_EQ(manager->PickTarget(), c.target) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, PickTargetTest,
                         ::testing::Values(TargetCase{"all pairs", {2, 5, 7}, {}, 2},
                                           TargetCase{"cheapest has one left", {2, 5, 7}, {0}, 5},
                                           TargetCase{"cheapest is gone", {2, 5, 7}, {0, 1}, 5},
                                           TargetCase{"no pair left: the cheapest of all", {2, 5, 7}, {1, 2, 4}, 2},
                                           TargetCase{"one fish left", {2, 5, 7}, {0, 1, 2, 3, 5}, 7},
                                           TargetCase{"nothing left", {2, 5}, {0, 1, 2, 3}, 0},
                                           TargetCase{"empty container", {}, {}, 0}));

TEST_F(ScoringTest, PickTargetBreaksTiesByArrayOrder) {
    Fill({3, 5});
    manager->fish[2].points = 300; // a type-5 fish worth as little as type 3
    manager->fish[3].points = 300;
    EXPECT_EQ(manager->PickTarget(), 3);
    manager->fish[0].active = false;
    manager->fish[1].active = false;
    manager->remainingByType[3] = 0;
    EXPECT_EQ(manager->PickTarget(), 5);
}

// ---- Time bonus ---------------------------------------------------------------------------------

TEST(TimeBonus, IsATenthOfAPercentPerWholeSecondLeft) {
    struct Case {
        int levelScore;
        int timeLeft; // frames
        int bonus;
    };
    constexpr Case cases[] = {
        {1800, 100 * 60, 180}, // 100 s left: 10 %
        {1800, 0, 0},          //
        {1800, 59, 0},         // less than a whole second
        {1800, 60, 1},         // 1.8 truncated
        {1800, 10800, 324},    // the whole three minutes: 18 %
        {0, 10800, 0},         // a time-up level scores nothing
        {7992, 10799, 1430},   // 179 s: 1430.568 truncated
        {123456, 6000, 12345}, // 12345.6 truncated
        {1800, -60, 0},        // no negative bonus
        {63936, 10800, 11508}, // a full level of best catches
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FishManager::ComputeTimeBonus(c.levelScore, c.timeLeft), c.bonus)
            << c.levelScore << " points, " << c.timeLeft << " frames";
    }
}

} // namespace
} // namespace GameTest
