#include "server/http/Api.h"

#include "server/Names.h"
#include "server/verify/ReplayFacts.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdio>
#include <ctime>

namespace Server {

namespace {

using nlohmann::json;

void SendJson(httplib::Response& res, int status, const json& body) {
    res.status = status;
    res.set_content(body.dump() + "\n", "application/json");
}

void SendError(httplib::Response& res, int status, const std::string& message) {
    SendJson(res, status, json{{"error", message}});
}

// A query or path number in [least, most]; nullopt when absent-but-optional is not the case.
std::optional<std::int64_t> Number(const std::string& text, std::int64_t least, std::int64_t most) {
    std::int64_t value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size() || value < least || value > most) {
        return std::nullopt;
    }
    return value;
}

// The parameter `name` as a number in [least, most], `fallback` when absent. False (and a 400
// sent) when present but bad.
bool Param(const httplib::Request& req, httplib::Response& res, const char* name, std::int64_t least, std::int64_t most,
           std::int64_t& value) {
    if (!req.has_param(name)) {
        return true;
    }
    const auto number = Number(req.get_param_value(name), least, most);
    if (!number) {
        SendError(res, 400,
                  std::string(name) + " must be a whole number " + std::to_string(least) + ".." + std::to_string(most));
        return false;
    }
    value = *number;
    return true;
}

// For the library's own error answers, which come without a body.
const char* StatusText(int status) {
    switch (status) {
    case 400:
        return "bad request";
    case 404:
        return "not found";
    case 408:
        return "the request took too long";
    case 413:
        return "the body is over 1 MB";
    case 414:
        return "the URI is too long";
    default:
        return "error";
    }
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
    }
    return body;
}

} // namespace

std::string ClientAddress(const httplib::Request& req, const std::string& trustedProxy) {
    if (trustedProxy.empty() || req.remote_addr != trustedProxy || !req.has_header("X-Forwarded-For")) {
        return req.remote_addr;
    }
    std::string forwarded = req.get_header_value("X-Forwarded-For");
    forwarded = forwarded.substr(forwarded.rfind(',') == std::string::npos ? 0 : forwarded.rfind(',') + 1);
    const auto first = forwarded.find_first_not_of(' ');
    const auto last = forwarded.find_last_not_of(' ');
    forwarded = first == std::string::npos ? "" : forwarded.substr(first, last - first + 1);
    // An IPv4 or IPv6 address, or the proxy's own.
    const bool address = !forwarded.empty() && forwarded.size() <= 45 &&
                         forwarded.find_first_not_of("0123456789abcdefABCDEF.:") == std::string::npos;
    return address ? forwarded : req.remote_addr;
}

