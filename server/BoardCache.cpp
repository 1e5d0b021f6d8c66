#include "server/BoardCache.h"

namespace Server {

BoardCache::BoardCache(std::function<Clock::time_point()> now) : now_(std::move(now)) {}

std::optional<std::string> BoardCache::Peek(const std::string& key) const {
    std::lock_guard lock(mutex_);
    const auto it = answers_.find(key);
    if (it != answers_.end() && changing_ == 0 && it->second.generation == generation_ &&
        now_() - it->second.made < MaxAge) {
        return it->second.body;
    }
    return std::nullopt;
}

std::string BoardCache::Get(const std::string& key, const std::function<std::string()>& make) {
    if (auto kept = Peek(key)) {
        return std::move(*kept);
    }
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        generation = generation_;
    }
    const Clock::time_point made = now_();
    std::string body = make();
    std::lock_guard lock(mutex_);
    if (generation == generation_ && changing_ == 0) {
        if (answers_.size() >= MaxBoards && !answers_.contains(key)) {
            answers_.clear();
        }
        answers_[key] = Answer{body, generation, made};
    }
    return body;
}

void BoardCache::Step(int change) {
    std::lock_guard lock(mutex_);
    ++generation_;
    changing_ += change;
    answers_.clear();
}

BoardCache::Change::Change(BoardCache* cache) : cache_(cache) {
    if (cache_ != nullptr) {
        cache_->Step(1);
    }
}

BoardCache::Change::~Change() {
    if (cache_ != nullptr) {
        cache_->Step(-1);
    }
}

std::size_t BoardCache::Size() const {
    std::lock_guard lock(mutex_);
    return answers_.size();
}

} // namespace Server
