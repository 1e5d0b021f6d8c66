#include "server/storage/Schema.h"

namespace Server {

std::string Fill(std::string sql, const std::string& key, const std::string& value) {
    const std::string marker = "{" + key + "}";
    if (const auto at = sql.find(marker); at != std::string::npos) {
        sql.replace(at, marker.size(), value);
    }
    return sql;
}

std::string SchemaSql(const std::string& idType) {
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

} // namespace Server

#include "server/storage/Storage.h"

#include <chrono>

namespace Server {

std::int64_t UnixNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

const char* StatusName(RunStatus status) {
    switch (status) {
    case RunStatus::Queued:
        return "queued";
    case RunStatus::Verified:
        return "verified";
    case RunStatus::Rejected:
        return "rejected";
    }
    return "queued";
}

RunStatus StatusFromName(const std::string& name) {
    return name == "verified" ? RunStatus::Verified : name == "rejected" ? RunStatus::Rejected : RunStatus::Queued;
}

} // namespace Server
