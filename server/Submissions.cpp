#include "server/Submissions.h"

#include "replay/Text.h"

#include "server/Names.h"
#include "server/verify/ReplayFacts.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <tuple>
#include <variant>

namespace Server {

namespace {

using nlohmann::json;

Reply Json(int status, const json& body) {
    return Reply{status, body.dump() + "\n"};
}

Reply Error(int status, const std::string& message) {
    return Json(status, json{{"error", message}});
}

// The store failed a step: nothing is promised, the client may try again.
Reply StoreFailed(const StorageError& e) {
    std::fprintf(stderr, "wadamoku-server: the store failed: %s\n", e.what());
    Reply reply = Error(503, "the server cannot store or read runs just now; try again later");
    reply.retryAfter = StoreRetrySeconds;
    return reply;
}

// The parameter `name` as a number in [least, most] into `value`, left as it is when absent. The
// 400 to send when present but bad.
std::optional<Reply> Param(const Params& params, const char* name, std::int64_t least, std::int64_t most,
                           std::int64_t& value) {
    const auto it = params.find(name);
    if (it == params.end()) {
        return std::nullopt;
    }
    const auto number = Framework::ParseNumberIn<std::int64_t>(it->second, least, most, Framework::NumberForm::Decimal);
    if (!number) {
        return Error(400, std::string(name) + " must be a whole number " + std::to_string(least) + ".." +
                              std::to_string(most));
    }
    value = *number;
    return std::nullopt;
}

std::optional<std::int64_t> RunId(const std::string& text) {
    return Framework::ParseNumberIn<std::int64_t>(text, 1, INT64_MAX, Framework::NumberForm::Decimal);
}

json RunJson(const RunRecord& run) {
    json body = {{"id", run.id},     {"status", StatusName(run.status)}, {"name", run.name},
                 {"play", run.play}, {"windowSize", run.windowSize},     {"submitted", IsoDate(run.submitted)}};
    if (run.claimedScore) {
        body["claimedScore"] = *run.claimedScore;
    }
    if (run.status == RunStatus::Verified) {
        body.update({{"grade", run.grade},
                     {"score", run.score},
                     {"levels", run.levels},
                     {"frames", run.frames},
                     {"date", IsoDate(run.submitted)},
                     {"verified", IsoDate(run.settled)},
                     {"hidden", run.hidden}});
    } else if (run.status == RunStatus::Rejected) {
        body["reason"] = run.reason;
    } else if (run.status == RunStatus::Duplicate) {
        body["of"] = run.duplicateOf;
    }
    return body;
}

// The board a query asks for and its key in the cache, or the 400 for a bad query.
struct Board {
    ScoreQuery query;
    std::string key;
};

std::variant<Board, Reply> ReadBoard(const Params& params) {
    std::int64_t grade = -1;
    std::int64_t limit = 10;
    std::int64_t size = 2;
    for (auto [name, least, most, value] :
         {std::tuple("grade", 0, 3, &grade), std::tuple("limit", 1, 100, &limit), std::tuple("size", 0, 2, &size)}) {
        if (auto bad = Param(params, name, least, most, *value)) {
            return std::move(*bad);
        }
    }
    if (grade < 0) {
        return Error(400, "grade must be a whole number 0..3");
    }
    Board board{
        ScoreQuery{static_cast<int>(grade), static_cast<int>(size), ServerPlayVersion(), static_cast<int>(limit)}, {}};
    if (const auto play = params.find("play"); play != params.end()) {
        board.query.play = play->second;
    }
    board.key = std::to_string(board.query.grade) + " " + std::to_string(board.query.windowSize) + " " +
                std::to_string(board.query.limit) + " " + board.query.play;
    return board;
}

} // namespace

std::string IsoDate(std::int64_t unixSeconds) {
    const std::time_t time = static_cast<std::time_t>(unixSeconds);
    std::tm utc{};
    gmtime_r(&time, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

Submissions::Submissions(Storage& storage, Metrics& metrics, RateLimiter& limiter, BoardCache& boards, NameBook& names,
                         ServiceConfig config, std::function<void()> queued)
    : storage_(storage), metrics_(metrics), limiter_(limiter), boards_(boards), names_(names), config_(config),
      queued_(std::move(queued)) {}

Reply Submissions::Submit(const Params& params, const std::string& client, const std::string& body) {
    const auto given = params.find("name");
    std::string name = given == params.end() ? std::string() : given->second;
    if (const auto problem = NameProblem(name)) {
        return Error(400, *problem);
    }
    std::int64_t score = -1;
    if (auto bad = Param(params, "score", 0, INT32_MAX, score)) {
        return std::move(*bad);
    }
    if (const int wait = limiter_.Take(client); wait > 0) {
        Reply reply =
            Error(429, "too many submissions from " + client + "; try again in " + std::to_string(wait) + " s");
        reply.retryAfter = wait;
        return reply;
    }
    if (const auto problem = TextProblem(body)) {
        return Error(400, *problem);
    }
    ReplayFacts facts;
    std::string error;
    if (!ReadReplayFacts(body, facts, error)) {
        return Error(400, error);
    }
    try {
        if (config_.queueLimit > 0 && storage_.QueueLength() >= config_.queueLimit) {
            Reply reply = Error(503, "the verification queue is full; try again later");
            reply.retryAfter = 60;
            return reply;
        }
        name = names_.Normal(name);
        if (names_.LooksLikeAnother(name)) {
            return Error(400, "the name looks like another player's name; choose another");
        }
        NewRun run{name,
                   body,
                   facts.contentHash,
                   facts.playKey,
                   facts.playVersion,
                   facts.windowSize,
                   score >= 0 ? std::optional<int>(static_cast<int>(score)) : facts.claimedTotal,
                   client,
                   UnixNow(),
                   RefusalBeforeReplay(facts)};
        const Storage::Added added = storage_.AddRun(run);
        // Stored: it waits for its re-play even if reading it back fails below.
        if (added.created && !run.rejection) {
            queued_();
        }
        const auto stored = storage_.GetRun(added.id);
        json answer = {{"id", added.id}, {"status", stored ? StatusName(stored->status) : "queued"}};
        if (stored && stored->status == RunStatus::Rejected) {
            answer["reason"] = stored->reason;
        }
        if (!added.created) {
            metrics_.duplicates += 1;
            answer["duplicate"] = true;
            return Json(200, answer);
        }
        metrics_.submissions += 1;
        if (run.rejection) {
            metrics_.rejected += 1;
        }
        return Json(202, answer);
    } catch (const StorageError& e) {
        return StoreFailed(e);
    }
}

Reply Submissions::Run(const std::string& idText) {
    const auto id = RunId(idText);
    if (!id) {
        return Error(400, "a run id is a positive whole number");
    }
    try {
        const auto run = storage_.GetRun(*id);
        // A hidden run is not there for anyone asking: only the operator's --unhide brings it back.
        if (!run || run->hidden) {
            return Error(404, "no run " + std::to_string(*id));
        }
        json body = RunJson(*run);
        if (run->status == RunStatus::Verified) {
            // A verified run off its table has no rank: say why when it is another name's pond.
            if (const auto rank = storage_.RankOf(*run)) {
                body["ranked"] = true;
                body["rank"] = *rank;
            } else {
                body["ranked"] = false;
                if (const auto owner = storage_.PondOwner(*run)) {
                    body["reason"] = "run " + std::to_string(*owner) +
                                     ", another name's, was the first to rank on this pond (the same grade, window "
                                     "size and random start): it is that name's";
                } else {
                    body["reason"] = "the same play as an earlier run, which stands for it";
                }
            }
        }
        return Json(200, body);
    } catch (const StorageError& e) {
        return StoreFailed(e);
    }
}

Reply Submissions::Replay(const std::string& idText) {
    const auto id = RunId(idText);
    if (!id) {
        return Error(400, "a run id is a positive whole number");
    }
    try {
        const auto run = storage_.GetRun(*id);
        const auto replay = run && !run->hidden ? storage_.GetReplay(*id) : std::nullopt;
        if (!replay) {
            return Error(404, "no run " + std::to_string(*id));
        }
        Reply reply{200, *replay, "text/plain; charset=utf-8"};
        reply.headers.emplace_back("Content-Disposition",
                                   "attachment; filename=\"run-" + std::to_string(*id) + ".replay\"");
        return reply;
    } catch (const StorageError& e) {
        return StoreFailed(e);
    }
}

std::optional<Reply> Submissions::KeptScores(const Params& params) {
    auto board = ReadBoard(params);
    if (auto* bad = std::get_if<Reply>(&board)) {
        return std::move(*bad);
    }
    if (auto kept = boards_.Peek(std::get<Board>(board).key)) {
        return Reply{200, std::move(*kept)};
    }
    return std::nullopt;
}

Reply Submissions::Scores(const Params& params) {
    auto read = ReadBoard(params);
    if (auto* bad = std::get_if<Reply>(&read)) {
        return std::move(*bad);
    }
    const Board& board = std::get<Board>(read);
    try {
        return Reply{200, boards_.Get(board.key, [&] {
                         json runs = json::array();
                         int rank = 0;
                         for (const RunRecord& run : storage_.TopRuns(board.query)) {
                             runs.push_back({{"id", run.id},
                                             {"rank", ++rank},
                                             {"name", run.name},
                                             {"score", run.score},
                                             {"date", IsoDate(run.submitted)},
                                             {"levels", run.levels},
                                             {"frames", run.frames}});
                         }
                         const json body = {{"grade", board.query.grade},
                                            {"size", board.query.windowSize},
                                            {"play", board.query.play},
                                            {"runs", runs}};
                         return body.dump() + "\n";
                     })};
    } catch (const StorageError& e) {
        return StoreFailed(e);
    }
}

Reply Submissions::Health() {
    bool answers = false;
    try {
        answers = storage_.Ping();
    } catch (const std::exception&) {
    }
    if (answers) {
        return Reply{200, "ok\n", "text/plain; charset=utf-8"};
    }
    return Reply{503, "the database does not answer\n", "text/plain; charset=utf-8"};
}

Reply Submissions::MetricsText() {
    try {
        return Reply{200, metrics_.Text(storage_.QueueLength()), "text/plain; version=0.0.4"};
    } catch (const StorageError& e) {
        return StoreFailed(e);
    }
}

} // namespace Server
