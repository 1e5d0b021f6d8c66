// The run store on each engine: SQLite always, PostgreSQL when WADAMOKU_TEST_POSTGRES holds a
// conninfo (its tables are dropped first). Duplicates, the lease protocol that keeps every
// accepted run until it is settled exactly once, the boards, the names, and the schema carried
// forward from the first servers' databases.
#include "server/storage/Storage.h"
#include "server/storage/Schema.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <libpq-fe.h>
#include <map>
#include <sqlite3.h>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace Server;

// Runs the same storage tests on two engines, with the engine's name as the test parameter: it
// decides what SetUp empties and what Open connects to. A test adds runs, claims them under a
// worker's name with a lease, and settles them with a verdict, which is the path from the queue to
// a board. Claims hand out the oldest free run, so the order in which a test adds and claims runs
// matters. An unset variable reads as an empty string, which SetUp takes as the sign to skip.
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
                          const std::string& play = "1.0.0", const std::string& playKey = "",
                          const std::string& name = "alice", const std::string& pond = "") {
        NewRun run = Run(hash, name);
        run.playKey = playKey.empty() ? run.playKey : playKey;
        run.windowSize = windowSize;
        run.play = play;
        const auto id = store_->AddRun(run).id;
        const auto job = store_->ClaimJob("w", 20);
        EXPECT_TRUE(job && job->id == id);
        EXPECT_TRUE(store_->Settle(id, "w", Played(score, "", pond, grade)));
        return id;
    }
    static Verdict Played(int score, const std::string& identity, const std::string& pond, int grade = 0) {
        return Verdict{RunStatus::Verified, "", grade, score, 3, 6000, 0.1, identity, pond};
    }
    std::vector<std::int64_t> Board(int grade = 0) {
        std::vector<std::int64_t> ids;
        for (const auto& run : store_->TopRuns({grade, 2, "1.0.0", 100})) {
            ids.push_back(run.id);
        }
        return ids;
    }
    // The rows of `sql` run on the database itself, each row its columns joined by '|'.
    std::vector<std::string> Raw(const std::string& sql) {
        std::vector<std::string> rows;
        if (GetParam() == "postgres") {
            PGconn* conn = PQconnectdb(PostgresConninfo().c_str());
            PQsetNoticeProcessor(
                conn, [](void*, const char*) {}, nullptr);
            PGresult* result = PQexec(conn, sql.c_str());
            const auto status = PQresultStatus(result);
            EXPECT_TRUE(status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) << PQresultErrorMessage(result);
            for (int row = 0; row < PQntuples(result); ++row) {
                std::string line;
                for (int column = 0; column < PQnfields(result); ++column) {
                    line += (column > 0 ? "|" : "") + std::string(PQgetvalue(result, row, column));
                }
                rows.push_back(line);
            }
            PQclear(result);
            PQfinish(conn);
            return rows;
        }
        fs::create_directories(dir_);
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open((dir_ / "runs.sqlite").c_str(), &db), SQLITE_OK);
        char* error = nullptr;
        const auto collect = [](void* out, int columns, char** values, char**) {
            std::string line;
            for (int column = 0; column < columns; ++column) {
                line += (column > 0 ? "|" : "") + std::string(values[column] != nullptr ? values[column] : "NULL");
            }
            static_cast<std::vector<std::string>*>(out)->push_back(line);
            return 0;
        };
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), collect, &rows, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
        return rows;
    }
    // The tables, their columns and their indexes, whatever the spelling that made them.
    std::vector<std::string> Shape() {
        if (GetParam() == "postgres") {
            auto shape = Raw("SELECT table_name, column_name, data_type, is_nullable, column_default, "
                             "ordinal_position FROM information_schema.columns WHERE table_schema = current_schema() "
                             "ORDER BY table_name, ordinal_position");
            for (const auto& index : Raw("SELECT indexdef FROM pg_indexes WHERE schemaname = current_schema() "
                                         "ORDER BY indexname")) {
                shape.push_back(index);
            }
            return shape;
        }
        std::vector<std::string> shape;
        for (const auto& table : Raw("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")) {
            for (const auto& column : Raw("PRAGMA table_info(" + table + ")")) {
                shape.push_back(table + ": " + column);
            }
            for (const auto& index :
                 Raw("SELECT name, \"unique\" FROM pragma_index_list('" + table + "') ORDER BY name")) {
                const std::string name = index.substr(0, index.find('|'));
                shape.push_back(table + " index " + index);
                for (const auto& key : Raw("SELECT name, desc FROM pragma_index_xinfo('" + name + "') WHERE key")) {
                    shape.push_back("  " + key);
                }
            }
        }
        return shape;
    }
    // Drops every table of the store (the database made afresh on the next Open()).
    void Wipe() {
        store_.reset();
        if (GetParam() == "postgres") {
            EmptyPostgres(PostgresConninfo());
        } else {
            fs::remove_all(dir_);
        }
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

    const Verdict verdict = Played(1234, "", "");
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
    // Added after the Verified calls, whose claims would otherwise pick up this older run.
    store_->AddRun(Run("queued"));
    EXPECT_TRUE(store_->SetHidden(hidden, true));
    EXPECT_FALSE(store_->SetHidden(12345, true));

    // The query is grade, window size, play version and the most rows to return.
    const auto board = store_->TopRuns({0, 2, "1.0.0", 10});
    std::vector<std::int64_t> ids;
    for (const auto& run : board) {
        ids.push_back(run.id);
    }
    EXPECT_EQ(ids, (std::vector<std::int64_t>{high, tieLater, low})) << "the copy of high is no second place";
    EXPECT_EQ(store_->TopRuns({0, 2, "1.0.0", 2}).size(), 2u);
    EXPECT_EQ(store_->TopRuns({0, 0, "1.0.0", 10}).size(), 1u);
    EXPECT_EQ(store_->TopRuns({0, 2, "0.9.0", 10}).size(), 1u) << "an old play version's board stays readable";
    // The two runs at 300 are ahead; the hidden 900 and the copy of high take no place.
    EXPECT_EQ(store_->RankOf(*store_->GetRun(low)), 3);
    EXPECT_EQ(store_->RankOf(*store_->GetRun(tieLater)), 2);
    EXPECT_TRUE(store_->SetHidden(hidden, false));
    EXPECT_EQ(store_->TopRuns({0, 2, "1.0.0", 10}).front().id, hidden);
    EXPECT_TRUE(store_->Ping());
}

