// The submission service without sockets, on a temporary SQLite store: what a POST of a run
// stores and answers, the refusals and their statuses, hidden runs, a store that fails a step, and
// the boards.
#include "server/Submissions.h"
#include "server/verify/ReplayFacts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>

namespace {

namespace fs = std::filesystem;
using namespace Server;
using nlohmann::json;

// A run's replay of this server's play version that reads cleanly and waits for a re-play;
// `seed` makes another play of it.
std::string RunReplay(int seed = 1) {
    return "wadamoku-replay 2\ngame 1.0.0\nplay " + ServerPlayVersion() + "\nseed 0x" + std::to_string(seed) +
           "\nlevel none\nrun 1:0\nclock 344\nrandom 0x5D2C\nWindowSize 2\nFullScreen 0\nHalfDraw 0\nBgm 1\nSe 1\n"
           "Cheat 0\nManiac 0\nSaint 0\nHighScore 0\ninput\n344 0x0\n600 0x10\nend 6000\ntotal 4025\n";
}

// The SQLite store, failing every call of the steps named in `failing` with StorageError.
class FailingStore : public Storage {
public:
    explicit FailingStore(std::unique_ptr<Storage> store) : store_(std::move(store)) {}
    std::set<std::string> failing;

    template <typename F> auto Step(const char* name, F f) {
        if (failing.contains(name)) {
            throw StorageError(std::string(name) + ": disk I/O error");
        }
        return f();
    }

    Added AddRun(const NewRun& run) override {
        return Step("AddRun", [&] { return store_->AddRun(run); });
    }
    std::optional<RunRecord> GetRun(std::int64_t id) override {
        return Step("GetRun", [&] { return store_->GetRun(id); });
    }
    std::optional<std::string> GetReplay(std::int64_t id) override {
        return Step("GetReplay", [&] { return store_->GetReplay(id); });
    }
    std::optional<Job> ClaimJob(const std::string& owner, int lease) override { return store_->ClaimJob(owner, lease); }
    bool RenewLease(std::int64_t id, const std::string& owner, int lease) override {
        return store_->RenewLease(id, owner, lease);
    }
    bool Settle(std::int64_t id, const std::string& owner, const Verdict& verdict) override {
        return store_->Settle(id, owner, verdict);
    }
    void ReleaseLeases(const std::string& prefix) override { store_->ReleaseLeases(prefix); }
    std::vector<RunRecord> TopRuns(const ScoreQuery& query) override {
        return Step("TopRuns", [&] { return store_->TopRuns(query); });
    }
    std::optional<int> RankOf(const RunRecord& run) override { return store_->RankOf(run); }
    std::optional<std::int64_t> PondOwner(const RunRecord& run) override { return store_->PondOwner(run); }
    bool SetHidden(std::int64_t id, bool hidden) override { return store_->SetHidden(id, hidden); }
    std::int64_t QueueLength() override {
        return Step("QueueLength", [&] { return store_->QueueLength(); });
    }
    bool Ping() override {
        return Step("Ping", [&] { return store_->Ping(); });
    }
    NameRecord RecordName(const std::string& name, const std::string& skeleton,
                          const std::string& skeletonVersion) override {
        return Step("RecordName", [&] { return store_->RecordName(name, skeleton, skeletonVersion); });
    }

private:
    std::unique_ptr<Storage> store_;
};

// Names in lower case are their normal form; those in `taken` look like another player's.
class FakeNames : public NameBook {
public:
    std::set<std::string> taken;
    std::string Normal(const std::string& name) override {
        std::string lower = name;
        for (char& c : lower) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        return lower;
    }
    bool LooksLikeAnother(const std::string& name) override { return taken.contains(name); }
};

class ServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ =
            fs::path(WADAMOKU_TEST_TMP) / "service" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir_);
        store.emplace(OpenSqliteStorage(dir_.string()));
    }
    Submissions& Service(ServiceConfig config = {}) {
        service.emplace(*store, metrics, limiter, boards, names, config, [this] { ++queued; });
        return *service;
    }
    static json Body(const Reply& reply) { return json::parse(reply.body); }

    fs::path dir_;
    std::optional<FailingStore> store;
    Metrics metrics;
    RateLimiter limiter{2};
    BoardCache boards;
    FakeNames names;
    std::optional<Submissions> service;
    int queued = 0;
};

