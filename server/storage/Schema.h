// The one schema of both engines. Every run is one row: the board it belongs to is named by
// (play, grade, window_size), so the boards of every play version stay readable side by side and
// each run says which play version plays it.
#pragma once

#include <string>

namespace Server {

// `sql` with "{key}" replaced by `value`.
std::string Fill(std::string sql, const std::string& key, const std::string& value);

// The CREATE statements, with `idType` as the id column's type ("INTEGER PRIMARY KEY" on SQLite,
// "BIGSERIAL PRIMARY KEY" on PostgreSQL), separated by ';'.
std::string SchemaSql(const std::string& idType);

// Columns read into a RunRecord, in the order of ReadRun (server/storage/Storage.h).
constexpr const char* RunColumns = "id, status, name, play, window_size, claimed, submitted, hidden, grade, score, "
                                   "levels, frames, settled, reason";

// The statements both engines share; parameters are ?N (SQLite) or $N (PostgreSQL), written here
// as $N and turned into ?N for SQLite.
constexpr const char* ClaimSql = // $1 owner, $2 lease end, $3 now
    "UPDATE runs SET lease_owner = $1, lease_until = $2, attempts = attempts + 1 WHERE id = (SELECT id FROM runs "
    "WHERE status = 'queued' AND (lease_until IS NULL OR lease_until < $3) ORDER BY id LIMIT 1{lock}) "
    "RETURNING id, replay, attempts, claimed";
constexpr const char* RenewSql = // $1 lease end, $2 id, $3 owner
    "UPDATE runs SET lease_until = $1 WHERE id = $2 AND lease_owner = $3 AND status = 'queued'";
constexpr const char* SettleSql = // $1 status .. $8 verify_seconds, $9 id, $10 owner
    "UPDATE runs SET status = $1, reason = $2, grade = $3, score = $4, levels = $5, frames = $6, settled = $7, "
    "lease_owner = NULL, lease_until = NULL, verify_seconds = $8 "
    "WHERE id = $9 AND lease_owner = $10 AND status = 'queued'";
constexpr const char* ReleaseSql = // $1 owner prefix
    "UPDATE runs SET lease_owner = NULL, lease_until = NULL, attempts = attempts - 1 "
    "WHERE status = 'queued' AND substr(lease_owner, 1, length($1)) = $1";
// A board's runs: verified, shown, of its play version, grade and window size, and each play once
// (a copy of a run with another header value, HighScore say, is a replay of its own but not a
// second place on the board: the first one verified stands for it, and hiding it hides them all).
#define WADAMOKU_BOARD_RUNS                                                                                            \
    "status = 'verified' AND hidden = 0 AND play = $1 AND grade = $2 AND window_size = $3 AND NOT EXISTS (SELECT 1 "   \
    "FROM runs AS earlier WHERE earlier.play_key = runs.play_key AND earlier.status = 'verified' AND earlier.id < "    \
    "runs.id)"
constexpr const char* TopSql = // $1 play, $2 grade, $3 window size, $4 limit
    "SELECT {columns} FROM runs WHERE " WADAMOKU_BOARD_RUNS " ORDER BY score DESC, id ASC LIMIT $4";
constexpr const char* RankSql = // $1 play, $2 grade, $3 window size, $4 score, $5 id
    "SELECT COUNT(*) FROM runs WHERE " WADAMOKU_BOARD_RUNS " AND (score > $4 OR (score = $4 AND id < $5))";
#undef WADAMOKU_BOARD_RUNS
constexpr const char* InsertSql = // $1 .. $12
    "INSERT INTO runs (content_hash, name, replay, play, window_size, claimed, client, submitted, status, reason, "
    "settled, play_key) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12) ON CONFLICT (content_hash) DO "
    "NOTHING RETURNING id";

} // namespace Server
