// The workers when the store cannot take a verdict: the run stays queued, is re-played later and
// settled once the store takes it, and the worker goes on with the next runs.
#include "server/verify/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace Server;

// A SQLite store whose Settle fails (throws, as on a full disk) the first `settleFailures` times.
class FailingSettles final : public Storage {
public:
    FailingSettles(std::unique_ptr<Storage> inner, int settleFailures)
        : inner_(std::move(inner)), failures_(settleFailures) {}

    Added AddRun(const NewRun& run) override { return inner_->AddRun(run); }
    std::optional<RunRecord> GetRun(std::int64_t id) override { return inner_->GetRun(id); }
    std::optional<std::string> GetReplay(std::int64_t id) override { return inner_->GetReplay(id); }
    std::optional<Job> ClaimJob(const std::string& owner, int leaseSeconds) override {
        auto job = inner_->ClaimJob(owner, leaseSeconds);
        if (job) {
            std::lock_guard lock(mutex_);
            claims.push_back(*job);
        }
        return job;
    }
    bool RenewLease(std::int64_t id, const std::string& owner, int leaseSeconds) override {
        return inner_->RenewLease(id, owner, leaseSeconds);
    }
    bool Settle(std::int64_t id, const std::string& owner, const Verdict& verdict) override {
        if (failures_-- > 0) {
            throw StorageError("SQLite: step: database or disk is full");
        }
        return inner_->Settle(id, owner, verdict);
    }
    void ReleaseLeases(const std::string& ownerPrefix) override { inner_->ReleaseLeases(ownerPrefix); }
    std::vector<RunRecord> TopRuns(const ScoreQuery& query) override { return inner_->TopRuns(query); }
    std::optional<int> RankOf(const RunRecord& run) override { return inner_->RankOf(run); }
    std::optional<std::int64_t> PondOwner(const RunRecord& run) override { return inner_->PondOwner(run); }
    bool SetHidden(std::int64_t id, bool hidden) override { return inner_->SetHidden(id, hidden); }
    std::int64_t QueueLength() override { return inner_->QueueLength(); }
    bool Ping() override { return inner_->Ping(); }
    NameRecord RecordName(const std::string& name, const std::string& skeleton,
                          const std::string& skeletonVersion) override {
        return inner_->RecordName(name, skeleton, skeletonVersion);
    }

    std::vector<Job> Claims() {
        std::lock_guard lock(mutex_);
        return claims;
    }

private:
    std::unique_ptr<Storage> inner_;
    std::atomic<int> failures_;
    std::mutex mutex_;
    std::vector<Job> claims;
};

NewRun Unreadable(const std::string& hash) {
    NewRun run;
    run.name = "alice";
    run.replay = "not a replay " + hash; // rejected by the verifier without a re-play
    run.contentHash = hash;
    run.playKey = hash;
    run.play = "1.0.0";
    run.client = "127.0.0.1";
    run.submitted = UnixNow();
    return run;
}

TEST(WorkerPool, AVerdictThatIsNotStoredLeavesTheRunQueuedUntilItIs) {
    const fs::path dir = fs::path(WADAMOKU_TEST_TMP) / "workerpool";
    fs::remove_all(dir);
    FailingSettles store(OpenSqliteStorage(dir.string()), 2);
    const auto first = store.AddRun(Unreadable("first")).id;
    const auto second = store.AddRun(Unreadable("second")).id;
    Metrics metrics;
    VerifierConfig config{"/nonexistent/wadamoku", (dir / "tmp").string(), {}};
    WorkerPool pool(store, config, metrics, 1);
    pool.Notify();
    // Bounded only so that a broken pool fails rather than hangs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (store.QueueLength() > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    pool.Stop();

    for (const auto id : {first, second}) {
        const auto run = store.GetRun(id);
        EXPECT_EQ(run->status, RunStatus::Rejected) << id;
        EXPECT_NE(run->reason.find("replay"), std::string::npos) << run->reason;
    }
    const auto claims = store.Claims();
    ASSERT_EQ(claims.size(), 4u) << "the first run re-played until its verdict was stored, then the second";
    for (std::size_t i = 0; i < claims.size(); ++i) {
        EXPECT_EQ(claims[i].id, i < 3 ? first : second) << i;
        EXPECT_EQ(claims[i].attempts, 1) << "a verdict the store lost is not the run's attempt";
    }
    EXPECT_EQ(metrics.rejected, 2u);
}

} // namespace
