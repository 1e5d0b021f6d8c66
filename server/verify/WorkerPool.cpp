#include "server/verify/WorkerPool.h"

#include <chrono>
#include <cstdio>
#include <random>
#include <unistd.h>

namespace Server {

namespace {

// A name no other server process shares: host, pid and a random word.
std::string InstanceName() {
    char host[64] = {};
    gethostname(host, sizeof host - 1);
    std::random_device random;
    char word[16];
    std::snprintf(word, sizeof word, "%08x", random());
    return std::string(host) + ":" + std::to_string(getpid()) + ":" + word + ":";
}

} // namespace

WorkerPool::WorkerPool(Storage& storage, VerifierConfig config, Metrics& metrics, int workers, BoardCache* boards)
    : storage_(storage), config_(std::move(config)), metrics_(metrics), boards_(boards), instance_(InstanceName()) {
    for (int i = 0; i < workers; ++i) {
        threads_.emplace_back([this, i] { Work(i); });
    }
}

WorkerPool::~WorkerPool() {
    Stop();
}

void WorkerPool::Notify() {
    {
        std::lock_guard lock(mutex_);
        pending_ = true;
    }
    wake_.notify_one();
}

void WorkerPool::Stop() {
    stopping_ = true;
    wake_.notify_all();
    for (std::thread& thread : threads_) {
        if (thread.joinable()) {
            thread.join();
        }
    }
    threads_.clear();
    try {
        storage_.ReleaseLeases(instance_);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "wadamoku-server: releasing the leases: %s\n", e.what());
    }
}

void WorkerPool::Work(int index) {
    while (!stopping_) {
        // Ends in ':' so that it is no other owner's prefix (ReleaseLeases takes a prefix).
        const std::string owner = instance_ + std::to_string(index) + ":" + std::to_string(++claims_) + ":";
        std::optional<Job> job;
        try {
            job = storage_.ClaimJob(owner, LeaseSeconds);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "wadamoku-server: claiming a run: %s\n", e.what());
        }
        if (job) {
            Verify(*job, owner);
            continue;
        }
        // Nothing to do: wait for a submission here, or look again soon for those of other
        // servers and for expired leases.
        std::unique_lock lock(mutex_);
        wake_.wait_for(lock, std::chrono::seconds(1), [&] { return pending_ || stopping_.load(); });
        pending_ = false;
    }
}

void WorkerPool::Verify(const Job& job, const std::string& owner) {
    Verdict verdict;
    if (job.attempts > MaxAttempts) {
        verdict.reason = "the re-play was started " + std::to_string(MaxAttempts) + " times without a verdict";
    } else {
        auto lastRenewal = std::chrono::steady_clock::now();
        bool leaseLost = false;
        auto keepGoing = [&] {
            if (std::chrono::steady_clock::now() - lastRenewal >= std::chrono::seconds(LeaseSeconds / 4)) {
                lastRenewal = std::chrono::steady_clock::now();
                try {
                    leaseLost = !storage_.RenewLease(job.id, owner, LeaseSeconds);
                } catch (const std::exception&) {
                    // The database is away for now: the lease may still hold; try again next time.
                }
            }
            return !stopping_ && !leaseLost;
        };
        verdict = VerifyReplay(job.replay, job.claimedScore, config_, keepGoing);
    }
    if (verdict.status == RunStatus::Queued) {
        std::fprintf(stderr, "wadamoku-server: run %lld not verified, back to the queue: %s\n",
                     static_cast<long long>(job.id), verdict.reason.c_str());
        // The lease runs out and the run is claimed again (or released at Stop()).
        if (!stopping_) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
        return;
    }
    bool settled = false;
    try {
        const BoardCache::Change change(boards_);
        settled = storage_.Settle(job.id, owner, verdict);
    } catch (const std::exception& e) {
        // A verdict that is not stored does not count: the run stays queued and is re-played
        // later. It is handed back at once, the attempt not counted (the run is not to blame);
        // if the database cannot take that either, the lease runs out instead.
        std::fprintf(stderr, "wadamoku-server: run %lld %s but the verdict was not stored, back to the queue: %s\n",
                     static_cast<long long>(job.id), StatusName(verdict.status), e.what());
        try {
            storage_.ReleaseLeases(owner);
        } catch (const std::exception&) {
        }
        if (!stopping_) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
        return;
    }
    metrics_.ObserveVerification(verdict.seconds);
    const bool ok = verdict.status == RunStatus::Verified;
    if (settled) {
        (ok ? metrics_.verified : metrics_.rejected) += 1;
    }
    std::fprintf(stderr, "wadamoku-server: run %lld %s%s in %.3f s: %s\n", static_cast<long long>(job.id),
                 StatusName(verdict.status), settled ? "" : " (lease lost, not recorded)", verdict.seconds,
                 ok ? ("grade " + std::to_string(verdict.grade) + " score " + std::to_string(verdict.score)).c_str()
                    : verdict.reason.c_str());
}

} // namespace Server
