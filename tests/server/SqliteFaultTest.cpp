// The SQLite engine on a disk that fails: a shim over SQLite's own file layer (installed as the
// default VFS for these tests) fails the writes, truncations and syncs from a chosen one on, as a
// full disk does, or just that one. Whatever fails, a run AddRun answered with an id is stored
// under that id, and the store goes on once the disk takes writes again. Also the folder's and
// files' modes.
#include "server/storage/Storage.h"

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace Server;

// ---- the failing disk ------------------------------------------------------------------------

struct Disk {
    // The write-like calls (xWrite, xTruncate, xSync) to let through before failing; negative:
    // none fails.
    std::atomic<int> failAfter{-1};
    // True: every call after the first failure fails too (a full disk); false: that one only.
    std::atomic<bool> staysFull{true};
    std::atomic<int> failures{0};

    void Heal() { failAfter = -1; }
    // True when this call is to fail.
    bool Fails() {
        int left = failAfter.load();
        while (left >= 0) {
            if (left == 0) {
                if (!staysFull) {
                    failAfter = -1;
                }
                ++failures;
                return true;
            }
            if (failAfter.compare_exchange_weak(left, left - 1)) {
                return false;
            }
        }
        return false;
    }
};
Disk disk;

struct ShimFile {
    sqlite3_file base;
    sqlite3_file* real; // right after this struct, in the same allocation
};
sqlite3_file* Real(sqlite3_file* file) {
    return reinterpret_cast<ShimFile*>(file)->real;
}

int ShimClose(sqlite3_file* f) {
    return Real(f)->pMethods != nullptr ? Real(f)->pMethods->xClose(Real(f)) : SQLITE_OK;
}
int ShimRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
    return Real(f)->pMethods->xRead(Real(f), buffer, amount, offset);
}
int ShimWrite(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
    return disk.Fails() ? SQLITE_FULL : Real(f)->pMethods->xWrite(Real(f), buffer, amount, offset);
}
int ShimTruncate(sqlite3_file* f, sqlite3_int64 size) {
    return disk.Fails() ? SQLITE_IOERR_TRUNCATE : Real(f)->pMethods->xTruncate(Real(f), size);
}
int ShimSync(sqlite3_file* f, int flags) {
    return disk.Fails() ? SQLITE_IOERR_FSYNC : Real(f)->pMethods->xSync(Real(f), flags);
}
int ShimFileSize(sqlite3_file* f, sqlite3_int64* size) {
    return Real(f)->pMethods->xFileSize(Real(f), size);
}
int ShimLock(sqlite3_file* f, int level) {
    return Real(f)->pMethods->xLock(Real(f), level);
}
int ShimUnlock(sqlite3_file* f, int level) {
    return Real(f)->pMethods->xUnlock(Real(f), level);
}
int ShimCheckReservedLock(sqlite3_file* f, int* out) {
    return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
}
int ShimFileControl(sqlite3_file* f, int op, void* arg) {
    return Real(f)->pMethods->xFileControl(Real(f), op, arg);
}
int ShimSectorSize(sqlite3_file* f) {
    return Real(f)->pMethods->xSectorSize(Real(f));
}
int ShimDeviceCharacteristics(sqlite3_file* f) {
    return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
}
int ShimShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    return Real(f)->pMethods->xShmMap(Real(f), region, size, extend, out);
}
int ShimShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
}
void ShimShmBarrier(sqlite3_file* f) {
    Real(f)->pMethods->xShmBarrier(Real(f));
}
int ShimShmUnmap(sqlite3_file* f, int deleteFlag) {
    return Real(f)->pMethods->xShmUnmap(Real(f), deleteFlag);
}

// Version 2: no memory-mapped reads (xFetch), so every write goes through xWrite.
const sqlite3_io_methods shimMethods = {2,
                                        ShimClose,
                                        ShimRead,
                                        ShimWrite,
                                        ShimTruncate,
                                        ShimSync,
                                        ShimFileSize,
                                        ShimLock,
                                        ShimUnlock,
                                        ShimCheckReservedLock,
                                        ShimFileControl,
                                        ShimSectorSize,
                                        ShimDeviceCharacteristics,
                                        ShimShmMap,
                                        ShimShmLock,
                                        ShimShmBarrier,
                                        ShimShmUnmap,
                                        nullptr,
                                        nullptr};

