// The SQLite engine: one connection, used under one lock, in one server process (a lock file in
// the data folder keeps a second one out, so every lease found at start is a dead process's).
#include "server/storage/Schema.h"
#include "server/storage/Storage.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>

namespace Server {

namespace {

namespace fs = std::filesystem;

// The shared statements in SQLite's spelling: $N -> ?N.
std::string ForSqlite(std::string sql) {
    for (std::size_t at = sql.find('$'); at != std::string::npos; at = sql.find('$', at)) {
        sql[at] = '?';
    }
    return Fill(Fill(sql, "lock", ""), "columns", RunColumns);
}

[[noreturn]] void Fail(sqlite3* db, const std::string& step) {
    throw StorageError("SQLite: " + step + ": " + sqlite3_errmsg(db));
}

// A prepared statement with its parameters bound, finalised when it goes. Every call that fails
// throws StorageError; a statement that changes the database is stepped until it is done, as
// that step is the one that reports a failed write.
class Statement {
public:
    Statement(sqlite3* db, const std::string& sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr) != SQLITE_OK) {
            Fail(db, "prepare");
        }
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Bind(int index, const std::string& text) {
        return Check(sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
    }
    Statement& Bind(int index, std::int64_t value) { return Check(sqlite3_bind_int64(stmt_, index, value)); }
    Statement& Bind(int index, double value) { return Check(sqlite3_bind_double(stmt_, index, value)); }
    Statement& Bind(int index, std::optional<int> value) {
        return Check(value ? sqlite3_bind_int64(stmt_, index, *value) : sqlite3_bind_null(stmt_, index));
    }
    Statement& BindNull(int index) { return Check(sqlite3_bind_null(stmt_, index)); }
    // True while there is a row.
    bool Step() {
        const int rc = sqlite3_step(stmt_);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            Fail(db_, "step");
        }
        return rc == SQLITE_ROW;
    }
    // Steps to the end; the number of rows it changed.
    int Run() {
        while (Step()) {
        }
        return sqlite3_changes(db_);
    }
    std::int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }
    bool IsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
    std::string Text(int column) const {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        return text == nullptr ? std::string() : std::string(text, sqlite3_column_bytes(stmt_, column));
    }

private:
    Statement& Check(int rc) {
        if (rc != SQLITE_OK) {
            Fail(db_, "bind");
        }
        return *this;
    }
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

void Exec(sqlite3* db, const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = message != nullptr ? message : sqlite3_errmsg(db);
        sqlite3_free(message);
        throw StorageError("SQLite: " + text);
    }
}

// BEGIN IMMEDIATE .. COMMIT; rolled back when it goes uncommitted (also after a COMMIT that
// failed: SQLite may leave the transaction open then, with a full disk say).
class Transaction {
public:
    explicit Transaction(sqlite3* db) : db_(db) { Exec(db, "BEGIN IMMEDIATE"); }
    ~Transaction() {
        if (!committed_ && !sqlite3_get_autocommit(db_)) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void Commit() {
        Exec(db_, "COMMIT");
        committed_ = true;
    }

private:
    sqlite3* db_;
    bool committed_ = false;
};

// Ping() fails while the data folder's file system has less room than this (a request body's
// most, server/http/Api.h).
constexpr std::uint64_t FreeSpaceReserve = 1 << 20;

// The files of the store, each made or kept 0600 (SQLite gives the -wal and -shm it makes the
// database file's mode).
constexpr const char* DatabaseName = "runs.sqlite";
constexpr const char* LockName = "runs.lock";
bool IsStoreFile(const std::string& name) {
    for (const char* file : {"runs.sqlite", "runs.sqlite-wal", "runs.sqlite-shm", "runs.sqlite-journal", "runs.lock"}) {
        if (name == file) {
            return true;
        }
    }
    return false;
}

// The data folder, made 0700 when it is new. An existing folder of this user that holds nothing
// but the store's files is the store's own and is tightened to 0700 too; any other is the
// operator's choice and is left as it is, with a warning when others may look into it.
void PrepareFolder(const fs::path& dir) {
    std::error_code error;
    if (!fs::exists(dir, error)) {
        if (dir.has_parent_path()) {
            fs::create_directories(dir.parent_path(), error);
        }
        if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
            throw StorageError(dir.string() + ": cannot make the data folder: " + std::strerror(errno));
        }
    }
    struct stat info {};
    if (::stat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        throw StorageError(dir.string() + ": not a folder");
    }
    if ((info.st_mode & 077) == 0) {
        return;
    }
    bool onlyOurs = info.st_uid == ::geteuid();
    for (const auto& entry : fs::directory_iterator(dir, error)) {
        onlyOurs = onlyOurs && IsStoreFile(entry.path().filename().string());
    }
    if (onlyOurs && !error && ::chmod(dir.c_str(), 0700) == 0) {
        return;
    }
    std::fprintf(stderr,
                 "wadamoku-server: warning: %s is open to other users (mode %03o); 0700 keeps the runs private\n",
                 dir.c_str(), static_cast<unsigned>(info.st_mode & 0777));
}

