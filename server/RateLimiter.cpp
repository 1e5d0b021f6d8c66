/*
 * Answers a submission with 0 or a wait by topping up the client's bucket for the time since its
 * last use and then taking a token. No timer refills anything, so tokens and their time must
 * change together under the lock.
 */
#include "server/RateLimiter.h"

#include <algorithm>
#include <cmath>

namespace Server {

double RateLimiter::Refilled(const Bucket& bucket, Clock::time_point now) const {
    const double seconds = std::chrono::duration<double>(now - bucket.updated).count();
    return std::min<double>(perMinute_, bucket.tokens + seconds * perMinute_ / 60.0);
}

void RateLimiter::ForgetFull(Clock::time_point now) {
    for (auto it = buckets_.begin(); it != buckets_.end();) {
        it = Refilled(it->second, now) >= perMinute_ ? buckets_.erase(it) : std::next(it);
    }
}

int RateLimiter::Take(const std::string& client, Clock::time_point now) {
    if (perMinute_ <= 0) {
        return 0;
    }
    std::lock_guard lock(mutex_);
    auto it = buckets_.find(client);
    if (it == buckets_.end()) {
        if (buckets_.size() >= maxClients_) {
            ForgetFull(now);
            if (buckets_.size() >= maxClients_) {
                return 1;
            }
        }
        it = buckets_.emplace(client, Bucket{static_cast<double>(perMinute_), now}).first;
    }
    Bucket& bucket = it->second;
    bucket.tokens = Refilled(bucket, now);
    bucket.updated = now;
    if (bucket.tokens >= 1.0) {
        bucket.tokens -= 1.0;
        return 0;
    }
    // The time until one whole token, rounded up: at 10 a minute with 0.4 tokens left, 0.6 * 60 /
    // 10 = 3.6, so 4 seconds.
    return std::max(1, static_cast<int>(std::ceil((1.0 - bucket.tokens) * 60.0 / perMinute_)));
}

} // namespace Server