std::string IsoDate(std::int64_t unixSeconds) {
    const std::time_t time = static_cast<std::time_t>(unixSeconds);
    std::tm utc{};
    gmtime_r(&time, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

Api::Api(Storage& storage, Metrics& metrics, RateLimiter& limiter, WebFiles& web, BoardCache& boards, ApiConfig config,
         std::function<void()> queued)
    : storage_(storage), metrics_(metrics), limiter_(limiter), web_(web), boards_(boards), config_(std::move(config)),
      queued_(std::move(queued)) {}

void Api::Submit(const httplib::Request& req, const std::string& body, httplib::Response& res) {
    const std::string name = req.get_param_value("name");
    if (const auto problem = NameProblem(name)) {
        return SendError(res, 400, *problem);
    }
    std::int64_t score = -1;
    if (!Param(req, res, "score", 0, INT32_MAX, score)) {
        return;
    }
    const std::string client = ClientAddress(req, config_.trustedProxy);
    if (const int wait = limiter_.Take(client); wait > 0) {
        res.set_header("Retry-After", std::to_string(wait));
        return SendError(res, 429,
                         "too many submissions from " + client + "; try again in " + std::to_string(wait) + " s");
    }
    ReplayFacts facts;
    std::string error;
    if (const auto problem = TextProblem(body)) {
        return SendError(res, 400, *problem);
    }
    if (!ReadReplayFacts(body, facts, error)) {
        return SendError(res, 400, error);
    }
    if (config_.queueLimit > 0 && storage_.QueueLength() >= config_.queueLimit) {
        res.set_header("Retry-After", "60");
        return SendError(res, 503, "the verification queue is full; try again later");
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
    const auto stored = storage_.GetRun(added.id);
    json answer = {{"id", added.id}, {"status", stored ? StatusName(stored->status) : "queued"}};
    if (stored && stored->status == RunStatus::Rejected) {
        answer["reason"] = stored->reason;
    }
    if (!added.created) {
        metrics_.duplicates += 1;
        answer["duplicate"] = true;
        return SendJson(res, 200, answer);
    }
    metrics_.submissions += 1;
    if (!run.rejection) {
        queued_();
    } else {
        metrics_.rejected += 1;
    }
    SendJson(res, 202, answer);
}

void Api::GetRun(const httplib::Request& req, httplib::Response& res) {
    const auto id = Number(req.matches[1], 1, INT64_MAX);
    if (!id) {
        return SendError(res, 400, "a run id is a positive whole number");
    }
    const auto run = storage_.GetRun(*id);
    if (!run) {
        return SendError(res, 404, "no run " + std::to_string(*id));
    }
    json body = RunJson(*run);
    if (run->status == RunStatus::Verified) {
        body["rank"] = run->hidden ? json(nullptr) : json(storage_.RankOf(*run));
    }
    SendJson(res, 200, body);
}

void Api::GetReplay(const httplib::Request& req, httplib::Response& res) {
    const auto id = Number(req.matches[1], 1, INT64_MAX);
    if (!id) {
        return SendError(res, 400, "a run id is a positive whole number");
    }
    const auto replay = storage_.GetReplay(*id);
    if (!replay) {
        return SendError(res, 404, "no run " + std::to_string(*id));
    }
    res.set_header("Content-Disposition", "attachment; filename=\"run-" + std::to_string(*id) + ".replay\"");
    res.set_content(*replay, "text/plain; charset=utf-8");
}

void Api::GetScores(const httplib::Request& req, httplib::Response& res) {
    std::int64_t grade = -1;
    std::int64_t limit = 10;
    std::int64_t size = 2;
    if (!Param(req, res, "grade", 0, 3, grade) || !Param(req, res, "limit", 1, 100, limit) ||
        !Param(req, res, "size", 0, 2, size)) {
        return;
    }
    if (grade < 0) {
        return SendError(res, 400, "grade must be a whole number 0..3");
    }
    ScoreQuery query{static_cast<int>(grade), static_cast<int>(size), ServerPlayVersion(), static_cast<int>(limit)};
    if (req.has_param("play")) {
        query.play = req.get_param_value("play");
    }
    const std::string key = std::to_string(query.grade) + " " + std::to_string(query.windowSize) + " " +
                            std::to_string(query.limit) + " " + query.play;
    res.set_content(boards_.Get(key, [&] { return ScoresBody(query); }), "application/json");
}

std::string Api::ScoresBody(const ScoreQuery& query) {
    json runs = json::array();
    int rank = 0;
    for (const RunRecord& run : storage_.TopRuns(query)) {
        runs.push_back({{"id", run.id},
                        {"rank", ++rank},
                        {"name", run.name},
                        {"score", run.score},
                        {"date", IsoDate(run.submitted)},
                        {"levels", run.levels},
                        {"frames", run.frames}});
    }
    const json body = {{"grade", query.grade}, {"size", query.windowSize}, {"play", query.play}, {"runs", runs}};
    return body.dump() + "\n";
}

void Api::Health(httplib::Response& res) {
    if (storage_.Ping()) {
        res.set_content("ok\n", "text/plain; charset=utf-8");
    } else {
        res.status = 503;
        res.set_content("the database does not answer\n", "text/plain; charset=utf-8");
    }
}

void Api::InstallLog(httplib::Server& server) {
    server.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        metrics_.requests += 1;
        if (req.path == "/api/runs" && req.method == "POST" && res.status >= 400) {
            metrics_.refused += 1;
        }
        std::fprintf(stderr, "wadamoku-server: %s \"%s %s\" %d %zu\n", ClientAddress(req, config_.trustedProxy).c_str(),
                     req.method.c_str(), req.path.c_str(), res.status, res.body.size());
    });
}

void Api::Install(httplib::Server& server) {
    server.set_payload_max_length(MaxBodyBytes);
    server.set_read_timeout(10, 0);
    server.set_write_timeout(10, 0);
    server.set_keep_alive_timeout(5);
    // Headers and body go out in two writes: without TCP_NODELAY every answer after the first on
    // a kept connection waits for the client's delayed acknowledgement (about 40 ms).
    server.set_tcp_nodelay(true);
    server.set_keep_alive_max_count(1000);
    server.set_default_headers(
        {{"X-Content-Type-Options", "nosniff"}, {"Referrer-Policy", "no-referrer"}, {"X-Frame-Options", "DENY"}});
    // A body announced over the limit is refused before a byte of it is read; the connection is
    // closed rather than drained.
    server.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
        const std::string length = req.get_header_value("Content-Length");
        if (length.size() > 9 || (!length.empty() && std::stoull(length) > MaxBodyBytes)) {
            SendError(res, 413, "the body is over 1 MB");
            res.set_header("Connection", "close");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    server.set_post_routing_handler([](const httplib::Request&, httplib::Response& res) {
        if (!res.has_header("Content-Security-Policy")) {
            res.set_header("Content-Security-Policy", ApiCsp);
        }
    });
    // The library's own answers (413, 404, ...) say what went wrong in JSON too.
    server.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) {
            return httplib::Server::HandlerResponse::Unhandled;
        }
        SendError(res, res.status, StatusText(res.status));
        res.set_header("Content-Security-Policy", ApiCsp);
        return httplib::Server::HandlerResponse::Handled;
    }));
    server.set_exception_handler([](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
        std::string what = "unknown";
        try {
            std::rethrow_exception(ep);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        std::fprintf(stderr, "wadamoku-server: %s %s failed: %s\n", req.method.c_str(), req.path.c_str(), what.c_str());
        SendError(res, 500, "internal error");
    });
    InstallLog(server);
    // The body read here, as the bytes it is whatever its Content-Type says (the library would
    // parse a form-encoded one as parameters); the library answers 413 past MaxBodyBytes.
    server.Post("/api/runs",
                [this](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& read) {
                    std::string body;
                    const bool whole = read([&](const char* data, std::size_t size) {
                        body.append(data, size);
                        return body.size() <= MaxBodyBytes;
                    });
                    if (!whole) {
                        const bool tooLarge = res.status == 413 || body.size() > MaxBodyBytes;
                        return SendError(res, tooLarge ? 413 : 400,
                                         tooLarge ? "the body is over 1 MB" : "the body could not be read");
                    }
                    Submit(req, body, res);
                });
    server.Get(R"(/api/runs/([^/]+)/replay)",
               [this](const httplib::Request& req, httplib::Response& res) { GetReplay(req, res); });
    server.Get(R"(/api/runs/([^/]+))",
               [this](const httplib::Request& req, httplib::Response& res) { GetRun(req, res); });
    server.Get("/api/scores", [this](const httplib::Request& req, httplib::Response& res) { GetScores(req, res); });
    server.Get("/healthz", [this](const httplib::Request&, httplib::Response& res) { Health(res); });
    server.Get("/metrics", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(metrics_.Text(storage_.QueueLength()), "text/plain; version=0.0.4");
    });
    server.Get(R"(/api/.*)",
               [](const httplib::Request&, httplib::Response& res) { SendError(res, 404, "no such API"); });
    server.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) { web_.Serve(req, res); });
}

} // namespace Server
