// The HTTP threads' bounded queue: once it is full the listener is held in enqueue() until a
// thread takes a connection, and nothing queued is lost.
#include "server/http/ConnectionQueue.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace {

using Server::ConnectionQueue;

// Waits (yielding) until `done` says so; false after a long while (a hung queue fails, not hangs).
template <typename Done> bool Eventually(Done done) {
    for (int i = 0; i < 20000000 && !done(); ++i) {
        std::this_thread::yield();
    }
    return done();
}

TEST(ConnectionQueue, HoldsTheListenerWhileFullAndRunsEverything) {
    std::atomic<std::uint64_t> holds{0};
    std::atomic<int> ran{0};
    ConnectionQueue queue(1, 2, &holds);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> busy{false};
    queue.enqueue([&] {
        busy = true;
        released.wait();
        ++ran;
    });
    ASSERT_TRUE(Eventually([&] { return busy.load(); })); // the one thread is taken
    queue.enqueue([&] { ++ran; });
    queue.enqueue([&] { ++ran; });
    EXPECT_EQ(queue.Waiting(), 2u);
    EXPECT_EQ(holds, 0u);

    std::atomic<bool> accepted{false};
    std::thread listener([&] {
        queue.enqueue([&] { ++ran; });
        accepted = true;
    });
    ASSERT_TRUE(Eventually([&] { return holds.load() == 1; }));
    EXPECT_FALSE(accepted);
    EXPECT_EQ(queue.Waiting(), 2u);

    release.set_value();
    listener.join();
    EXPECT_TRUE(accepted);
    queue.shutdown();
    EXPECT_EQ(ran, 4);
    EXPECT_EQ(queue.Waiting(), 0u);
}

} // namespace
