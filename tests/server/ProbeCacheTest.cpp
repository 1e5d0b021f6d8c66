// The health probe's kept answer: one probe a second however often /healthz is asked, its
// answer (a failure too) served in between.
#include "server/storage/Storage.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using Server::ProbeCache;
using namespace std::chrono_literals;

TEST(ProbeCache, ProbesAtMostOnceAnIntervalAndKeepsTheAnswerBetween) {
    std::chrono::steady_clock::time_point now{};
    ProbeCache cache(1s, [&] { return now; });
    int probes = 0;
    bool healthy = true;
    bool throws = false;
    const auto ask = [&] {
        return cache.Get([&] {
            ++probes;
            if (throws) {
                throw std::runtime_error("the database went away");
            }
            return healthy;
        });
    };

    EXPECT_TRUE(ask());
    healthy = false;
    now += 999ms;
    EXPECT_TRUE(ask()) << "the kept answer";
    EXPECT_EQ(probes, 1);
    now += 1ms;
    EXPECT_FALSE(ask());
    healthy = true;
    EXPECT_FALSE(ask()) << "a failure is kept too";
    EXPECT_EQ(probes, 2);
    now += 1s;
    throws = true;
    EXPECT_FALSE(ask()) << "a probe that throws is a failure";
    now += 1s;
    throws = false;
    EXPECT_TRUE(ask());
    EXPECT_EQ(probes, 4);
}

} // namespace
