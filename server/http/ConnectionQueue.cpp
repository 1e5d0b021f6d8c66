#include "server/http/ConnectionQueue.h"

#include <algorithm>

namespace Server {

ConnectionQueue::ConnectionQueue(std::size_t threads, std::size_t maxWaiting, std::atomic<std::uint64_t>* holds)
    : maxWaiting_(std::max<std::size_t>(maxWaiting, 1)), holds_(holds), pool_(std::max<std::size_t>(threads, 1)) {}

void ConnectionQueue::enqueue(std::function<void()> work) {
    {
        std::unique_lock lock(mutex_);
        if (waiting_ >= maxWaiting_ && holds_ != nullptr) {
            *holds_ += 1;
        }
        room_.wait(lock, [this] { return waiting_ < maxWaiting_; });
        ++waiting_;
    }
    pool_.enqueue([this, work = std::move(work)] {
        {
            std::lock_guard lock(mutex_);
            --waiting_;
        }
        room_.notify_one();
        work();
    });
}

void ConnectionQueue::shutdown() {
    pool_.shutdown();
}

std::size_t ConnectionQueue::Waiting() const {
    std::lock_guard lock(mutex_);
    return waiting_;
}

} // namespace Server
