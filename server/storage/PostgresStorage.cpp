// The PostgreSQL engine: a few connections shared by the threads; several servers may use the
// same database at once (claims skip the rows another server has locked).
#include "server/storage/Schema.h"
#include "server/storage/Storage.h"

#include <libpq-fe.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace Server {

namespace {

using Param = std::optional<std::string>;

// A query's result, cleared when it goes.
class Result {
public:
    explicit Result(PGresult* result) : result_(result) {}
    ~Result() { PQclear(result_); }
    Result(Result&& other) noexcept : result_(std::exchange(other.result_, nullptr)) {}
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;

    bool Ok() const {
        const ExecStatusType status = PQresultStatus(result_);
        return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    }
    std::string Error() const {
        std::string message = PQresultErrorMessage(result_);
        while (!message.empty() && message.back() == '\n') {
            message.pop_back();
        }
        return message;
    }
    int Rows() const { return PQntuples(result_); }
    // The command's tag: "COMMIT" for a COMMIT that committed, "ROLLBACK" for one of a failed
    // transaction.
    std::string Tag() const { return PQcmdStatus(result_); }
    int Changed() const { return std::atoi(PQcmdTuples(result_)); }
    bool IsNull(int row, int column) const { return PQgetisnull(result_, row, column) != 0; }
    std::string Text(int row, int column) const {
        return std::string(PQgetvalue(result_, row, column), PQgetlength(result_, row, column));
    }
    std::int64_t Int(int row, int column) const { return std::atoll(PQgetvalue(result_, row, column)); }

private:
    PGresult* result_;
};

std::string Str(std::int64_t value) {
    return std::to_string(value);
}

Param OptionalInt(std::optional<int> value) {
    return value ? Param(std::to_string(*value)) : std::nullopt;
}

// One row of a Result, as ReadRun reads it.
struct ResultRow {
    const Result& result;
    int row;
    std::int64_t Int(int column) const { return result.Int(row, column); }
    std::string Text(int column) const { return result.Text(row, column); }
    bool IsNull(int column) const { return result.IsNull(row, column); }
};

class PostgresStorage final : public Storage {
public:
    explicit PostgresStorage(const std::string& conninfo);
    ~PostgresStorage() override;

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
    // A connection of the pool, given back when it goes.
    class Borrowed {
    public:
        explicit Borrowed(PostgresStorage& self) : self_(self), conn_(self.Borrow()) {}
        ~Borrowed() { self_.Return(conn_); }
        Borrowed(const Borrowed&) = delete;
        Borrowed& operator=(const Borrowed&) = delete;
        PGconn* get() const { return conn_; }

    private:
        PostgresStorage& self_;
        PGconn* conn_;
    };

    // Runs one statement on a free connection (reconnecting a broken one once: every statement
    // run alone is one that may be sent twice).
    Result Exec(const std::string& sql, const std::vector<Param>& params = {});
    // Runs body(conn) between BEGIN and a COMMIT that must report it committed; rolls back and
    // throws on any failure. Its statements are not sent again after a lost connection: the
    // outcome of a commit whose answer was lost is not known.
    template <typename Body> auto InTransaction(Body&& body);
    void Migrate();
    PGconn* Borrow();
    void Return(PGconn* conn);