// `path` made (0600) if missing, and tightened to 0600 if it is this user's.
void PrivateFile(const fs::path& path, bool create) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0), 0600);
    if (fd < 0) {
        if (create || errno != ENOENT) {
            throw StorageError(path.string() + ": " + std::strerror(errno));
        }
        return;
    }
    struct stat info {};
    if (::fstat(fd, &info) == 0 && info.st_uid == ::geteuid() && (info.st_mode & 077) != 0) {
        ::fchmod(fd, 0600);
    }
    ::close(fd);
}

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
    std::optional<int> RankOf(const RunRecord& run) override;
    std::optional<std::int64_t> PondOwner(const RunRecord& run) override;
    bool SetHidden(std::int64_t id, bool hidden) override;
    std::int64_t QueueLength() override;
    bool Ping() override;
    NameRecord RecordName(const std::string& name, const std::string& skeleton,
                          const std::string& skeletonVersion) override;

private:
    void Open(const fs::path& dir);
    void Migrate();

    fs::path dir_;
    std::mutex mutex_;
    sqlite3* db_ = nullptr;
    int lockFd_ = -1;
    ProbeCache probe_;
};

SqliteStorage::SqliteStorage(const std::string& dataDir) {
    fs::path dir = fs::path(dataDir).lexically_normal();
    if (dir.filename().empty() && dir.has_parent_path()) {
        dir = dir.parent_path(); // "data/"
    }
    PrepareFolder(dir);
    dir_ = dir;
    const std::string lockPath = (dir / LockName).string();
    lockFd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd_ < 0 || ::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        if (lockFd_ >= 0) {
            ::close(lockFd_);
        }
        throw StorageError(lockPath + ": the data folder is in use by another server (or cannot be locked)");
    }
    try {
        Open(dir);
    } catch (...) {
        sqlite3_close(db_);
        ::close(lockFd_);
        throw;
    }
}

void SqliteStorage::Open(const fs::path& dir) {
    const fs::path path = dir / DatabaseName;
    PrivateFile(path, true);
    PrivateFile(path.string() + "-wal", false);
    PrivateFile(path.string() + "-shm", false);
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        throw StorageError(path.string() + ": " + (db_ != nullptr ? sqlite3_errmsg(db_) : "cannot open"));
    }
    sqlite3_busy_timeout(db_, 5000);
    // FULL: a run answered 202 is on the disk, not only in the WAL's page cache.
    Exec(db_, "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;");
    Migrate();
    // This process owns the file: every lease is a dead server's.
    Exec(db_, "UPDATE runs SET lease_owner = NULL, lease_until = NULL WHERE lease_owner IS NOT NULL");
}

