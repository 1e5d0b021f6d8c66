// The verification workers: threads that claim queued runs from the store, re-play them and
// settle them. While a worker re-plays it renews its lease; on Stop() it kills its re-play and
// hands the run back to the queue.
#pragma once

#include "server/BoardCache.h"
#include "server/Metrics.h"
#include "server/storage/Storage.h"
#include "server/verify/Verifier.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Server {

// How long a claim holds a run without renewal: a dead server's runs are free again after this.
constexpr int LeaseSeconds = 20;
// A run whose re-play has been started this often without a verdict (each time its server died)
// is rejected rather than tried again.
constexpr int MaxAttempts = 3;

class WorkerPool {
public:
    // `boards` (may be null) is told of each run this pool settles.
    WorkerPool(Storage& storage, VerifierConfig config, Metrics& metrics, int workers, BoardCache* boards = nullptr);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Wakes an idle worker: a run was queued.
    void Notify();
    // Kills the re-plays under way, hands their runs back to the queue, and joins the threads.
    void Stop();

private:
    void Work(int index);
    // Re-plays and settles one claimed job.
    void Verify(const Job& job, const std::string& owner);

    Storage& storage_;
    VerifierConfig config_;
    Metrics& metrics_;
    BoardCache* boards_;
    std::string instance_; // this process's prefix of lease owners
    std::atomic<bool> stopping_{false};
    std::atomic<std::uint64_t> claims_{0};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool pending_ = false;
    std::vector<std::thread> threads_;
};

} // namespace Server