    static constexpr std::size_t PoolSize = 4;
    std::string conninfo_;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<PGconn*> all_;
    std::vector<PGconn*> free_;
    ProbeCache probe_;
};

// Runs `sql` on `conn`. `retry`: a connection found broken (a restarted database) is made again
// and the statement sent once more.
Result Run(PGconn* conn, const std::string& sql, const std::vector<Param>& params = {}, bool retry = false) {
    std::vector<const char*> values;
    for (const Param& p : params) {
        values.push_back(p ? p->c_str() : nullptr);
    }
    for (int attempt = 0;; ++attempt) {
        // A statement without parameters may hold several (a migration).
        Result result(params.empty() ? PQexec(conn, sql.c_str())
                                     : PQexecParams(conn, sql.c_str(), static_cast<int>(values.size()), nullptr,
                                                    values.data(), nullptr, nullptr, 0));
        if (PQstatus(conn) != CONNECTION_OK && retry && attempt == 0) {
            PQreset(conn);
            continue;
        }
        if (!result.Ok()) {
            std::string message = result.Error();
            if (message.empty()) {
                message = PQerrorMessage(conn);
                while (!message.empty() && message.back() == '\n') {
                    message.pop_back();
                }
            }
            throw StorageError("PostgreSQL: " + message);
        }
        return result;
    }
}

PGconn* Connect(const std::string& conninfo) {
    PGconn* conn = PQconnectdb(conninfo.c_str());
    if (PQstatus(conn) != CONNECTION_OK) {
        std::string message = PQerrorMessage(conn);
        PQfinish(conn);
        while (!message.empty() && message.back() == '\n') {
            message.pop_back();
        }
        throw StorageError("PostgreSQL: " + message);
    }
    // The server's notices ("already exists, skipping") are not news.
    PQsetNoticeProcessor(
        conn, [](void*, const char*) {}, nullptr);
    return conn;
}

PostgresStorage::PostgresStorage(const std::string& conninfo) : conninfo_(conninfo) {
    for (std::size_t i = 0; i < PoolSize; ++i) {
        try {
            all_.push_back(Connect(conninfo));
        } catch (...) {
            for (PGconn* conn : all_) {
                PQfinish(conn);
            }
            throw;
        }
    }
    free_ = all_;
    try {
        Migrate();
    } catch (...) {
        for (PGconn* conn : all_) {
            PQfinish(conn);
        }
        throw;
    }
}

template <typename Body> auto PostgresStorage::InTransaction(Body&& body) {
    const Borrowed conn(*this);
    Run(conn.get(), "BEGIN", {}, true);
    try {
        auto value = body(conn.get());
        const Result committed = Run(conn.get(), "COMMIT");
        if (committed.Tag() != "COMMIT") {
            throw StorageError("PostgreSQL: the transaction was rolled back (" + committed.Tag() + ")");
        }
        return value;
    } catch (...) {
        // Never back to the pool inside a transaction (a broken connection is made again by
        // the next BEGIN).
        if (PQstatus(conn.get()) == CONNECTION_OK && PQtransactionStatus(conn.get()) != PQTRANS_IDLE) {
            PQclear(PQexec(conn.get(), "ROLLBACK"));
        }
        throw;
    }
}

void PostgresStorage::Migrate() {
    const std::vector<Migration>& migrations = Migrations();
    for (bool done = false; !done;) {
        done = InTransaction([&](PGconn* conn) {
            // Servers starting together take turns (this key also keeps out the first servers'
            // session lock around their CREATE TABLE).
            Run(conn, "SELECT pg_advisory_xact_lock(7270001)");
            Run(conn, SchemaVersionSql);
            const auto version = static_cast<std::size_t>(Run(conn, CurrentVersionSql).Int(0, 0));
            if (version > migrations.size()) {
                throw StorageError(NewerSchemaMessage(static_cast<int>(version)));
            }
            if (version == migrations.size()) {
                try {
                    Run(conn, SchemaCheckSql);
                } catch (const StorageError& e) {
                    throw StorageError(MissingTableMessage(e.what()));
                }
                return true;
            }
            Run(conn, migrations[version].postgres);
            Run(conn, RecordVersionSql, {Str(static_cast<std::int64_t>(version + 1)), Str(UnixNow())});
            return false;
        });
    }
}

PostgresStorage::~PostgresStorage() {
    for (PGconn* conn : all_) {
        PQfinish(conn);
    }
}

PGconn* PostgresStorage::Borrow() {
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [&] { return !free_.empty(); });
    PGconn* conn = free_.back();
    free_.pop_back();
    return conn;
}

