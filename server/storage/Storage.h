// The runs the server has accepted, in one schema on SQLite (one server process owns the file)
// or PostgreSQL (several servers may share the database). A run answered 202 is in the store
// before the answer leaves, and stays "queued" until a worker settles it: a worker holds a run
// under a lease that it renews while it re-plays; a lease that runs out (its holder died) hands
// the run back to the queue.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Server {

// A step of the store failed (an insert, a commit, a read back): nothing is known to be stored.
class StorageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Seconds since the Unix epoch.
std::int64_t UnixNow();

enum class RunStatus { Queued, Verified, Rejected };
const char* StatusName(RunStatus status);
// The status a stored name stands for (an unknown one is read as queued).
RunStatus StatusFromName(const std::string& name);

// What a submission stores.
struct NewRun {
    std::string name;
    std::string replay; // as submitted
    std::string contentHash;
    std::string playKey; // ReplayFacts::playKey: equal for copies of one play
    std::string play;    // the play version that recorded it
    int windowSize = 2;
    std::optional<int> claimedScore;
    std::string client; // the submitting address
    std::int64_t submitted = 0;
    // Set for a run refused before any re-play: stored as rejected with this reason.
    std::optional<std::string> rejection;
};

struct RunRecord {
    std::int64_t id = 0;
    RunStatus status = RunStatus::Queued;
    std::string name;
    std::string play;
    int windowSize = 2;
    std::optional<int> claimedScore;
    std::int64_t submitted = 0;
    bool hidden = false;
    // Verified runs:
    int grade = -1;
    int score = 0;
    int levels = 0;
    int frames = 0;
    std::int64_t settled = 0;
    // Rejected runs:
    std::string reason;
};

// One row of RunColumns (server/storage/Schema.h) as a RunRecord. `row` is the engine's reader of one
// result row, with Int(column), Text(column) and IsNull(column).
template <typename Row> RunRecord ReadRun(const Row& row) {
    RunRecord run;
    run.id = row.Int(0);
    run.status = StatusFromName(row.Text(1));
    run.name = row.Text(2);
    run.play = row.Text(3);
    run.windowSize = static_cast<int>(row.Int(4));
    if (!row.IsNull(5)) {
        run.claimedScore = static_cast<int>(row.Int(5));
    }
    run.submitted = row.Int(6);
    run.hidden = row.Int(7) != 0;
    run.grade = row.IsNull(8) ? -1 : static_cast<int>(row.Int(8));
    run.score = static_cast<int>(row.Int(9));
    run.levels = static_cast<int>(row.Int(10));
    run.frames = static_cast<int>(row.Int(11));
    run.settled = row.Int(12);
    run.reason = row.Text(13);
    return run;
}

// A run handed to a worker.
struct Job {
    std::int64_t id = 0;
    std::string replay;
    int attempts = 0; // claims so far, this one included
    std::optional<int> claimedScore;
};

// How a re-play settled a run.
struct Verdict {
    // Queued: not settled (the server could not re-play it); the run goes back to the queue.
    RunStatus status = RunStatus::Rejected;
    std::string reason; // rejected
    int grade = -1;     // verified
    int score = 0;
    int levels = 0;
    int frames = 0;
    double seconds = 0; // the re-play's wall time
};

struct ScoreQuery {
    int grade = 0;
    int windowSize = 2;
    std::string play;
    int limit = 10;
};

class Storage {
public:
    virtual ~Storage() = default;

    // Stores `run` unless a run of the same content hash is stored: the id of the stored run
    // and whether it is new.
    struct Added {
        std::int64_t id = 0;
        bool created = false;
    };
    virtual Added AddRun(const NewRun& run) = 0;
    virtual std::optional<RunRecord> GetRun(std::int64_t id) = 0;
    virtual std::optional<std::string> GetReplay(std::int64_t id) = 0;

    // The oldest queued run not under a live lease, now leased to `owner` for `leaseSeconds`.
    virtual std::optional<Job> ClaimJob(const std::string& owner, int leaseSeconds) = 0;
    // Pushes the lease of `owner` on run `id` on. False when the lease is no longer theirs.
    virtual bool RenewLease(std::int64_t id, const std::string& owner, int leaseSeconds) = 0;
    // Settles run `id` if `owner` still holds it. False when the lease was lost (the run is
    // someone else's now, or settled).
    virtual bool Settle(std::int64_t id, const std::string& owner, const Verdict& verdict) = 0;
    // Hands the runs leased to owners starting with `ownerPrefix` back to the queue at once.
    virtual void ReleaseLeases(const std::string& ownerPrefix) = 0;

    // The best verified, unhidden runs of a board, best first (ties: the earlier first), each
    // play once (its first verified post).
    virtual std::vector<RunRecord> TopRuns(const ScoreQuery& query) = 0;
    // 1 + the verified, unhidden runs of the same board that rank above run `id`.
    virtual int RankOf(const RunRecord& run) = 0;
    virtual bool SetHidden(std::int64_t id, bool hidden) = 0;
    virtual std::int64_t QueueLength() = 0;
    // True when the database answers.
    virtual bool Ping() = 0;
};

// SQLite in `dataDir`/runs.sqlite (WAL). Throws std::runtime_error when it cannot be opened.
std::unique_ptr<Storage> OpenSqliteStorage(const std::string& dataDir);
// PostgreSQL at `conninfo` (a postgresql:// URI or key=value words). Throws std::runtime_error.
std::unique_ptr<Storage> OpenPostgresStorage(const std::string& conninfo);

} // namespace Server
