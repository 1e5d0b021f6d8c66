// The run store on each engine: SQLite always, PostgreSQL when WADAMOKU_TEST_POSTGRES holds a
// conninfo (its tables are emptied first). Duplicates, the lease protocol that keeps every
// accepted run until it is settled exactly once, and the boards.
#include "server/storage/Storage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <libpq-fe.h>

namespace {

namespace fs = std::filesystem;
using namespace Server;

std::string PostgresConninfo() {
    const char* conninfo = std::getenv("WADAMOKU_TEST_POSTGRES");
    return conninfo != nullptr ? conninfo : "";
}

void EmptyPostgres(const std::string& conninfo) {
    PGconn* conn = PQconnectdb(conninfo.c_str());
    PQsetNoticeProcessor(
        conn, [](void*, const char*) {}, nullptr);
    PQclear(PQexec(conn, "DROP TABLE IF EXISTS runs, names, health, schema_version"));
    PQfinish(conn);
}

class StorageTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (GetParam() == "postgres") {
            if (PostgresConninfo().empty()) {
                GTEST_SKIP() << "WADAMOKU_TEST_POSTGRES is not set";
            }
            EmptyPostgres(PostgresConninfo());
        } else {
            dir_ = fs::path(WADAMOKU_TEST_TMP) / "storage" /
                   ::testing::UnitTest::GetInstance()->current_test_info()->name();
            fs::remove_all(dir_);
        }
        store_ = Open();
    }
    std::unique_ptr<Storage> Open() {
        return GetParam() == "postgres" ? OpenPostgresStorage(PostgresConninfo()) : OpenSqliteStorage(dir_.string());
    }
    static NewRun Run(const std::string& hash, const std::string& name = "alice") {
        NewRun run;
        run.name = name;
        run.replay = "replay " + hash;
        run.contentHash = hash;
        run.playKey = "play of " + hash;
        run.play = "1.0.0";
        run.client = "127.0.0.1";
        run.submitted = UnixNow();
        return run;
    }
    // Adds a run and settles it verified at `score`.
    std::int64_t Verified(const std::string& hash, int score, int grade = 0, int windowSize = 2,
                          const std::string& play = "1.0.0", const std::string& playKey = "") {
        NewRun run = Run(hash);
        run.playKey = playKey.empty() ? run.playKey : playKey;
        run.windowSize = windowSize;
        run.play = play;
        const auto id = store_->AddRun(run).id;
        const auto job = store_->ClaimJob("w", 20);
        EXPECT_TRUE(job && job->id == id);
        Verdict verdict{RunStatus::Verified, "", grade, score, 3, 6000, 0.1};
        EXPECT_TRUE(store_->Settle(id, "w", verdict));
        return id;
    }
    fs::path dir_;
    std::unique_ptr<Storage> store_;
};

TEST_P(StorageTest, TheSameContentIsOneRunWhoeverPostsIt) {
    const auto first = store_->AddRun(Run("h1", "alice"));
    EXPECT_TRUE(first.created);
    const auto again = store_->AddRun(Run("h1", "mallory"));
    EXPECT_FALSE(again.created);
    EXPECT_EQ(again.id, first.id);
    EXPECT_EQ(store_->GetRun(first.id)->name, "alice");
    EXPECT_EQ(store_->GetReplay(first.id), "replay h1");
    EXPECT_NE(store_->AddRun(Run("h2")).id, first.id);
    EXPECT_FALSE(store_->GetRun(999).has_value());
    EXPECT_EQ(store_->QueueLength(), 2);
}

