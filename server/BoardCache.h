// The answers of GET /api/scores, kept as sent. A board changes only when a run is settled, yet
// it is asked for on every page load: an answer is made once (a database query and its JSON) and
// served again until this server settles a run (a Change), and for at most MaxAge, since other
// servers sharing a PostgreSQL database, and --hide beside a running one, change boards that
// this server does not see.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace Server {

class BoardCache {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration MaxAge = std::chrono::seconds(1);
    // Boards kept at most (they are asked for by grade, window size, play version and length,
    // which a client chooses): past it the kept answers are dropped.
    static constexpr std::size_t MaxBoards = 256;

    // `now` stands in for the clock in tests.
    explicit BoardCache(std::function<Clock::time_point()> now = Clock::now);

    // The answer for `key`: the kept one when it is fresh, else `make()`'s, which is kept unless
    // a change began while it was made.
    std::string Get(const std::string& key, const std::function<std::string()>& make);
    // The kept answer for `key` when Get would serve it, else nullopt (nothing is made).
    std::optional<std::string> Peek(const std::string& key) const;

    // Held around a write that may change boards (settling a run): while it lasts nothing kept
    // is served or kept, and what was kept before it is dropped. So no answer made before the
    // write is served after it has been committed, not even in the moment before it ends.
    class Change {
    public:
        explicit Change(BoardCache* cache); // nullptr: no cache
        ~Change();
        Change(const Change&) = delete;
        Change& operator=(const Change&) = delete;

    private:
        BoardCache* cache_;
    };

    std::size_t Size() const;

private:
    // Starts (+1) or ends (-1) a change.
    void Step(int change);

    struct Answer {
        std::string body;
        std::uint64_t generation = 0;
        Clock::time_point made;
    };

    std::function<Clock::time_point()> now_;
    mutable std::mutex mutex_;
    std::uint64_t generation_ = 0; // changes begun or ended so far
    int changing_ = 0;             // changes under way
    std::map<std::string, Answer> answers_;
};

} // namespace Server
