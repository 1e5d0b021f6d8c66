// The SQLite engine: one connection, used under one lock, in one server process (a lock file in
// the data folder keeps a second one out, so every lease found at start is a dead process's).
#include "server/storage/Schema.h"
#include "server/storage/Storage.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <stdexcept>

namespace Server {

namespace {

// The shared statements in SQLite's spelling: $N -> ?N.
std::string ForSqlite(std::string sql) {
    for (std::size_t at = sql.find('$'); at != std::string::npos; at = sql.find('$', at)) {
        sql[at] = '?';
    }
    return Fill(Fill(sql, "lock", ""), "columns", RunColumns);
}

// A prepared statement with its parameters bound, finalised when it goes.
class Statement {
public:
    Statement(sqlite3* db, const std::string& sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr) != SQLITE_OK) {
            throw std::runtime_error(std::string("SQLite: ") + sqlite3_errmsg(db));
        }
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Bind(int index, const std::string& text) {
        sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& Bind(int index, std::int64_t value) {
        sqlite3_bind_int64(stmt_, index, value);
        return *this;
    }
    Statement& Bind(int index, double value) {
        sqlite3_bind_double(stmt_, index, value);
        return *this;
    }
    Statement& Bind(int index, std::optional<int> value) {
        value ? sqlite3_bind_int64(stmt_, index, *value) : sqlite3_bind_null(stmt_, index);
        return *this;
    }
    // True while there is a row.
    bool Step() {
        const int rc = sqlite3_step(stmt_);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            throw std::runtime_error(std::string("SQLite: ") + sqlite3_errmsg(db_));
        }
        return rc == SQLITE_ROW;
    }
    std::int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }
    bool IsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
    std::string Text(int column) const {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        return text == nullptr ? std::string() : std::string(text, sqlite3_column_bytes(stmt_, column));
    }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

class SqliteStorage final : public Storage {
public:
    explicit SqliteStorage(const std::string& dataDir);
    ~SqliteStorage() override;

    Added AddRun(const NewRun& run) override;
    std::optional<RunRecord> GetRun(std::int64_t id) override;
    std::optional<std::string> GetReplay(std::int64_t id) override;
    std::optional<Job> ClaimJob(const std::string& owner, int leaseSeconds) override;
    bool RenewLease(std::int64_t id, const std::string& owner, int leaseSeconds) override;
    bool Settle(std::int64_t id, const std::string& owner, const Verdict& verdict) override;
    void ReleaseLeases(const std::string& ownerPrefix) override;
    std::vector<RunRecord> TopRuns(const ScoreQuery& query) override;
    int RankOf(const RunRecord& run) override;
    bool SetHidden(std::int64_t id, bool hidden) override;
    std::int64_t QueueLength() override;
    bool Ping() override;

private:
    void Exec(const std::string& sql);

    std::mutex mutex_;
    sqlite3* db_ = nullptr;
    int lockFd_ = -1;
};

SqliteStorage::SqliteStorage(const std::string& dataDir) {
    std::filesystem::create_directories(dataDir);
    const std::string lockPath = dataDir + "/runs.lock";
    lockFd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd_ < 0 || ::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        if (lockFd_ >= 0) {
            ::close(lockFd_);
        }
        throw std::runtime_error(lockPath + ": the data folder is in use by another server (or cannot be locked)");
    }
    const std::string path = dataDir + "/runs.sqlite";
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        const std::string message = path + ": " + sqlite3_errmsg(db_);
        sqlite3_close(db_);
        ::close(lockFd_);
        throw std::runtime_error(message);
    }
    sqlite3_busy_timeout(db_, 5000);
    // FULL: a run answered 202 is on the disk, not only in the WAL's page cache.
    Exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;");
    Exec(SchemaSql("INTEGER PRIMARY KEY"));
    // This process owns the file: every lease is a dead server's.
    Exec("UPDATE runs SET lease_owner = NULL, lease_until = NULL WHERE lease_owner IS NOT NULL");
}

SqliteStorage::~SqliteStorage() {
    sqlite3_close(db_);
    ::close(lockFd_);
}

void SqliteStorage::Exec(const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = message != nullptr ? message : "error";
        sqlite3_free(message);
        throw std::runtime_error("SQLite: " + text);
    }
}

Storage::Added SqliteStorage::AddRun(const NewRun& run) {
    std::lock_guard lock(mutex_);
    Statement insert(db_, ForSqlite(InsertSql));
    insert.Bind(1, run.contentHash).Bind(2, run.name).Bind(3, run.replay).Bind(4, run.play);
    insert.Bind(5, std::int64_t{run.windowSize}).Bind(6, run.claimedScore).Bind(7, run.client);
    insert.Bind(8, run.submitted).Bind(9, std::string(run.rejection ? "rejected" : "queued"));
    insert.Bind(10, run.rejection.value_or("")).Bind(11, run.rejection ? run.submitted : std::int64_t{0});
    insert.Bind(12, run.playKey);
    if (insert.Step()) {
        return {insert.Int(0), true};
    }
    Statement find(db_, "SELECT id FROM runs WHERE content_hash = ?1");
    find.Bind(1, run.contentHash);
    if (!find.Step()) {
        throw std::runtime_error("SQLite: a run neither inserted nor found");
    }
    return {find.Int(0), false};
}