TEST_P(StorageTest, ALeasedRunIsSettledOnlyByItsHolderAndComesBackWhenTheLeaseRunsOut) {
    const auto a = store_->AddRun(Run("a")).id;
    const auto b = store_->AddRun(Run("b")).id;
    NewRun refused = Run("c");
    refused.rejection = "recorded with Cheat on";
    const auto c = store_->AddRun(refused).id;
    EXPECT_EQ(store_->GetRun(c)->status, RunStatus::Rejected);
    EXPECT_EQ(store_->GetRun(c)->reason, "recorded with Cheat on");

    const auto first = store_->ClaimJob("one", -1); // a lease already run out: its holder died
    ASSERT_TRUE(first);
    EXPECT_EQ(first->id, a) << "oldest first";
    EXPECT_EQ(first->replay, "replay a");
    const auto second = store_->ClaimJob("two", 20);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->id, a) << "an expired lease frees the run";
    EXPECT_EQ(second->attempts, 2);
    const auto third = store_->ClaimJob("three", 20);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->id, b);
    EXPECT_FALSE(store_->ClaimJob("four", 20)) << "live leases and settled runs are not handed out";

    const Verdict verdict{RunStatus::Verified, "", 0, 1234, 3, 6000, 0.2};
    EXPECT_FALSE(store_->RenewLease(a, "one", 20));
    EXPECT_FALSE(store_->Settle(a, "one", verdict)) << "the dead holder's late verdict is not recorded";
    EXPECT_TRUE(store_->RenewLease(a, "two", 20));
    EXPECT_TRUE(store_->Settle(a, "two", verdict));
    EXPECT_FALSE(store_->Settle(a, "two", verdict)) << "settled once";
    const auto run = store_->GetRun(a);
    EXPECT_EQ(run->status, RunStatus::Verified);
    EXPECT_EQ(run->score, 1234);
    EXPECT_EQ(run->levels, 3);
    EXPECT_EQ(store_->QueueLength(), 1);

    // A stopping server hands its runs back at once, the attempt not counted.
    store_->ReleaseLeases("th");
    const auto back = store_->ClaimJob("five", 20);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->id, b);
    EXPECT_EQ(back->attempts, 1);
}

TEST_P(StorageTest, BoardsRankVerifiedUnhiddenRunsOfOneGradeSizeAndPlayVersion) {
    const auto low = Verified("low", 100);
    const auto high = Verified("high", 300);
    const auto tieLater = Verified("tie", 300);
    const auto hidden = Verified("hidden", 900);
    Verified("copy of high", 300, 0, 2, "1.0.0", "play of high"); // another header, the same play
    Verified("grade1", 500, 1);
    Verified("small", 500, 0, 0);
    Verified("oldplay", 500, 0, 2, "0.9.0");
    store_->AddRun(Run("queued"));
    EXPECT_TRUE(store_->SetHidden(hidden, true));
    EXPECT_FALSE(store_->SetHidden(12345, true));

    const auto board = store_->TopRuns({0, 2, "1.0.0", 10});
    std::vector<std::int64_t> ids;
    for (const auto& run : board) {
        ids.push_back(run.id);
    }
    EXPECT_EQ(ids, (std::vector<std::int64_t>{high, tieLater, low})) << "the copy of high is no second place";
    EXPECT_EQ(store_->TopRuns({0, 2, "1.0.0", 2}).size(), 2u);
    EXPECT_EQ(store_->TopRuns({0, 0, "1.0.0", 10}).size(), 1u);
    EXPECT_EQ(store_->TopRuns({0, 2, "0.9.0", 10}).size(), 1u) << "an old play version's board stays readable";
    EXPECT_EQ(store_->RankOf(*store_->GetRun(low)), 3);
    EXPECT_EQ(store_->RankOf(*store_->GetRun(tieLater)), 2);
    EXPECT_TRUE(store_->SetHidden(hidden, false));
    EXPECT_EQ(store_->TopRuns({0, 2, "1.0.0", 10}).front().id, hidden);
    EXPECT_TRUE(store_->Ping());
}

TEST_P(StorageTest, AcceptedRunsOutliveTheServerAndItsLeases) {
    const auto id = store_->AddRun(Run("kept")).id;
    ASSERT_TRUE(store_->ClaimJob("dead", GetParam() == "postgres" ? -1 : 20));
    store_.reset(); // as if killed mid-re-play
    store_ = Open();
    const auto job = store_->ClaimJob("new", 20);
    ASSERT_TRUE(job) << "the run is handed out again";
    EXPECT_EQ(job->id, id);
}

INSTANTIATE_TEST_SUITE_P(Engines, StorageTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

TEST(SqliteStorage, OneServerPerDataFolder) {
    const fs::path dir = fs::path(WADAMOKU_TEST_TMP) / "storage" / "locked";
    fs::remove_all(dir);
    const auto first = OpenSqliteStorage(dir.string());
    EXPECT_THROW(OpenSqliteStorage(dir.string()), std::runtime_error);
}

} // namespace
