// The one schema of both engines. Every run is one row: the board it belongs to is named by
// (play, grade, window_size), so the boards of every play version stay readable side by side and
// each run says which play version plays it.
//
// The schema is built by an ordered list of migrations. A database records in schema_version
// each migration applied to it; at open every later one is applied, each in a transaction of its
// own, and a database that has one this server does not know is refused (a newer server made
// it). A migration once released is never edited: a change to the schema is a new migration at
// the end of the list.
#pragma once

#include <string>
#include <vector>

namespace Server {

// `sql` with "{key}" replaced by `value`.
std::string Fill(std::string sql, const std::string& key, const std::string& value);

struct Migration {
    const char* about;
    // The statements of each engine, separated by ';'.
    std::string sqlite;
    std::string postgres;
};

// Migration N (from 1) is Migrations()[N - 1].
const std::vector<Migration>& Migrations();

// The table of applied migrations, made before anything else (the same on both engines).
constexpr const char* SchemaVersionSql =
    "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER PRIMARY KEY, applied BIGINT NOT NULL)";
constexpr const char* CurrentVersionSql = "SELECT COALESCE(MAX(version), 0) FROM schema_version";
constexpr const char* RecordVersionSql = "INSERT INTO schema_version (version, applied) VALUES ($1, $2)";
// Thrown by an engine for a database newer than this server.
std::string NewerSchemaMessage(int found);
// Reads every table the migrations make (no rows): run after them, it fails on a database whose
// schema_version outlived a table dropped by hand. A migration that adds a table adds it here.
constexpr const char* SchemaCheckSql = "SELECT 1 FROM runs, names, health LIMIT 0";
// Thrown when SchemaCheckSql fails.
std::string MissingTableMessage(const std::string& error);

// Columns read into a RunRecord, in the order of ReadRun (server/storage/Storage.h).
constexpr const char* RunColumns = "id, status, name, play, window_size, claimed, submitted, hidden, grade, score, "
                                   "levels, frames, settled, reason, duplicate_of, pond";

// The statements both engines share; parameters are ?N (SQLite) or $N (PostgreSQL), written here
// as $N and turned into ?N for SQLite.
constexpr const char* ClaimSql = // $1 owner, $2 lease end, $3 now
    "UPDATE runs SET lease_owner = $1, lease_until = $2, attempts = attempts + 1 WHERE id = (SELECT id FROM runs "
    "WHERE status = 'queued' AND (lease_until IS NULL OR lease_until < $3) ORDER BY id LIMIT 1{lock}) "
    "RETURNING id, replay, attempts, claimed";
constexpr const char* RenewSql = // $1 lease end, $2 id, $3 owner
    "UPDATE runs SET lease_until = $1 WHERE id = $2 AND lease_owner = $3 AND status = 'queued'";
constexpr const char* SettleSql = // $1 status .. $8 verify_seconds, $9 id, $10 owner, $11 identity, $12 pond,
                                  // $13 duplicate_of
    "UPDATE runs SET status = $1, reason = $2, grade = $3, score = $4, levels = $5, frames = $6, settled = $7, "
    "lease_owner = NULL, lease_until = NULL, verify_seconds = $8, identity = $11, pond = $12, duplicate_of = $13 "
    "WHERE id = $9 AND lease_owner = $10 AND status = 'queued'";
// Whether `owner` holds run `id` ({lock}: PostgreSQL locks the row until the settle commits).
constexpr const char* LeaseHeldSql = // $1 id, $2 owner
    "SELECT 1 FROM runs WHERE id = $1 AND lease_owner = $2 AND status = 'queued'{lock}";
// The run that has an identity.
constexpr const char* IdentityHolderSql = "SELECT id FROM runs WHERE identity = $1{lock}"; // $1 identity
// Run $2 gives its identity up to the lower run $1 and becomes its duplicate, with its own.
constexpr const char* DisplaceSql = // $1 lower id, $2 displaced id
    "UPDATE runs SET status = 'duplicate', identity = NULL, duplicate_of = $1 WHERE id = $2 OR duplicate_of = $2";
constexpr const char* ReleaseSql = // $1 owner prefix
    "UPDATE runs SET lease_owner = NULL, lease_until = NULL, attempts = attempts - 1 "
    "WHERE status = 'queued' AND substr(lease_owner, 1, length($1)) = $1";
// A board's runs: verified, shown, of its play version, grade and window size, and each play once
// (a copy of a run with another header value, HighScore say, is a replay of its own but not a
// second place on the board: the first one verified stands for it, and hiding it hides them all;
// runs settled since identities were kept have their copies settled as duplicates instead). A pond
// (a grade, window size and random start) is the name's whose run was the first verified, shown
// one on it: another name's runs there, copies of that run nudged a frame here and there, rank
// nowhere.
#define WADAMOKU_BOARD_RUNS                                                                                            \
    "status = 'verified' AND hidden = 0 AND play = $1 AND grade = $2 AND window_size = $3 AND NOT EXISTS (SELECT 1 "   \
    "FROM runs AS earlier WHERE earlier.play_key = runs.play_key AND earlier.status = 'verified' AND earlier.id < "    \
    "runs.id) AND (runs.pond IS NULL OR (SELECT owner.name FROM runs AS owner WHERE owner.pond = runs.pond AND "       \
    "owner.status = 'verified' AND owner.hidden = 0 ORDER BY owner.id LIMIT 1) = runs.name)"
constexpr const char* TopSql = // $1 play, $2 grade, $3 window size, $4 limit
    "SELECT {columns} FROM runs WHERE " WADAMOKU_BOARD_RUNS " ORDER BY score DESC, id ASC LIMIT $4";
constexpr const char* RankSql = // $1 play, $2 grade, $3 window size, $4 score, $5 id
    "SELECT COUNT(*) FROM runs WHERE " WADAMOKU_BOARD_RUNS " AND (score > $4 OR (score = $4 AND id < $5))";
constexpr const char* OnBoardSql = // $1 play, $2 grade, $3 window size, $4 id
    "SELECT COUNT(*) FROM runs WHERE " WADAMOKU_BOARD_RUNS " AND id = $4";
#undef WADAMOKU_BOARD_RUNS
// The first verified, shown run on a pond: the pond is its name's.
constexpr const char* PondOwnerSql = // $1 pond
    "SELECT id, name FROM runs WHERE pond = $1 AND status = 'verified' AND hidden = 0 ORDER BY id LIMIT 1";
// The run `id` is, read back after its insert was committed.
constexpr const char* ReadBackSql = "SELECT content_hash FROM runs WHERE id = $1";
// The health probe: one row rewritten.
constexpr const char* ProbeSql = // $1 now
    "INSERT INTO health (id, probed) VALUES (1, $1) ON CONFLICT (id) DO UPDATE SET probed = excluded.probed";
// A name and its skeleton, unless either is taken; then whether the name is.
constexpr const char* RecordNameSql = // $1 name, $2 skeleton, $3 skeleton version, $4 now
    "INSERT INTO names (name, skeleton, skeleton_version, recorded) VALUES ($1, $2, $3, $4) ON CONFLICT DO NOTHING "
    "RETURNING name";
constexpr const char* FindNameSql = "SELECT 1 FROM names WHERE name = $1";
constexpr const char* InsertSql = // $1 .. $12
    "INSERT INTO runs (content_hash, name, replay, play, window_size, claimed, client, submitted, status, reason, "
    "settled, play_key) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12) ON CONFLICT (content_hash) DO "
    "NOTHING RETURNING id";

} // namespace Server
