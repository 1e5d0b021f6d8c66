// What the server does with what clients send and ask, apart from HTTP: the rules for names,
// duplicates, rates and what counts as a run, and the answers about runs and boards. The HTTP
// layer (server/http/) parses requests into these calls and sends their replies as they are.
#pragma once

#include "server/BoardCache.h"
#include "server/Metrics.h"
#include "server/RateLimiter.h"
#include "server/storage/Storage.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace Server {

// The largest replay body accepted: a 60,000-frame run changes its buttons far fewer times.
constexpr std::size_t MaxBodyBytes = 1 << 20;

// The seconds a client is asked to wait when the store failed a step.
constexpr int StoreRetrySeconds = 5;

// One answer: its status, body and type, and the Retry-After it asks for (0: none).
struct Reply {
    Reply() = default;
    Reply(int status, std::string body, std::string contentType = "application/json")
        : status(status), body(std::move(body)), contentType(std::move(contentType)) {}

    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    int retryAfter = 0;
    std::vector<std::pair<std::string, std::string>> headers; // more header fields
};

// A request's query parameters, decoded (the first of a repeated name).
using Params = std::map<std::string, std::string>;

// The names players have used: the form a name is stored in, and whether a new one could be
// mistaken for another player's.
class NameBook {
public:
    virtual ~NameBook() = default;
    // The form of a checked name that is stored and shown.
    virtual std::string Normal(const std::string& name) = 0;
    // Notes `name` (in its normal form) as used; true when it looks like a name someone else uses.
    virtual bool LooksLikeAnother(const std::string& name) = 0;
};

// The names of `storage`.
std::unique_ptr<NameBook> StoredNames(Storage& storage);

// "2026-12-14T21:13:51Z".
std::string IsoDate(std::int64_t unixSeconds);

struct ServiceConfig {
    int queueLimit = 0; // queued runs past which submissions get 503; 0: no limit
};

class Submissions {
public:
    // `boards` keeps the answers of Scores; its owner invalidates it when runs settle. `queued` is
    // called for every new run that waits for a re-play.
    Submissions(Storage& storage, Metrics& metrics, RateLimiter& limiter, BoardCache& boards, NameBook& names,
                ServiceConfig config, std::function<void()> queued);

    // POST /api/runs: `params` name and score, `client` the submitting address, `body` the replay.
    Reply Submit(const Params& params, const std::string& client, const std::string& body);
    // GET /api/runs/ID and its replay; `id` as it stood in the path.
    Reply Run(const std::string& id);
    Reply Replay(const std::string& id);
    // GET /api/scores: the answer when it needs no storage (bad parameters, or a board kept in the
    // cache), else nullopt, and Scores makes it.
    std::optional<Reply> KeptScores(const Params& params);
    Reply Scores(const Params& params);
    Reply Health();
    Reply MetricsText();

private:
    Storage& storage_;
    Metrics& metrics_;
    RateLimiter& limiter_;
    BoardCache& boards_;
    NameBook& names_;
    ServiceConfig config_;
    std::function<void()> queued_;
};

} // namespace Server
