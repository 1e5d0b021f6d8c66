// The JSON API and the routes of the server: submissions, runs, boards, health and metrics, and
// the page. Every answer carries the security headers.
#pragma once

#include "server/BoardCache.h"
#include "server/Metrics.h"
#include "server/RateLimiter.h"
#include "server/http/WebFiles.h"
#include "server/storage/Storage.h"

#include <httplib.h>

#include <functional>
#include <string>

namespace Server {

// The largest replay body accepted: a 60,000-frame run changes its buttons far fewer times.
constexpr std::size_t MaxBodyBytes = 1 << 20;

struct ApiConfig {
    std::string trustedProxy; // requests from it name the client in X-Forwarded-For
    int queueLimit = 0;       // 0: no limit
};

// The client's address: the peer, or for requests from the trusted proxy the last address of
// X-Forwarded-For (the one the proxy itself appended).
std::string ClientAddress(const httplib::Request& req, const std::string& trustedProxy);

// "2026-12-14T21:13:51Z".
std::string IsoDate(std::int64_t unixSeconds);

class Api {
public:
    // `boards` keeps the answers of GET /api/scores; its owner invalidates it when runs settle.
    Api(Storage& storage, Metrics& metrics, RateLimiter& limiter, WebFiles& web, BoardCache& boards, ApiConfig config,
        std::function<void()> queued);
    // Routes, limits, headers and the request log.
    void Install(httplib::Server& server);

private:
    // One line per request on stderr, and the request counters.
    void InstallLog(httplib::Server& server);
    void Submit(const httplib::Request& req, const std::string& body, httplib::Response& res);
    void GetRun(const httplib::Request& req, httplib::Response& res);
    void GetReplay(const httplib::Request& req, httplib::Response& res);
    void GetScores(const httplib::Request& req, httplib::Response& res);
    // The JSON of a board, as GetScores sends it.
    std::string ScoresBody(const ScoreQuery& query);
    void Health(httplib::Response& res);

    Storage& storage_;
    Metrics& metrics_;
    RateLimiter& limiter_;
    WebFiles& web_;
    BoardCache& boards_;
    ApiConfig config_;
    std::function<void()> queued_;
};

} // namespace Server