void PostgresStorage::Return(PGconn* conn) {
    {
        std::lock_guard lock(mutex_);
        free_.push_back(conn);
    }
    freed_.notify_one();
}

Result PostgresStorage::Exec(const std::string& sql, const std::vector<Param>& params) {
    const Borrowed conn(*this);
    return Run(conn.get(), sql, params, true);
}

Storage::Added PostgresStorage::AddRun(const NewRun& run) {
    const std::vector<Param> params = {run.contentHash,
                                       run.name,
                                       run.replay,
                                       run.play,
                                       Str(run.windowSize),
                                       OptionalInt(run.claimedScore),
                                       run.client,
                                       Str(run.submitted),
                                       std::string(run.rejection ? "rejected" : "queued"),
                                       run.rejection.value_or(""),
                                       Str(run.rejection ? run.submitted : 0),
                                       run.playKey};
    const Added added = InTransaction([&](PGconn* conn) {
        const Result inserted = Run(conn, InsertSql, params);
        if (inserted.Rows() == 1) {
            return Added{inserted.Int(0, 0), true};
        }
        // A run of this content was committed before (a concurrent insert of it is waited for).
        const Result found = Run(conn, "SELECT id FROM runs WHERE content_hash = $1", {run.contentHash});
        if (found.Rows() != 1) {
            throw StorageError("PostgreSQL: a run neither inserted nor found");
        }
        return Added{found.Int(0, 0), false};
    });
    if (added.created) {
        const Result stored = Exec(ReadBackSql, {Str(added.id)});
        if (stored.Rows() != 1 || stored.Text(0, 0) != run.contentHash) {
            throw StorageError("PostgreSQL: run " + std::to_string(added.id) + " is not there after its commit");
        }
    }
    return added;
}

std::optional<RunRecord> PostgresStorage::GetRun(std::int64_t id) {
    const Result r = Exec(Fill("SELECT {columns} FROM runs WHERE id = $1", "columns", RunColumns), {Str(id)});
    return r.Rows() == 1 ? std::optional(ReadRun(ResultRow{r, 0})) : std::nullopt;
}

std::optional<std::string> PostgresStorage::GetReplay(std::int64_t id) {
    const Result r = Exec("SELECT replay FROM runs WHERE id = $1", {Str(id)});
    return r.Rows() == 1 ? std::optional(r.Text(0, 0)) : std::nullopt;
}

std::optional<Job> PostgresStorage::ClaimJob(const std::string& owner, int leaseSeconds) {
    const std::int64_t now = UnixNow();
    const Result r =
        Exec(Fill(ClaimSql, "lock", " FOR UPDATE SKIP LOCKED"), {owner, Str(now + leaseSeconds), Str(now)});
    if (r.Rows() != 1) {
        return std::nullopt;
    }
    return Job{r.Int(0, 0), r.Text(0, 1), static_cast<int>(r.Int(0, 2)),
               r.IsNull(0, 3) ? std::nullopt : std::optional(static_cast<int>(r.Int(0, 3)))};
}

bool PostgresStorage::RenewLease(std::int64_t id, const std::string& owner, int leaseSeconds) {
    return Exec(RenewSql, {Str(UnixNow() + leaseSeconds), Str(id), owner}).Changed() == 1;
}

