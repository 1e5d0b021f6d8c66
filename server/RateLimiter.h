// Submissions per client address: a token bucket per address that holds a minute's allowance
// and refills it evenly over the minute.
#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace Server {

class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;

    // `perMinute` 0: no limit. At most `maxClients` addresses are remembered; past that, the
    // buckets that have refilled are forgotten first (a full bucket is the same as none), and
    // when every bucket is in use the newcomer is refused for a second.
    explicit RateLimiter(int perMinute, std::size_t maxClients = 100000)
        : perMinute_(perMinute), maxClients_(maxClients) {}

    // 0 when `client` may submit now (and takes one token), else the whole seconds to wait.
    int Take(const std::string& client, Clock::time_point now = Clock::now());

private:
    struct Bucket {
        double tokens;
        Clock::time_point updated;
    };
    double Refilled(const Bucket& bucket, Clock::time_point now) const;
    void ForgetFull(Clock::time_point now);

    int perMinute_;
    std::size_t maxClients_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
};

} // namespace Server