void SqliteStorage::Migrate() {
    const std::vector<Migration>& migrations = Migrations();
    Exec(db_, SchemaVersionSql);
    for (;;) {
        Transaction transaction(db_);
        std::size_t version = 0;
        {
            Statement current(db_, CurrentVersionSql);
            current.Step();
            version = static_cast<std::size_t>(current.Int(0));
        }
        if (version > migrations.size()) {
            throw StorageError(NewerSchemaMessage(static_cast<int>(version)));
        }
        if (version == migrations.size()) {
            try {
                Exec(db_, SchemaCheckSql);
            } catch (const StorageError& e) {
                throw StorageError(MissingTableMessage(e.what()));
            }
            transaction.Commit();
            return;
        }
        Exec(db_, migrations[version].sqlite);
        Statement record(db_, ForSqlite(RecordVersionSql));
        record.Bind(1, static_cast<std::int64_t>(version + 1)).Bind(2, UnixNow()).Run();
        transaction.Commit();
    }
}

SqliteStorage::~SqliteStorage() {
    sqlite3_close(db_);
    ::close(lockFd_);
}

Storage::Added SqliteStorage::AddRun(const NewRun& run) {
    std::lock_guard lock(mutex_);
    Transaction transaction(db_);
    std::optional<std::int64_t> id;
    {
        Statement insert(db_, ForSqlite(InsertSql));
        insert.Bind(1, run.contentHash).Bind(2, run.name).Bind(3, run.replay).Bind(4, run.play);
        insert.Bind(5, std::int64_t{run.windowSize}).Bind(6, run.claimedScore).Bind(7, run.client);
        insert.Bind(8, run.submitted).Bind(9, std::string(run.rejection ? "rejected" : "queued"));
        insert.Bind(10, run.rejection.value_or("")).Bind(11, run.rejection ? run.submitted : std::int64_t{0});
        insert.Bind(12, run.playKey);
        while (insert.Step()) {
            id = insert.Int(0);
        }
    }
    if (!id) {
        // Stored before (and committed then).
        Statement find(db_, "SELECT id FROM runs WHERE content_hash = ?1");
        find.Bind(1, run.contentHash);
        if (!find.Step()) {
            throw StorageError("SQLite: a run neither inserted nor found");
        }
        return {find.Int(0), false};
    }
    transaction.Commit();
    Statement readBack(db_, ForSqlite(ReadBackSql));
    readBack.Bind(1, *id);
    if (!readBack.Step() || readBack.Text(0) != run.contentHash) {
        throw StorageError("SQLite: run " + std::to_string(*id) + " is not there after its commit");
    }
    return {*id, true};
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
    s.Run(); // the step that commits the claim
    return job;
}

bool SqliteStorage::RenewLease(std::int64_t id, const std::string& owner, int leaseSeconds) {
    std::lock_guard lock(mutex_);
    Statement s(db_, ForSqlite(RenewSql));
    return s.Bind(1, UnixNow() + leaseSeconds).Bind(2, id).Bind(3, owner).Run() == 1;
}

bool SqliteStorage::Settle(std::int64_t id, const std::string& owner, const Verdict& v) {
    std::lock_guard lock(mutex_);
    Transaction transaction(db_);
    {
        Statement held(db_, ForSqlite(LeaseHeldSql));
        if (!held.Bind(1, id).Bind(2, owner).Step()) {
            return false;
        }
    }
    std::string status = StatusName(v.status);
    std::int64_t duplicateOf = 0;
    if (v.status == RunStatus::Verified && !v.identity.empty()) {
        Statement holder(db_, ForSqlite(IdentityHolderSql));
        if (holder.Bind(1, v.identity).Step()) {
            if (const std::int64_t other = holder.Int(0); other < id) {
                status = StatusName(RunStatus::Duplicate);
                duplicateOf = other;
            } else {
                Statement displace(db_, ForSqlite(DisplaceSql));
                displace.Bind(1, id).Bind(2, other).Run();
            }
        }
    }
    Statement s(db_, ForSqlite(SettleSql));
    s.Bind(1, status).Bind(2, v.reason).Bind(3, std::int64_t{v.grade});
    s.Bind(4, std::int64_t{v.score}).Bind(5, std::int64_t{v.levels}).Bind(6, std::int64_t{v.frames});
    s.Bind(7, UnixNow()).Bind(8, v.seconds).Bind(9, id).Bind(10, owner);
    if (duplicateOf != 0 || v.identity.empty()) {
        s.BindNull(11);
    } else {
        s.Bind(11, v.identity);
    }
    if (v.pond.empty()) {
        s.BindNull(12);
    } else {
        s.Bind(12, v.pond);
    }
    if (duplicateOf != 0) {
        s.Bind(13, duplicateOf);
    } else {
        s.BindNull(13);
    }
    if (s.Run() != 1) {
        throw StorageError("SQLite: run " + std::to_string(id) + " was held but not settled");
    }
    transaction.Commit();
    return true;
}