sqlite3_vfs* realVfs = nullptr;
sqlite3_vfs shimVfs;

int ShimOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    auto* shim = reinterpret_cast<ShimFile*>(file);
    shim->real = reinterpret_cast<sqlite3_file*>(shim + 1);
    shim->real->pMethods = nullptr;
    const int rc = realVfs->xOpen(realVfs, name, shim->real, flags, outFlags);
    file->pMethods = shim->real->pMethods != nullptr ? &shimMethods : nullptr;
    return rc;
}

// The shim as SQLite's default while a test runs.
class SqliteFaultTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        realVfs = sqlite3_vfs_find(nullptr);
        shimVfs = *realVfs;
        shimVfs.zName = "wadamoku-failing-disk";
        shimVfs.szOsFile = static_cast<int>(sizeof(ShimFile)) + realVfs->szOsFile;
        shimVfs.xOpen = ShimOpen;
        sqlite3_vfs_register(&shimVfs, 1);
    }
    static void TearDownTestSuite() {
        sqlite3_vfs_unregister(&shimVfs);
        sqlite3_vfs_register(realVfs, 1);
    }
    void SetUp() override {
        disk.Heal();
        disk.staysFull = true;
        disk.failures = 0;
        dir_ = fs::path(WADAMOKU_TEST_TMP) / "sqlite-faults" /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir_);
    }
    void TearDown() override { disk.Heal(); }

    static NewRun Run(const std::string& hash) {
        NewRun run;
        run.name = "alice";
        run.replay = "replay " + hash + std::string(3000, 'x'); // a page or so
        run.contentHash = hash;
        run.playKey = "play of " + hash;
        run.play = "1.0.0";
        run.client = "127.0.0.1";
        run.submitted = UnixNow();
        return run;
    }
    fs::path dir_;
};

// ---- the cases -------------------------------------------------------------------------------

TEST_F(SqliteFaultTest, ARunAnsweredWithAnIdIsStoredWhicheverWriteFails) {
    for (const bool staysFull : {true, false}) {
        // k: the write-like call of AddRun that fails; the sweep ends once AddRun needs fewer.
        for (int k = 0;; ++k) {
            SCOPED_TRACE((staysFull ? "full disk from write " : "write ") + std::to_string(k) + " failing");
            fs::remove_all(dir_);
            std::set<std::int64_t> acknowledged;
            std::optional<std::int64_t> during;
            std::int64_t after = 0;
            {
                const auto store = OpenSqliteStorage(dir_.string());
                acknowledged.insert(store->AddRun(Run("before")).id);
                disk.failures = 0;
                disk.staysFull = staysFull;
                disk.failAfter = k;
                try {
                    during = store->AddRun(Run("during")).id;
                } catch (const StorageError&) {
                }
                const bool failed = disk.failures > 0;
                disk.Heal();
                if (!failed) {
                    EXPECT_TRUE(during.has_value());
                    EXPECT_GT(k, 0) << "AddRun writes nothing";
                    break;
                }
                if (during) {
                    EXPECT_TRUE(acknowledged.insert(*during).second);
                }
                // The store goes on: a new run takes an id of its own, and a re-post of the
                // failed one finds it or stores it.
                after = store->AddRun(Run("after")).id;
                EXPECT_TRUE(acknowledged.insert(after).second) << "id " << after << " handed out twice";
                const auto again = store->AddRun(Run("during"));
                EXPECT_TRUE(!during || (!again.created && again.id == *during));
                EXPECT_TRUE(store->Ping());
            }
            // What a restarted server finds (the WAL recovered, the failure's leftovers gone).
            const auto store = OpenSqliteStorage(dir_.string());
            for (const auto& [hash, id] :
                 {std::pair<std::string, std::optional<std::int64_t>>{"during", during}, {"after", after}}) {
                if (id) {
                    const auto run = store->GetReplay(*id);
                    ASSERT_TRUE(run.has_value()) << hash << " was answered id " << *id << " but is not stored";
                    EXPECT_EQ(run->substr(0, 7 + hash.size()), "replay " + hash);
                }
            }
            if (k > 200) {
                FAIL() << "the sweep does not end";
            }
        }
    }
}