bool PostgresStorage::Settle(std::int64_t id, const std::string& owner, const Verdict& v) {
    return InTransaction([&](PGconn* conn) {
        if (Run(conn, Fill(LeaseHeldSql, "lock", " FOR UPDATE"), {Str(id), owner}).Rows() != 1) {
            return false;
        }
        std::string status = StatusName(v.status);
        Param duplicateOf;
        if (v.status == RunStatus::Verified && !v.identity.empty()) {
            // Settles of one identity take turns, also on other servers: the holder read below is
            // the one committed, and the unique index is never raced into (were it, the settle
            // fails and the run is re-played later).
            Run(conn, "SELECT pg_advisory_xact_lock(7270002, hashtext($1))", {v.identity});
            const Result holder = Run(conn, Fill(IdentityHolderSql, "lock", " FOR UPDATE"), {v.identity});
            if (holder.Rows() == 1) {
                if (const std::int64_t other = holder.Int(0, 0); other < id) {
                    status = StatusName(RunStatus::Duplicate);
                    duplicateOf = Str(other);
                } else {
                    Run(conn, DisplaceSql, {Str(id), Str(other)});
                }
            }
        }
        const Param identity = duplicateOf || v.identity.empty() ? Param() : Param(v.identity);
        const Param pond = v.pond.empty() ? Param() : Param(v.pond);
        const Result r = Run(conn, SettleSql,
                             {status, v.reason, Str(v.grade), Str(v.score), Str(v.levels), Str(v.frames),
                              Str(UnixNow()), std::to_string(v.seconds), Str(id), owner, identity, pond, duplicateOf});
        if (r.Changed() != 1) {
            throw StorageError("PostgreSQL: run " + std::to_string(id) + " was held but not settled");
        }
        return true;
    });
}

void PostgresStorage::ReleaseLeases(const std::string& ownerPrefix) {
    Exec(ReleaseSql, {ownerPrefix});
}

std::vector<RunRecord> PostgresStorage::TopRuns(const ScoreQuery& q) {
    const Result r = Exec(Fill(TopSql, "columns", RunColumns), {q.play, Str(q.grade), Str(q.windowSize), Str(q.limit)});
    std::vector<RunRecord> runs;
    for (int row = 0; row < r.Rows(); ++row) {
        runs.push_back(ReadRun(ResultRow{r, row}));
    }
    return runs;
}

std::optional<int> PostgresStorage::RankOf(const RunRecord& run) {
    const std::vector<Param> board = {run.play, Str(run.grade), Str(run.windowSize)};
    std::vector<Param> on = board;
    on.push_back(Str(run.id));
    if (Exec(OnBoardSql, on).Int(0, 0) == 0) {
        return std::nullopt;
    }
    std::vector<Param> rank = board;
    rank.push_back(Str(run.score));
    rank.push_back(Str(run.id));
    return static_cast<int>(Exec(RankSql, rank).Int(0, 0)) + 1;
}

std::optional<std::int64_t> PostgresStorage::PondOwner(const RunRecord& run) {
    if (run.pond.empty()) {
        return std::nullopt;
    }
    const Result r = Exec(PondOwnerSql, {run.pond});
    if (r.Rows() != 1 || r.Text(0, 1) == run.name) {
        return std::nullopt;
    }
    return r.Int(0, 0);
}

bool PostgresStorage::SetHidden(std::int64_t id, bool hidden) {
    return Exec("UPDATE runs SET hidden = $1 WHERE id = $2", {Str(hidden ? 1 : 0), Str(id)}).Changed() == 1;
}

std::int64_t PostgresStorage::QueueLength() {
    return Exec("SELECT COUNT(*) FROM runs WHERE status = 'queued'").Int(0, 0);
}

bool PostgresStorage::Ping() {
    return probe_.Get([this] {
        Exec(ProbeSql, {Str(UnixNow())});
        return true;
    });
}

NameRecord PostgresStorage::RecordName(const std::string& name, const std::string& skeleton,
                                       const std::string& skeletonVersion) {
    // A conflicting insert under way elsewhere is waited for, so the name looked for next is
    // committed if it is there at all.
    if (Exec(RecordNameSql, {name, skeleton, skeletonVersion, Str(UnixNow())}).Rows() == 1) {
        return NameRecord::Recorded;
    }
    return Exec(FindNameSql, {name}).Rows() == 1 ? NameRecord::Same : NameRecord::LookAlike;
}

} // namespace

std::unique_ptr<Storage> OpenPostgresStorage(const std::string& conninfo) {
    return std::make_unique<PostgresStorage>(conninfo);
}

} // namespace Server
