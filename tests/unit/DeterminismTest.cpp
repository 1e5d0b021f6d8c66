#include "game/FishManager.h"
#include "game/FishingRod.h"

#include "GameFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>

namespace GameTest {
namespace {

// FNV-1a over the bytes of every value fed to it.
class Hash {
public:
    template <typename T> void Add(const T& value) {
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        for (unsigned char b : bytes) {
            state_ = (state_ ^ b) * 1099511628211ULL;
        }
    }
    std::uint64_t Value() const { return state_; }

private:
    std::uint64_t state_ = 14695981039346656037ULL;
};

// A level of 16 fish and the angler's rod run in the order of the play scene's update: the fish
// move, the line is reeled, the world steps, the hook box is tested, and every 30 updates the hook
// is kicked. Returns a hash of every position after every update.
std::uint64_t RunSession(ScriptedKit& kit, std::uint64_t seed, int updates) {
    kit.SeedRandom(seed);
    Game::FishManager manager(16);
    for (int t = 0; t < Game::FishTypeCount; ++t) {
        manager.AddFish(t);
        manager.AddFish(t);
    }
    manager.targetType = manager.PickTarget();
    Game::FishingRod rod(200, -176, 4);
    int length = 200 * 256;
    int step = -3 * 256 / 2;
    Hash hash;
    for (int i = 1; i <= updates; ++i) {
        manager.Update();
        length += step;
        rod.SetLineLength(length);
        if (length == Game::FishingRod::ShortestLine || length == Game::FishingRod::LongestLine) {
            step = -step;
        }
        rod.Update();
        int index = -1;
        const int hx = rod.x >> 8;
        const int hy = rod.y >> 8;
        hash.Add(manager.HitTest(hx - 12, hy - 12, 24, 24, index));
        hash.Add(index);
        if (i % 30 == 0) {
            rod.Kick(i % 60 == 0 ? 10 : 2);
        }
        for (int k = 0; k < manager.capacity; ++k) {
            const Game::FishObj& f = manager.fish[k];
            hash.Add(f.x);
            hash.Add(f.y);
            hash.Add(f.vx);
            hash.Add(f.vy);
            hash.Add(f.heading);
            hash.Add(f.inWater);
            hash.Add(manager.drawOrder[k]);
        }
        hash.Add(rod.x);
        hash.Add(rod.y);
        hash.Add(rod.hookBody->GetPosition().x);
        hash.Add(rod.hookBody->GetPosition().y);
        hash.Add(rod.hookBody->GetAngle());
        if (i % 500 == 0) {
            kit.ClearCalls();
        }
    }
    kit.ClearCalls();
    return hash.Value();
}

// The hash of a 10,000-update session with seed 20240611. It pins the behaviour of the fish and
// the rod down to the last bit: any change to their arithmetic, their order of random draws or
// the physics set-up changes it. When a change is deliberate, run this test, check that the
// behaviour is still right, and copy the new value from the failure message into this constant.
constexpr std::uint64_t ExpectedSessionHash = 0x32a7211eeae0ebd6ULL;

TEST_F(GameFixture, TheSameSeedReplaysTheSameSession) {
    const std::uint64_t first = RunSession(kit, 20240611, 10000);
    const std::uint64_t second = RunSession(kit, 20240611, 10000);
    EXPECT_EQ(first, second);
    EXPECT_NE(RunSession(kit, 20240612, 10000), first);
    EXPECT_EQ(first, ExpectedSessionHash) << std::hex << "session hash 0x" << first;
}

} // namespace
} // namespace GameTest