std::optional<RunRecord> SqliteStorage::GetRun(std::int64_t id) {
    std::lock_guard lock(mutex_);
    Statement s(db_, ForSqlite("SELECT {columns} FROM runs WHERE id = $1"));
    s.Bind(1, id);
    return s.Step() ? std::optional(ReadRun(s)) : std::nullopt;
}

std::optional<std::string> SqliteStorage::GetReplay(std::int64_t id) {
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT replay FROM runs WHERE id = ?1");
    s.Bind(1, id);
    return s.Step() ? std::optional(s.Text(0)) : std::nullopt;
}

std::optional<Job> SqliteStorage::ClaimJob(const std::string& owner, int leaseSeconds) {
    std::lock_guard lock(mutex_);
    const std::int64_t now = UnixNow();
    Statement s(db_, ForSqlite(ClaimSql));
    s.Bind(1, owner).Bind(2, now + leaseSeconds).Bind(3, now);
    if (!s.Step()) {
        return std::nullopt;
    }
    Job job{s.Int(0), s.Text(1), static_cast<int>(s.Int(2)),
            s.IsNull(3) ? std::nullopt : std::optional(static_cast<int>(s.Int(3)))};
    while (s.Step()) {
    }
    return job;
}

bool SqliteStorage::RenewLease(std::int64_t id, const std::string& owner, int leaseSeconds) {
    std::lock_guard lock(mutex_);
    Statement s(db_, ForSqlite(RenewSql));
    s.Bind(1, UnixNow() + leaseSeconds).Bind(2, id).Bind(3, owner);
    s.Step();
    return sqlite3_changes(db_) == 1;
}

bool SqliteStorage::Settle(std::int64_t id, const std::string& owner, const Verdict& v) {
    std::lock_guard lock(mutex_);
    Statement s(db_, ForSqlite(SettleSql));
    s.Bind(1, std::string(StatusName(v.status))).Bind(2, v.reason).Bind(3, std::int64_t{v.grade});
    s.Bind(4, std::int64_t{v.score}).Bind(5, std::int64_t{v.levels}).Bind(6, std::int64_t{v.frames});
    s.Bind(7, UnixNow()).Bind(8, v.seconds).Bind(9, id).Bind(10, owner);
    s.Step();
    return sqlite3_changes(db_) == 1;
}

void SqliteStorage::ReleaseLeases(const std::string& ownerPrefix) {
    std::lock_guard lock(mutex_);
    Statement s(db_, ForSqlite(ReleaseSql));
    s.Bind(1, ownerPrefix);
    s.Step();
}

std::vector<RunRecord> SqliteStorage::TopRuns(const ScoreQuery& q) {
    std::lock_guard lock(mutex_);
    Statement s(db_, ForSqlite(TopSql));
    s.Bind(1, q.play).Bind(2, std::int64_t{q.grade}).Bind(3, std::int64_t{q.windowSize}).Bind(4, std::int64_t{q.limit});
    std::vector<RunRecord> runs;
    while (s.Step()) {
        runs.push_back(ReadRun(s));
    }
    return runs;
}

int SqliteStorage::RankOf(const RunRecord& run) {
    std::lock_guard lock(mutex_);
    Statement s(db_, ForSqlite(RankSql));
    s.Bind(1, run.play).Bind(2, std::int64_t{run.grade}).Bind(3, std::int64_t{run.windowSize});
    s.Bind(4, std::int64_t{run.score}).Bind(5, run.id);
    s.Step();
    return static_cast<int>(s.Int(0)) + 1;
}

bool SqliteStorage::SetHidden(std::int64_t id, bool hidden) {
    std::lock_guard lock(mutex_);
    Statement s(db_, "UPDATE runs SET hidden = ?1 WHERE id = ?2");
    s.Bind(1, std::int64_t{hidden ? 1 : 0}).Bind(2, id);
    s.Step();
    return sqlite3_changes(db_) == 1;
}

std::int64_t SqliteStorage::QueueLength() {
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT COUNT(*) FROM runs WHERE status = 'queued'");
    s.Step();
    return s.Int(0);
}

bool SqliteStorage::Ping() {
    try {
        std::lock_guard lock(mutex_);
        Statement s(db_, "SELECT 1");
        return s.Step() && s.Int(0) == 1;
    } catch (const std::runtime_error&) {
        return false;
    }
}

} // namespace

std::unique_ptr<Storage> OpenSqliteStorage(const std::string& dataDir) {
    return std::make_unique<SqliteStorage>(dataDir);
}

} // namespace Server