TEST_F(ServiceTest, ANewRunIsQueuedAndARepostAnswersWithTheFirstId) {
    Submissions& s = Service();
    const Reply first = s.Submit({{"name", "Alice"}}, "10.0.0.1", RunReplay());
    ASSERT_EQ(first.status, 202) << first.body;
    EXPECT_EQ(Body(first)["status"], "queued");
    EXPECT_EQ(queued, 1);
    const Reply again = s.Submit({{"name", "bob"}}, "10.0.0.2", RunReplay());
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(Body(again)["id"], Body(first)["id"]);
    EXPECT_EQ(Body(again)["duplicate"], true);
    EXPECT_EQ(queued, 1);
    EXPECT_EQ(metrics.submissions, 1u);
    EXPECT_EQ(metrics.duplicates, 1u);
    // Stored under the name's normal form, which is what the run answers with.
    const Reply run = s.Run(std::to_string(Body(first)["id"].get<std::int64_t>()));
    EXPECT_EQ(run.status, 200);
    EXPECT_EQ(Body(run)["name"], "alice");
    EXPECT_EQ(Body(run)["claimedScore"], 4025);
}

TEST_F(ServiceTest, RefusesWhatCannotBeARunWithItsStatusAndReason) {
    struct Case {
        Params params;
        std::string body;
        int status;
        std::string error; // the start of its message
    };
    const Case cases[] = {
        {{}, RunReplay(), 400, "the name is empty"},
        {{{"name", std::string(33, 'x')}}, RunReplay(), 400, "the name"},
        {{{"name", "a"}, {"score", "-5"}}, RunReplay(), 400, "score must be a whole number 0..2147483647"},
        {{{"name", "a"}, {"score", "12x"}}, RunReplay(), 400, "score must be"},
        {{{"name", "a"}}, "hello", 400, "replay:1: not a wadamoku replay"},
        {{{"name", "a"}}, RunReplay() + "# \x01\n", 400, ""},
        {{{"name", "Taken"}}, RunReplay(), 400, "the name looks like another player's name"},
    };
    names.taken = {"taken"};
    Submissions& s = Service();
    for (const Case& c : cases) {
        const Reply reply = s.Submit(c.params, "10.0.0." + std::to_string(&c - cases), c.body);
        EXPECT_EQ(reply.status, c.status) << c.error << ": " << reply.body;
        EXPECT_TRUE(Body(reply)["error"].get<std::string>().starts_with(c.error)) << reply.body;
        EXPECT_FALSE(Body(reply).contains("id"));
    }
    EXPECT_EQ(queued, 0);
    EXPECT_EQ(store->QueueLength(), 0);
}

TEST_F(ServiceTest, LimitsTheRatePerClientAndTheQueue) {
    Submissions& s = Service(ServiceConfig{3});
    EXPECT_EQ(s.Submit({{"name", "a"}}, "10.0.0.1", RunReplay(1)).status, 202);
    EXPECT_EQ(s.Submit({{"name", "a"}}, "10.0.0.1", RunReplay(2)).status, 202);
    const Reply limited = s.Submit({{"name", "a"}}, "10.0.0.1", RunReplay(3));
    EXPECT_EQ(limited.status, 429);
    EXPECT_GT(limited.retryAfter, 0);
    EXPECT_EQ(s.Submit({{"name", "a"}}, "10.0.0.2", RunReplay(3)).status, 202); // another client
    const Reply full = s.Submit({{"name", "a"}}, "10.0.0.3", RunReplay(4));
    EXPECT_EQ(full.status, 503);
    EXPECT_EQ(full.retryAfter, 60);
    EXPECT_EQ(store->QueueLength(), 3);
}