void SqliteStorage::ReleaseLeases(const std::string& ownerPrefix) {
    std::lock_guard lock(mutex_);
    Statement s(db_, ForSqlite(ReleaseSql));
    s.Bind(1, ownerPrefix).Run();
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

std::optional<int> SqliteStorage::RankOf(const RunRecord& run) {
    std::lock_guard lock(mutex_);
    Statement on(db_, ForSqlite(OnBoardSql));
    on.Bind(1, run.play).Bind(2, std::int64_t{run.grade}).Bind(3, std::int64_t{run.windowSize}).Bind(4, run.id);
    if (!on.Step() || on.Int(0) == 0) {
        return std::nullopt;
    }
    Statement s(db_, ForSqlite(RankSql));
    s.Bind(1, run.play).Bind(2, std::int64_t{run.grade}).Bind(3, std::int64_t{run.windowSize});
    s.Bind(4, std::int64_t{run.score}).Bind(5, run.id);
    s.Step();
    return static_cast<int>(s.Int(0)) + 1;
}

std::optional<std::int64_t> SqliteStorage::PondOwner(const RunRecord& run) {
    if (run.pond.empty()) {
        return std::nullopt;
    }
    std::lock_guard lock(mutex_);
    Statement s(db_, ForSqlite(PondOwnerSql));
    if (!s.Bind(1, run.pond).Step() || s.Text(1) == run.name) {
        return std::nullopt;
    }
    return s.Int(0);
}

bool SqliteStorage::SetHidden(std::int64_t id, bool hidden) {
    std::lock_guard lock(mutex_);
    Statement s(db_, "UPDATE runs SET hidden = ?1 WHERE id = ?2");
    return s.Bind(1, std::int64_t{hidden ? 1 : 0}).Bind(2, id).Run() == 1;
}

std::int64_t SqliteStorage::QueueLength() {
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT COUNT(*) FROM runs WHERE status = 'queued'");
    s.Step();
    return s.Int(0);
}

bool SqliteStorage::Ping() {
    return probe_.Get([this] {
        // The probe's one page may well fit where a run does not (SQLite writes a transaction
        // again over the WAL's end that a failed one left): a disk with less room than the
        // largest run takes counts as full.
        struct statvfs disk {};
        if (::statvfs(dir_.c_str(), &disk) == 0 &&
            static_cast<std::uint64_t>(disk.f_bavail) * disk.f_frsize < FreeSpaceReserve) {
            return false;
        }
        std::lock_guard lock(mutex_);
        Statement s(db_, ForSqlite(ProbeSql));
        s.Bind(1, UnixNow()).Run();
        return true;
    });
}

NameRecord SqliteStorage::RecordName(const std::string& name, const std::string& skeleton,
                                     const std::string& skeletonVersion) {
    std::lock_guard lock(mutex_);
    Statement insert(db_, ForSqlite(RecordNameSql));
    insert.Bind(1, name).Bind(2, skeleton).Bind(3, skeletonVersion).Bind(4, UnixNow());
    bool recorded = false;
    while (insert.Step()) {
        recorded = true;
    }
    if (recorded) {
        return NameRecord::Recorded;
    }
    Statement find(db_, ForSqlite(FindNameSql));
    return find.Bind(1, name).Step() ? NameRecord::Same : NameRecord::LookAlike;
}

} // namespace

std::unique_ptr<Storage> OpenSqliteStorage(const std::string& dataDir) {
    return std::make_unique<SqliteStorage>(dataDir);
}

} // namespace Server
