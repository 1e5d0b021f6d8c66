// A bounded map that forgets the least recently used entry when a new one would exceed its
// capacity. Values are owned by the cache and destroyed when evicted or cleared, so a value
// type with a releasing destructor (a texture holder) frees its resource at eviction.
#pragma once

#include <cstddef>
#include <list>
#include <unordered_map>
#include <utility>

namespace Platform {

template <class Key, class Value> class LruCache {
public:
    // capacity 0 is treated as 1: the entry just inserted always survives its own insertion.
    explicit LruCache(std::size_t capacity) : capacity_(capacity == 0 ? 1 : capacity) {}

    // The value for `key`, which becomes the most recently used; nullptr when absent.
    // The pointer stays valid until that entry is evicted or the cache is cleared.
    Value* Find(const Key& key) {
        auto found = index_.find(key);
        if (found == index_.end()) {
            return nullptr;
        }
        items_.splice(items_.begin(), items_, found->second);
        return &found->second->second;
    }

    // Stores `value` under `key` as the most recently used entry (replacing an existing one),
    // evicting the least recently used entries beyond the capacity.
    Value& Insert(const Key& key, Value value) {
        auto found = index_.find(key);
        if (found != index_.end()) {
            items_.erase(found->second);
            index_.erase(found);
        }
        items_.emplace_front(key, std::move(value));
        index_[key] = items_.begin();
        while (items_.size() > capacity_) {
            index_.erase(items_.back().first);
            items_.pop_back();
        }
        return items_.front().second;
    }

    void Clear() {
        index_.clear();
        items_.clear();
    }

    std::size_t Size() const { return items_.size(); }
    std::size_t Capacity() const { return capacity_; }

private:
    using Items = std::list<std::pair<Key, Value>>; // front = most recently used
    std::size_t capacity_;
    Items items_;
    std::unordered_map<Key, typename Items::iterator> index_;
};

} // namespace Platform
