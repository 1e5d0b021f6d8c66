#include "server/storage/Schema.h"

namespace Server {

std::string Fill(std::string sql, const std::string& key, const std::string& value) {
    const std::string marker = "{" + key + "}";
    if (const auto at = sql.find(marker); at != std::string::npos) {
        sql.replace(at, marker.size(), value);
    }
    return sql;
}

namespace {

// The runs table as the first servers made it (IF NOT EXISTS: applied to one of their databases,
// which has no schema_version yet, it changes nothing). `idType` is the id column's type.
std::string FirstSchemaSql(const std::string& idType) {
    return "CREATE TABLE IF NOT EXISTS runs ("
           "id " +
           idType +
           ", "
           "content_hash TEXT NOT NULL UNIQUE, "
           "play_key TEXT NOT NULL, " // ContentHash(): one row per run however often posted
           "name TEXT NOT NULL, "
           "replay TEXT NOT NULL, " // as submitted
           "play TEXT NOT NULL, "   // the play version that recorded it
           "window_size INTEGER NOT NULL, "
           "claimed INTEGER, "           // the score the client claimed, if any
           "client TEXT NOT NULL, "      // the submitting address
           "submitted BIGINT NOT NULL, " // Unix seconds
           "status TEXT NOT NULL, "      // queued | verified | rejected
           "lease_owner TEXT, "          // the worker re-playing it, while queued
           "lease_until BIGINT, "        // Unix seconds; past it the run is free again
           "attempts INTEGER NOT NULL DEFAULT 0, "
           "grade INTEGER, score INTEGER, levels INTEGER, frames INTEGER, "
           "settled BIGINT, " // Unix seconds of the verdict
           "reason TEXT, "    // why it was rejected
           "verify_seconds DOUBLE PRECISION, "
           "hidden INTEGER NOT NULL DEFAULT 0);"
           "CREATE INDEX IF NOT EXISTS runs_queue ON runs (status, id);"
           "CREATE INDEX IF NOT EXISTS runs_play_key ON runs (play_key, id);"
           "CREATE INDEX IF NOT EXISTS runs_board ON runs (status, play, grade, window_size, score DESC, id)";
}

// The names posted, each under its confusable skeleton: the unique index lets one name own a
// skeleton. skeleton_version says which version of the skeleton data made it, so that a later
// one can be told from it.
constexpr const char* NamesSql = "CREATE TABLE names (name TEXT PRIMARY KEY, skeleton TEXT NOT NULL, "
                                 "skeleton_version TEXT NOT NULL, recorded BIGINT NOT NULL);"
                                 "CREATE UNIQUE INDEX names_skeleton ON names (skeleton)";

// The row Ping() rewrites.
constexpr const char* HealthSql = "CREATE TABLE health (id INTEGER PRIMARY KEY, probed BIGINT NOT NULL)";

// What a run's re-play did (Verdict::identity: one run per play, the unique index deciding), the
// pond it was played on (Verdict::pond) and, for a duplicate, the run that stands for it. Rows
// settled before keep NULLs and rank as they did.
constexpr const char* IdentitySql = "ALTER TABLE runs ADD COLUMN identity TEXT;"
                                    "ALTER TABLE runs ADD COLUMN pond TEXT;"
                                    "ALTER TABLE runs ADD COLUMN duplicate_of BIGINT;"
                                    "CREATE UNIQUE INDEX runs_identity ON runs (identity);"
                                    "CREATE INDEX runs_pond ON runs (pond, id)";

} // namespace

const std::vector<Migration>& Migrations() {
    static const std::vector<Migration> migrations = {
        {"the runs table", FirstSchemaSql("INTEGER PRIMARY KEY"), FirstSchemaSql("BIGSERIAL PRIMARY KEY")},
        {"the names table", NamesSql, NamesSql},
        {"the health probe's row", HealthSql, HealthSql},
        {"the identity of a run's play and its pond", IdentitySql, IdentitySql},
    };
    return migrations;
}

std::string NewerSchemaMessage(int found) {
    return "the database is at schema version " + std::to_string(found) + ", newer than this server's " +
           std::to_string(Migrations().size()) + ": run a newer wadamoku-server on it";
}

std::string MissingTableMessage(const std::string& error) {
    return "the database lacks a table that its schema_version says it has (dropped by hand? drop schema_version, "
           "runs, names and health to start afresh): " +
           error;
}

} // namespace Server

#include "server/storage/Storage.h"

#include <chrono>
#include <utility>

namespace Server {

std::int64_t UnixNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

ProbeCache::ProbeCache(std::chrono::milliseconds interval, Clock now) : interval_(interval), now_(std::move(now)) {}

bool ProbeCache::Get(const std::function<bool()>& probe) {
    std::lock_guard lock(mutex_);
    const auto now = now_();
    if (!last_ || now - *last_ >= interval_) {
        try {
            ok_ = probe();
        } catch (const std::exception&) {
            ok_ = false;
        }
        last_ = now;
    }
    return ok_;
}

const char* StatusName(RunStatus status) {
    switch (status) {
    case RunStatus::Queued:
        return "queued";
    case RunStatus::Verified:
        return "verified";
    case RunStatus::Rejected:
        return "rejected";
    case RunStatus::Duplicate:
        return "duplicate";
    }
    return "queued";
}

RunStatus StatusFromName(const std::string& name) {
    return name == "verified"    ? RunStatus::Verified
           : name == "rejected"  ? RunStatus::Rejected
           : name == "duplicate" ? RunStatus::Duplicate
                                 : RunStatus::Queued;
}

} // namespace Server