TEST_F(SqliteFaultTest, EveryWriteThrowsWhileTheDiskIsFullAndReadsGoOn) {
    const auto store = OpenSqliteStorage(dir_.string());
    const auto claimed = store->AddRun(Run("claimed")).id;
    const auto id = store->AddRun(Run("queued")).id;
    const auto job = store->ClaimJob("w", 20);
    ASSERT_TRUE(job && job->id == claimed);
    const Verdict verdict{RunStatus::Verified, "", 0, 100, 3, 6000, 0.1, "the play", "the pond"};
    disk.failAfter = 0;
    EXPECT_FALSE(store->Ping()) << "the first probe finds the disk full";
    const std::vector<std::pair<const char*, std::function<void()>>> writes = {
        {"AddRun", [&] { store->AddRun(Run("new")); }},
        {"ClaimJob", [&] { store->ClaimJob("v", 20); }},
        {"RenewLease", [&] { store->RenewLease(claimed, "w", 60); }},
        {"Settle", [&] { store->Settle(claimed, "w", verdict); }},
        {"SetHidden", [&] { store->SetHidden(id, true); }},
        {"ReleaseLeases", [&] { store->ReleaseLeases("w"); }},
        {"RecordName", [&] { store->RecordName("alice", "a1ice", "icu 72"); }},
    };
    for (const auto& [name, write] : writes) {
        EXPECT_THROW(write(), StorageError) << name;
    }
    EXPECT_EQ(store->GetRun(claimed)->status, RunStatus::Queued) << "the verdict that failed is not there";
    EXPECT_EQ(store->QueueLength(), 2);
    EXPECT_TRUE(store->TopRuns({0, 2, "1.0.0", 10}).empty());

    disk.Heal();
    std::this_thread::sleep_for(std::chrono::milliseconds(1100)); // the probe's answer is kept a second
    EXPECT_TRUE(store->Ping());
    EXPECT_TRUE(store->Settle(claimed, "w", verdict)) << "the lease held through the failures";
    EXPECT_EQ(store->RecordName("alice", "a1ice", "icu 72"), NameRecord::Recorded);
}

TEST_F(SqliteFaultTest, OnlyTheOwnerCanReadTheStore) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> before; // the folder as found
        mode_t folder;                               // its mode after the open
    };
    const auto loose = [](const fs::path& dir, bool otherFile) {
        fs::create_directories(dir);
        std::ofstream(dir / "runs.sqlite").flush(); // an empty database, 0644
        ::chmod((dir / "runs.sqlite").c_str(), 0644);
        if (otherFile) {
            std::ofstream(dir / "notes.txt") << "the operator's\n";
        }
        ::chmod(dir.c_str(), 0755);
    };
    const std::vector<Case> cases = {
        {"new folder", [](const fs::path&) {}, 0700},
        {"new folder, a slash after it", [](const fs::path&) {}, 0700},
        {"the store's own folder, loose", [&](const fs::path& dir) { loose(dir, false); }, 0700},
        {"a folder shared with other files", [&](const fs::path& dir) { loose(dir, true); }, 0755},
    };
    const mode_t mask = ::umask(022);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = dir_ / "data";
        fs::remove_all(dir_);
        c.before(dir);
        const std::string given = dir.string() + (std::string(c.name).find("slash") != std::string::npos ? "/" : "");
        const auto store = OpenSqliteStorage(given);
        store->AddRun(Run("one"));
        struct stat info {};
        ASSERT_EQ(::stat(dir.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, c.folder);
        for (const char* file : {"runs.sqlite", "runs.sqlite-wal", "runs.sqlite-shm"}) {
            ASSERT_EQ(::stat((dir / file).c_str(), &info), 0) << file;
            EXPECT_EQ(info.st_mode & 0777, 0600u) << file;
        }
    }
    ::umask(mask);
}

} // namespace
