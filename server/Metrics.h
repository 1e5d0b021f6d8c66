// The server's counters, as Prometheus text at /metrics.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace Server {

class Metrics {
public:
    std::atomic<std::uint64_t> requests{0};
    std::atomic<std::uint64_t> submissions{0}; // new runs stored
    std::atomic<std::uint64_t> duplicates{0};  // posts of a run already stored
    std::atomic<std::uint64_t> refused{0};     // submissions answered 4xx/5xx
    std::atomic<std::uint64_t> verified{0};
    std::atomic<std::uint64_t> rejected{0};
    std::atomic<std::uint64_t> connectionsRefused{0}; // past the limits of open connections
    std::atomic<std::int64_t> openConnections{0};

    // One re-play's wall time.
    void ObserveVerification(double seconds);
    // The exposition text; `queueLength` is read from the store by the caller.
    std::string Text(std::int64_t queueLength) const;

private:
    static constexpr std::array<double, 8> Buckets = {0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10};
    mutable std::mutex mutex_;
    std::array<std::uint64_t, Buckets.size()> bucketCounts_{};
    std::uint64_t count_ = 0;
    double sum_ = 0;
};

} // namespace Server
