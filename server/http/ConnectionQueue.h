// The HTTP threads' queue of accepted connections, with a bound. cpp-httplib's own ThreadPool
// queues every accepted connection until a thread takes it, without limit: a flood of
// connections would hold ever more descriptors and memory. Here, once `maxWaiting` connections
// wait, the listener is held in enqueue() (it accepts nothing more) until a thread takes one;
// meanwhile new clients wait in the kernel's listen backlog, and past it their connection
// attempts are dropped and retried by their own TCP.
#pragma once

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>

namespace Server {

class ConnectionQueue : public httplib::TaskQueue {
public:
    // `threads` handle connections (each a kept-alive connection at a time); `maxWaiting` >= 1.
    // `holds`, when given, counts the times the listener was held.
    ConnectionQueue(std::size_t threads, std::size_t maxWaiting, std::atomic<std::uint64_t>* holds = nullptr);

    // Called by the listener with each accepted connection's work; returns once it is queued,
    // which may wait for room.
    void enqueue(std::function<void()> work) override;
    // Runs what is queued, then joins the threads.
    void shutdown() override;

    // Connections queued and not yet taken by a thread.
    std::size_t Waiting() const;

private:
    const std::size_t maxWaiting_;
    std::atomic<std::uint64_t>* holds_;
    mutable std::mutex mutex_;
    std::condition_variable room_;
    std::size_t waiting_ = 0;
    httplib::ThreadPool pool_; // last: its threads use the members above until shutdown()
};

} // namespace Server
