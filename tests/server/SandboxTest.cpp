// The re-play sandbox with a probe program in place of the game: what the child may not do
// (open an internet socket, see the server's environment or descriptors) and what it is
// stopped from doing (endless loops, memory blow-ups, huge files), each ending in a result the
// server reports, never a hang.
#include "server/verify/Sandbox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

class SandboxTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ =
            fs::path(WADAMOKU_TEST_TMP) / "sandbox" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        limits_.cpuSeconds = 1;
        limits_.addressSpaceBytes = 512ull << 20;
        limits_.fileSizeBytes = 1 << 20;
        limits_.wallTime = std::chrono::milliseconds(5000);
    }
    Server::SandboxResult Run(const std::string& mode) {
        return Server::RunSandboxed({WADAMOKU_SANDBOX_PROBE, mode}, dir_.string(), (dir_ / "out.txt").string(),
                                    limits_);
    }
    std::string Output() {
        std::ifstream in(dir_ / "out.txt");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    fs::path dir_;
    Server::SandboxLimits limits_;
};

TEST_F(SandboxTest, InternetSocketsAreRefusedLocalOnesWork) {
    const auto result = Run("socket");
    ASSERT_TRUE(result.exited) << Server::DescribeEnd(result);
    EXPECT_EQ(Output(), "inet=EACCES inet6=EACCES unix=ok\n");
}

TEST_F(SandboxTest, TheChildGetsNoEnvironmentAndOnlyTheStandardDescriptors) {
    ::setenv("WADAMOKU_SANDBOX_SECRET", "1", 1);
    std::ofstream open(dir_ / "left-open.txt"); // a descriptor of the server's, not close-on-exec
    Run("env");
    EXPECT_EQ(Output(), "env=0\n");
    Run("fds");
    EXPECT_EQ(Output(), "fds=3\n");
}

TEST_F(SandboxTest, RunawayChildrenEndWithAResultTheServerCanReport) {
    struct Case {
        const char* mode;
        bool exitsCleanly;
        bool timedOut;
    };
    const Case cases[] = {
        {"spin", false, false},                              // the CPU limit's SIGXCPU/SIGKILL
        {"sleep", false, true},                              // no CPU used: the server's wall clock
        {"memory", false, false},                            // RLIMIT_AS: malloc fails, the probe aborts
        {"crash", false, false},  {"bigfile", false, false}, // RLIMIT_FSIZE: SIGXFSZ
    };
    for (const Case& c : cases) {
        // The sleeper uses no CPU: a short wall clock ends it; the others end long before it.
        limits_.wallTime = std::chrono::milliseconds(c.timedOut ? 500 : 5000);
        const auto result = Run(c.mode);
        SCOPED_TRACE(c.mode);
        EXPECT_TRUE(result.started);
        EXPECT_EQ(result.exited && result.exitCode == 0, c.exitsCleanly) << Server::DescribeEnd(result);
        EXPECT_EQ(result.timedOut, c.timedOut) << Server::DescribeEnd(result);
    }
}

TEST_F(SandboxTest, KeepGoingFalseStopsTheChild) {
    limits_.wallTime = std::chrono::milliseconds(5000);
    int asked = 0;
    const auto result = Server::RunSandboxed({WADAMOKU_SANDBOX_PROBE, "sleep"}, dir_.string(),
                                             (dir_ / "out.txt").string(), limits_, [&] { return ++asked < 3; });
    EXPECT_TRUE(result.cancelled);
    EXPECT_FALSE(result.exited);
    EXPECT_EQ(asked, 3);
}

TEST_F(SandboxTest, AProgramThatCannotBeRunExitsWith127) {
    const auto result =
        Server::RunSandboxed({(dir_ / "missing").string()}, dir_.string(), (dir_ / "out.txt").string(), limits_);
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exitCode, 127);
}

} // namespace
