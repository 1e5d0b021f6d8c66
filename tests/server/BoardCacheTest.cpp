// The kept answers of GET /api/scores: served again until a run is settled or they are a second
// old, never one made before a settle once it has been committed, and never more than MaxBoards.
#include "server/BoardCache.h"

#include <gtest/gtest.h>

namespace {

using Server::BoardCache;

class BoardCacheTest : public ::testing::Test {
protected:
    // The answer for `key`, counting the boards made.
    std::string Ask(const std::string& key = "0 2 10 1") {
        return cache.Get(key, [&] { return key + " #" + std::to_string(++made); });
    }

    BoardCache::Clock::time_point now{};
    BoardCache cache{[this] { return now; }};
    int made = 0;
};

TEST_F(BoardCacheTest, KeepsEachBoardUntilARunIsSettledOrItIsTooOld) {
    EXPECT_EQ(Ask(), "0 2 10 1 #1");
    EXPECT_EQ(Ask(), "0 2 10 1 #1");
    EXPECT_EQ(Ask("1 2 10 1"), "1 2 10 1 #2"); // another board
    now += BoardCache::MaxAge - std::chrono::milliseconds(1);
    EXPECT_EQ(Ask(), "0 2 10 1 #1");
    now += std::chrono::milliseconds(1);
    EXPECT_EQ(Ask(), "0 2 10 1 #3");
    EXPECT_EQ(cache.Peek("0 2 10 1"), "0 2 10 1 #3"); // what Get serves, without making it
    EXPECT_EQ(cache.Peek("3 2 10 1"), std::nullopt);
    {
        const BoardCache::Change settling(&cache);
        EXPECT_EQ(cache.Peek("0 2 10 1"), std::nullopt);
        EXPECT_EQ(Ask(), "0 2 10 1 #4"); // nothing kept is served while a run is settled...
        EXPECT_EQ(Ask(), "0 2 10 1 #5"); // ...nor kept
    }
    EXPECT_EQ(Ask(), "0 2 10 1 #6");
    EXPECT_EQ(Ask(), "0 2 10 1 #6");
}

TEST_F(BoardCacheTest, AnAnswerMadeWhileARunWasSettledIsNotKept) {
    const std::string answer = cache.Get("0 2 10 1", [&] {
        const BoardCache::Change settling(&cache); // committed while the query ran
        return std::string("before");
    });
    EXPECT_EQ(answer, "before");
    EXPECT_EQ(Ask(), "0 2 10 1 #1");
}

TEST_F(BoardCacheTest, KeepsAtMostMaxBoards) {
    for (std::size_t i = 0; i < 3 * BoardCache::MaxBoards; ++i) {
        Ask("0 2 10 play" + std::to_string(i));
        EXPECT_LE(cache.Size(), BoardCache::MaxBoards);
    }
    EXPECT_EQ(made, static_cast<int>(3 * BoardCache::MaxBoards));
}

} // namespace