// Runs of one play settled in any order: the lowest id stands for it, whichever settled first, and
// every other is its duplicate (also those that were the duplicates of a higher one).
TEST_P(StorageTest, TheLowestIdOfAPlayStandsForItAndTheOthersAreItsDuplicates) {
    const struct {
        const char* about;
        std::vector<int> order; // the runs (0 lowest) in the order they settle
    } cases[] = {
        {"in id order", {0, 1, 2}},
        {"the highest first: the lower ones take its place in turn", {2, 1, 0}},
        {"the middle first", {1, 2, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.about);
        Wipe();
        store_ = Open();
        std::vector<std::int64_t> ids;
        for (int n = 0; n < 3; ++n) {
            ids.push_back(store_->AddRun(Run("copy" + std::to_string(n), "name" + std::to_string(n))).id);
            ASSERT_EQ(store_->ClaimJob("w", 20)->id, ids.back());
        }
        const auto other = store_->AddRun(Run("other")).id;
        ASSERT_EQ(store_->ClaimJob("w", 20)->id, other);
        EXPECT_TRUE(store_->Settle(other, "w", Played(50, "another play", "")));
        for (const int n : c.order) {
            EXPECT_TRUE(store_->Settle(ids[n], "w", Played(100, "the play", "")));
        }
        EXPECT_FALSE(store_->Settle(ids[0], "w", Played(100, "the play", ""))) << "settled once";
        EXPECT_EQ(store_->GetRun(ids[0])->status, RunStatus::Verified);
        EXPECT_EQ(store_->RankOf(*store_->GetRun(ids[0])), 1);
        for (const int n : {1, 2}) {
            const auto run = store_->GetRun(ids[n]);
            EXPECT_EQ(run->status, RunStatus::Duplicate) << n;
            EXPECT_EQ(run->duplicateOf, ids[0]) << n;
            EXPECT_EQ(run->score, 100) << n;
            EXPECT_FALSE(store_->RankOf(*run).has_value()) << n;
        }
        EXPECT_EQ(Board(), (std::vector<std::int64_t>{ids[0], other}));
    }
}

// Two servers on one database settle copies of one play at once: each settle reads the holder of
// the identity the other committed, so one run stands and the others point at it.
TEST_P(StorageTest, ServersSettlingOnePlayAtOnceLeaveTheLowestIdStanding) {
    std::unique_ptr<Storage> second = GetParam() == "postgres" ? Open() : nullptr;
    Storage* servers[] = {store_.get(), second ? second.get() : store_.get()};
    constexpr int Copies = 48;
    std::vector<std::int64_t> ids;
    for (int n = 0; n < Copies; ++n) {
        ids.push_back(store_->AddRun(Run("copy" + std::to_string(n), "name" + std::to_string(n))).id);
    }
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            Storage& server = *servers[t % 2];
            const std::string owner = "w" + std::to_string(t);
            while (const auto job = server.ClaimJob(owner, 60)) {
                try {
                    if (!server.Settle(job->id, owner, Played(100, "the play", "the pond"))) {
                        ++failures;
                    }
                } catch (const StorageError&) {
                    ++failures;
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(store_->QueueLength(), 0);
    EXPECT_EQ(store_->GetRun(ids[0])->status, RunStatus::Verified);
    for (int n = 1; n < Copies; ++n) {
        const auto run = store_->GetRun(ids[n]);
        EXPECT_EQ(run->status, RunStatus::Duplicate) << n;
        EXPECT_EQ(run->duplicateOf, ids[0]) << n;
    }
    EXPECT_EQ(Board(), std::vector<std::int64_t>{ids[0]});
}

TEST_P(StorageTest, APondIsTheFirstNameThatRanksOnIt) {
    const auto alice = Verified("alice first", 100, 0, 2, "1.0.0", "", "alice", "pond A");
    const auto mallory = Verified("mallory nudged", 500, 0, 2, "1.0.0", "", "mallory", "pond A");
    const auto aliceBetter = Verified("alice better", 300, 0, 2, "1.0.0", "", "alice", "pond A");
    const auto bob = Verified("bob", 100, 0, 2, "1.0.0", "", "bob", "pond B");
    const auto old = Verified("before ponds", 100, 0, 2, "1.0.0", "", "carol", "");
    EXPECT_EQ(Board(), (std::vector<std::int64_t>{aliceBetter, alice, bob, old}))
        << "equal scores on their own ponds all rank; the other name's run on alice's pond ranks nowhere";
    const auto nudged = store_->GetRun(mallory);
    EXPECT_FALSE(store_->RankOf(*nudged).has_value());
    EXPECT_EQ(store_->PondOwner(*nudged), alice);
    EXPECT_FALSE(store_->PondOwner(*store_->GetRun(aliceBetter)).has_value()) << "her own pond";
    EXPECT_EQ(store_->RankOf(*store_->GetRun(aliceBetter)), 1);
    EXPECT_FALSE(store_->PondOwner(*store_->GetRun(old)).has_value());

    // The pond is the first shown run's: with alice's runs hidden it is mallory's.
    EXPECT_TRUE(store_->SetHidden(alice, true));
    EXPECT_TRUE(store_->SetHidden(aliceBetter, true));
    EXPECT_EQ(Board(), (std::vector<std::int64_t>{mallory, bob, old}));
    EXPECT_EQ(store_->RankOf(*store_->GetRun(mallory)), 1);
}

TEST_P(StorageTest, AcceptedRunsOutliveTheServerAndItsLeases) {
    const auto id = store_->AddRun(Run("kept")).id;
    // Reopening SQLite frees even a live lease, so 20 will do there. On PostgreSQL the lease is
    // made to have run out already, and the new claim relies on that.
    ASSERT_TRUE(store_->ClaimJob("dead", GetParam() == "postgres" ? -1 : 20));
    // The old store must be closed first: assigning Open() directly would open the second store
    // while the first still holds the folder, which SQLite storage refuses.
    store_.reset(); // as if killed mid-re-play
    store_ = Open();
    const auto job = store_->ClaimJob("new", 20);
    ASSERT_TRUE(job) << "the run is handed out again";
    EXPECT_EQ(job->id, id);
}

TEST_P(StorageTest, AWriteTheDatabaseRefusesIsNeverAcknowledged) {
    const auto kept = store_->AddRun(Run("kept")).id;
    // PostgreSQL: refused at the commit (a deferred trigger), after the insert answered its id.
    const std::map<std::string, std::pair<std::string, std::string>> refusals = {
        {"sqlite",
         {"CREATE TRIGGER refuse_runs BEFORE INSERT ON runs BEGIN SELECT RAISE(ABORT, 'refused'); END;"
          "CREATE TRIGGER refuse_health BEFORE INSERT ON health BEGIN SELECT RAISE(ABORT, 'refused'); END;"
          "CREATE TRIGGER refuse_names BEFORE INSERT ON names BEGIN SELECT RAISE(ABORT, 'refused'); END",
          "DROP TRIGGER refuse_runs; DROP TRIGGER refuse_health; DROP TRIGGER refuse_names"}},
        {"postgres",
         {"CREATE OR REPLACE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION "
          "'refused at commit'; END $$;"
          "CREATE CONSTRAINT TRIGGER refuse_runs AFTER INSERT ON runs DEFERRABLE INITIALLY DEFERRED FOR EACH ROW "
          "EXECUTE FUNCTION refuse();"
          "CREATE CONSTRAINT TRIGGER refuse_health AFTER INSERT OR UPDATE ON health DEFERRABLE INITIALLY DEFERRED "
          "FOR EACH ROW EXECUTE FUNCTION refuse();"
          "CREATE CONSTRAINT TRIGGER refuse_names AFTER INSERT ON names DEFERRABLE INITIALLY DEFERRED FOR EACH ROW "
          "EXECUTE FUNCTION refuse()",
          "DROP FUNCTION refuse() CASCADE"}},
    };
    const auto& [refuse, allow] = refusals.at(GetParam());
    Raw(refuse);
    EXPECT_THROW(store_->AddRun(Run("refused")), StorageError);
    EXPECT_THROW(store_->RecordName("alice", "alice", "icu 72"), StorageError);
    EXPECT_FALSE(store_->Ping());
    EXPECT_EQ(store_->QueueLength(), 1);
    Raw(allow);

    const auto again = store_->AddRun(Run("refused"));
    EXPECT_TRUE(again.created) << "the refused run was not stored";
    EXPECT_GT(again.id, kept);
    EXPECT_EQ(store_->GetReplay(again.id), "replay refused");
    EXPECT_EQ(store_->RecordName("alice", "alice", "icu 72"), NameRecord::Recorded);
}

// The runs table as the first servers made it, on each engine (they had no schema_version), with
// runs as they stored them: a verified one on the board, a queued one, a rejected one.
const std::map<std::string, std::string> FirstDatabase = {
    {"sqlite", "INTEGER PRIMARY KEY"},
    {"postgres", "BIGSERIAL PRIMARY KEY"},
};
std::string FirstDatabaseSql(const std::string& idType) {
    return "CREATE TABLE IF NOT EXISTS runs (id " + idType +
           ", content_hash TEXT NOT NULL UNIQUE, play_key TEXT NOT NULL, name TEXT NOT NULL, replay TEXT NOT NULL, "
           "play TEXT NOT NULL, window_size INTEGER NOT NULL, claimed INTEGER, client TEXT NOT NULL, submitted BIGINT "
           "NOT NULL, status TEXT NOT NULL, lease_owner TEXT, lease_until BIGINT, attempts INTEGER NOT NULL DEFAULT 0, "
           "grade INTEGER, score INTEGER, levels INTEGER, frames INTEGER, settled BIGINT, reason TEXT, verify_seconds "
           "DOUBLE PRECISION, hidden INTEGER NOT NULL DEFAULT 0);"
           "CREATE INDEX IF NOT EXISTS runs_queue ON runs (status, id);"
           "CREATE INDEX IF NOT EXISTS runs_play_key ON runs (play_key, id);"
           "CREATE INDEX IF NOT EXISTS runs_board ON runs (status, play, grade, window_size, score DESC, id);"
           "INSERT INTO runs (content_hash, play_key, name, replay, play, window_size, claimed, client, submitted, "
           "status, attempts, grade, score, levels, frames, settled, reason, verify_seconds) VALUES "
           "('h-verified', 'k-verified', 'alice', 'replay v', '1.0.0', 2, 4321, '10.0.0.1', 1700000000, 'verified', 1, "
           "0, 4321, 3, 6000, 1700000005, '', 0.5),"
           "('h-queued', 'k-queued', 'bob', 'replay q', '1.0.0', 2, NULL, '10.0.0.2', 1700000010, 'queued', 0, NULL, "
           "NULL, NULL, NULL, NULL, NULL, NULL),"
           "('h-rejected', 'k-rejected', 'carol', 'replay r', '1.0.0', 2, NULL, '10.0.0.3', 1700000020, 'rejected', "
           "1, NULL, 0, 0, 0, 1700000021, 'recorded with Cheat on', 0.1)";
}

TEST_P(StorageTest, AFirstServersDatabaseIsCarriedForwardWithItsRuns) {
    Wipe();
    Raw(FirstDatabaseSql(FirstDatabase.at(GetParam())));
    store_ = Open();

    const auto board = store_->TopRuns({0, 2, "1.0.0", 10});
    ASSERT_EQ(board.size(), 1u);
    const RunRecord verified = board.front();
    EXPECT_EQ(verified.name, "alice");
    EXPECT_EQ(verified.score, 4321);
    EXPECT_EQ(verified.claimedScore, 4321);
    EXPECT_EQ(verified.submitted, 1700000000);
    EXPECT_EQ(store_->RankOf(verified), 1);
    const auto job = store_->ClaimJob("w", 20);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->replay, "replay q");
    EXPECT_EQ(store_->GetRun(job->id)->name, "bob");
    EXPECT_EQ(store_->GetRun(job->id + 1)->reason, "recorded with Cheat on");
    const auto added = store_->AddRun(Run("new"));
    EXPECT_TRUE(added.created);
    EXPECT_GT(added.id, job->id + 1) << "ids go on after the old runs'";
    EXPECT_EQ(store_->AddRun(Run("h-queued")).id, job->id) << "the old runs still count as posted";
    EXPECT_EQ(store_->RecordName("alice", "a1ice", "icu 72"), NameRecord::Recorded)
        << "old runs' names are not taken into the names table";
    EXPECT_TRUE(store_->Ping());

    std::vector<std::string> versions;
    for (std::size_t version = 1; version <= Migrations().size(); ++version) {
        versions.push_back(std::to_string(version));
    }
    EXPECT_EQ(Raw("SELECT version FROM schema_version ORDER BY version"), versions);
    const auto carried = Shape();
    store_.reset();
    store_ = Open(); // opening again changes nothing
    EXPECT_EQ(Shape(), carried);
    EXPECT_EQ(Raw("SELECT version FROM schema_version ORDER BY version"), versions);

    Wipe();
    store_ = Open();
    EXPECT_EQ(Shape(), carried) << "a new database and a carried one are the same";
}

TEST_P(StorageTest, ServersStartingTogetherOnANewDatabaseMigrateItOnce) {
    if (GetParam() != "postgres") {
        GTEST_SKIP() << "one SQLite server per data folder";
    }
    Wipe();
    std::vector<std::unique_ptr<Storage>> servers(4);
    std::vector<std::string> errors(servers.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < servers.size(); ++i) {
        threads.emplace_back([&, i] {
            try {
                servers[i] = Open();
            } catch (const StorageError& e) {
                errors[i] = e.what();
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(errors, std::vector<std::string>(servers.size()));
    EXPECT_EQ(
        Raw("SELECT COUNT(*), MAX(version) FROM schema_version"),
        std::vector<std::string>{std::to_string(Migrations().size()) + "|" + std::to_string(Migrations().size())});
}

TEST_P(StorageTest, ADatabaseThisServerCannotCarryForwardIsRefusedAndLeftAlone) {
    const std::pair<std::string, std::string> cases[] = {
        {"INSERT INTO schema_version (version, applied) VALUES (" + std::to_string(Migrations().size() + 1) + ", 0)",
         "newer"},
        {"DROP TABLE names", "lacks a table"}, // by hand, its migration still recorded
    };
    for (const auto& [change, reason] : cases) {
        SCOPED_TRACE(change);
        Wipe();
        store_ = Open();
        store_->AddRun(Run("kept"));
        store_.reset();
        Raw(change);
        try {
            Open();
            ADD_FAILURE() << "opened";
        } catch (const StorageError& e) {
            EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << e.what();
        }
        EXPECT_EQ(Raw("SELECT COUNT(*) FROM runs"), std::vector<std::string>{"1"});
    }
}

TEST_P(StorageTest, ANameOwnsItsSkeleton) {
    struct Step {
        const char* name;
        const char* skeleton;
        NameRecord expected;
    };
    const Step steps[] = {
        {"alice", "alice", NameRecord::Recorded},  {"alice", "alice", NameRecord::Same},
        {"a1ice", "alice", NameRecord::LookAlike}, {"bob", "bob", NameRecord::Recorded},
        {"alice", "alice2", NameRecord::Same}, // the name decides, whatever a later skeleton says
        {"a1ice", "alice", NameRecord::LookAlike},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(store_->RecordName(step.name, step.skeleton, "icu 72"), step.expected) << step.name;
    }

    // Posts at once, also through a second server's store on PostgreSQL: the index decides.
    std::vector<std::unique_ptr<Storage>> second;
    if (GetParam() == "postgres") {
        second.push_back(Open());
    }
    for (const bool sameName : {false, true}) {
        SCOPED_TRACE(sameName ? "one name" : "look-alike names");
        constexpr int Posts = 8;
        std::atomic<int> ready{0};
        std::vector<NameRecord> records(Posts);
        std::vector<std::thread> threads;
        for (int i = 0; i < Posts; ++i) {
            Storage& store = (i % 2 == 1 && !second.empty()) ? *second.front() : *store_;
            threads.emplace_back([&, i] {
                ++ready;
                while (ready < Posts) {
                }
                const std::string name = sameName ? "zed" : "race" + std::to_string(i);
                records[i] = store.RecordName(name, sameName ? "zed" : "race", "icu 72");
            });
        }
        for (auto& thread : threads) {
            thread.join();
        }
        EXPECT_EQ(std::count(records.begin(), records.end(), NameRecord::Recorded), 1);
        EXPECT_EQ(std::count(records.begin(), records.end(), sameName ? NameRecord::Same : NameRecord::LookAlike),
                  Posts - 1);
    }
}

// The values also become test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Engines, StorageTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

TEST(SqliteStorage, OneServerPerDataFolder) {
    const fs::path dir = fs::path(WADAMOKU_TEST_TMP) / "storage" / "locked";
    fs::remove_all(dir);
    // Kept in a variable so that the first store is still open when the second is tried.
    const auto first = OpenSqliteStorage(dir.string());
    EXPECT_THROW(OpenSqliteStorage(dir.string()), std::runtime_error);
}

} // namespace
