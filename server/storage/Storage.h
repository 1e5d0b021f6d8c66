// The runs the server has accepted, in one schema on SQLite (one server process owns the file)
// or PostgreSQL (several servers may share the database). A run answered 202 is in the store
// before the answer leaves, and stays "queued" until a worker settles it: a worker holds a run
// under a lease that it renews while it re-plays; a lease that runs out (its holder died) hands
// the run back to the queue.
//
// Every call either does what it says or throws StorageError: a step that fails (a full disk, a
// lost connection, a commit the database refused) is never taken for success.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Server {

// A storage step failed; nothing the call would have changed can be counted on.
class StorageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Seconds since the Unix epoch.
std::int64_t UnixNow();

// Duplicate: verified, but the same play (ReplayFacts' identity of its re-play) as an earlier run,
// which stands for it: never on a table.
enum class RunStatus { Queued, Verified, Rejected, Duplicate };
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
    // Duplicate runs: the run of the same play that stands for it.
    std::int64_t duplicateOf = 0;
    // Verified runs settled since ponds were kept (empty for older ones): Verdict::pond.
    std::string pond;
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
    run.duplicateOf = row.IsNull(14) ? 0 : row.Int(14);
    run.pond = row.IsNull(15) ? std::string() : row.Text(15);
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
    // Verified: what the re-play did (PlayIdentity), equal for two runs of the same play, and the
    // pond it was played on (PondOf). Empty: not known (the run ranks as runs did before).
    std::string identity;
    std::string pond;
};

struct ScoreQuery {
    int grade = 0;
    int windowSize = 2;
    std::string play;
    int limit = 10;
};

// How RecordName found a name.
enum class NameRecord {
    Recorded,  // new, and its skeleton was free: it is now the skeleton's name
    Same,      // this exact name was recorded before
    LookAlike, // its skeleton is another recorded name's
};

class Storage {
public:
    virtual ~Storage() = default;

    // Stores `run` unless a run of the same content hash is stored: the id of the stored run
    // and whether it is new. Returns only once the run is committed and read back; an id it
    // returns is always stored (a call that throws may still have stored the run: posting it
    // again finds it).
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
    // someone else's now, or settled). A verified verdict whose identity a stored run has
    // settles as a duplicate of the lower id of the two: when that is `id`, the other run
    // becomes the duplicate of `id` (and so do the runs that were its duplicates). The unique
    // index on the identity decides between servers sharing a database.
    virtual bool Settle(std::int64_t id, const std::string& owner, const Verdict& verdict) = 0;
    // Hands the runs leased to owners starting with `ownerPrefix` back to the queue at once.
    virtual void ReleaseLeases(const std::string& ownerPrefix) = 0;

    // The best verified, unhidden runs of a board, best first (ties: the earlier first), each
    // play once (its first verified post).
    virtual std::vector<RunRecord> TopRuns(const ScoreQuery& query) = 0;
    // 1 + the runs on the board of `run` that rank above it; nullopt when `run` is not on its
    // board (not verified, hidden, a copy of an earlier play, or on another name's pond).
    virtual std::optional<int> RankOf(const RunRecord& run) = 0;
    // The first verified, unhidden run on the pond of `run` when it is another name's (the pond
    // is that name's and `run` ranks nowhere), or nullopt.
    virtual std::optional<std::int64_t> PondOwner(const RunRecord& run) = 0;
    virtual bool SetHidden(std::int64_t id, bool hidden) = 0;
    virtual std::int64_t QueueLength() = 0;
    // True when the database can be read and written: a one-row write, made at most once a
    // second (every caller in between gets the last answer). On SQLite also false while the
    // disk has less than a megabyte free.
    virtual bool Ping() = 0;

    // Records `name` under `skeleton` (its confusable skeleton, made by `skeletonVersion` of the
    // library that computes it) unless the name or the skeleton is recorded already. The
    // skeleton's unique index decides between concurrent posts, also those of two servers
    // sharing a database. Names stored in runs before the names table existed are not in it.
    virtual NameRecord RecordName(const std::string& name, const std::string& skeleton,
                                  const std::string& skeletonVersion) = 0;
};

// The last answer of a probe, asked again only once `interval` has passed since the last probe.
// Callers that come while a probe is under way wait for its answer.
class ProbeCache {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    explicit ProbeCache(std::chrono::milliseconds interval = std::chrono::seconds(1),
                        Clock now = std::chrono::steady_clock::now);
    bool Get(const std::function<bool()>& probe);

private:
    std::chrono::milliseconds interval_;
    Clock now_;
    std::mutex mutex_;
    std::optional<std::chrono::steady_clock::time_point> last_;
    bool ok_ = false;
};

// SQLite in `dataDir`/runs.sqlite (WAL). The folder is made 0700 when it is new (or tightened to
// it when it holds nothing but the server's files) and the database files are 0600. Throws
// StorageError when it cannot be opened, or its schema is newer than this server's.
std::unique_ptr<Storage> OpenSqliteStorage(const std::string& dataDir);
// PostgreSQL at `conninfo` (a postgresql:// URI or key=value words). Throws StorageError.
std::unique_ptr<Storage> OpenPostgresStorage(const std::string& conninfo);

} // namespace Server