TEST_F(ServiceTest, AStoreThatFailsAStepAnswers503WithRetryAfterAndNoId) {
    int client = 0;
    for (const char* step : {"AddRun", "GetRun", "QueueLength"}) {
        store->failing = {step};
        const Reply reply =
            Service(ServiceConfig{1000}).Submit({{"name", "a"}}, "10.0.0." + std::to_string(++client), RunReplay());
        EXPECT_EQ(reply.status, 503) << step;
        EXPECT_GT(reply.retryAfter, 0) << step;
        EXPECT_FALSE(Body(reply).contains("id")) << step << ": " << reply.body;
    }
    // The run whose read back failed was stored: it waits for its re-play, and posting it again
    // answers with its id.
    EXPECT_EQ(queued, 1);
    store->failing = {};
    const Reply stored = Service().Submit({{"name", "a"}}, "10.0.1.1", RunReplay());
    ASSERT_EQ(stored.status, 200) << stored.body;
    EXPECT_EQ(Body(stored)["duplicate"], true);
    const std::string id = std::to_string(Body(stored)["id"].get<std::int64_t>());
    store->failing = {"GetRun", "GetReplay", "TopRuns", "QueueLength", "Ping"};
    for (const Reply& reply : {service->Run(id), service->Replay(id), service->Scores({{"grade", "0"}}),
                               service->MetricsText(), service->Health()}) {
        EXPECT_EQ(reply.status, 503) << reply.body;
    }
}

TEST_F(ServiceTest, AHiddenRunIsNotThereForAnyone) {
    Submissions& s = Service();
    const Reply stored = s.Submit({{"name", "a"}}, "10.0.0.1", RunReplay());
    const std::int64_t id = Body(stored)["id"];
    EXPECT_EQ(s.Run(std::to_string(id)).status, 200);
    EXPECT_EQ(s.Replay(std::to_string(id)).body, RunReplay());
    ASSERT_TRUE(store->SetHidden(id, true));
    for (const Reply& reply : {s.Run(std::to_string(id)), s.Replay(std::to_string(id))}) {
        EXPECT_EQ(reply.status, 404);
        EXPECT_EQ(Body(reply)["error"], "no run " + std::to_string(id));
    }
    ASSERT_TRUE(store->SetHidden(id, false));
    EXPECT_EQ(s.Replay(std::to_string(id)).status, 200);
}

TEST_F(ServiceTest, RunIdsAndBoardQueriesAreCheckedBeforeTheStoreIsAsked) {
    store->failing = {"GetRun", "GetReplay", "TopRuns"}; // a query that reached it would answer 503
    Submissions& s = Service();
    for (const char* id : {"abc", "-1", "0", "1x", "", "99999999999999999999"}) {
        EXPECT_EQ(s.Run(id).status, 400) << id;
        EXPECT_EQ(s.Replay(id).status, 400) << id;
    }
    for (const Params& params : std::vector<Params>{{},
                                                    {{"grade", "4"}},
                                                    {{"grade", "x"}},
                                                    {{"grade", "0"}, {"limit", "0"}},
                                                    {{"grade", "0"}, {"limit", "101"}},
                                                    {{"grade", "0"}, {"size", "3"}}}) {
        const auto kept = s.KeptScores(params);
        ASSERT_TRUE(kept.has_value());
        EXPECT_EQ(kept->status, 400) << kept->body;
        EXPECT_EQ(s.Scores(params).status, 400);
    }
}

TEST_F(ServiceTest, ABoardIsMadeOnceAndThenKept) {
    Submissions& s = Service();
    const Params query = {{"grade", "1"}, {"limit", "5"}};
    EXPECT_FALSE(s.KeptScores(query).has_value());
    const Reply made = s.Scores(query);
    ASSERT_EQ(made.status, 200);
    EXPECT_EQ(Body(made)["runs"], json::array());
    EXPECT_EQ(Body(made)["play"], ServerPlayVersion());
    const auto kept = s.KeptScores(query);
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->body, made.body);
    EXPECT_FALSE(s.KeptScores({{"grade", "1"}, {"limit", "6"}}).has_value()); // another board
}

} // namespace
