// The re-play sandbox with a probe program in place of the game: each escape a re-play may try
// (sockets, files outside its folder, new processes, namespaces, tracing) is refused, each layer
// holds with the others off, a grandchild dies with the re-play, and what the program is stopped
// doing (endless loops, memory blow-ups, huge files) ends in a result the server reports exactly,
// never a hang.
#include "server/verify/Sandbox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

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
    Server::SandboxResult Run(std::vector<std::string> args, const std::function<bool()>& keepGoing = {}) {
        args.insert(args.begin(), WADAMOKU_SANDBOX_PROBE);
        return Server::RunSandboxed(args, dir_.string(), (dir_ / "out.txt").string(), limits_, keepGoing);
    }
    std::string Output() {
        std::ifstream in(dir_ / "out.txt");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // "WHAT=RESULT" lines of `probe try WHAT...`, as a map.
    std::map<std::string, std::string> Tries(const std::vector<std::string>& whats) {
        std::vector<std::string> args = {"try"};
        args.insert(args.end(), whats.begin(), whats.end());
        const auto result = Run(args);
        EXPECT_TRUE(result.exited && result.exitCode == 0) << Server::DescribeEnd(result) << "\n" << Output();
        std::map<std::string, std::string> said;
        std::istringstream lines(Output());
        for (std::string line; std::getline(lines, line);) {
            const std::size_t eq = line.rfind('=');
            said[line.substr(0, eq)] = eq == std::string::npos ? "" : line.substr(eq + 1);
        }
        return said;
    }
    // Whether the file a probe's grandchild beats into still grows.
    bool StillBeating(const fs::path& beat) {
        std::error_code error;
        const auto before = fs::file_size(beat, error);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return fs::file_size(beat, error) != before;
    }
    fs::path dir_;
    Server::SandboxLimits limits_;
};

// Whether this kernel offers a layer ("Landlock", "PID namespace"): a test of it is skipped
// where it does not (the server then goes on without it, and says so at start).
bool Offers(const std::string& layer) {
    return Server::SandboxLayersInForce().find("no " + layer) == std::string::npos;
}

#define REQUIRE_LAYER(layer)                                                                                           \
    if (!Offers(layer)) {                                                                                              \
        GTEST_SKIP() << "this kernel offers no " << layer << ": " << Server::SandboxLayersInForce();                   \
    }

struct Escape {
    std::string what;
    std::string expected; // with every layer on
};

// What a re-play may try, beside a database in the folder above its own (as the server keeps
// runs.sqlite beside its job folders' root).
std::vector<Escape> Escapes(const fs::path& dir) {
    const std::string outside = (dir.parent_path() / "runs.sqlite").string();
    return {
        {"socket:inet", "EPERM"},
        {"socket:inet6", "EPERM"},
        {"socket:unix", "EPERM"},
        {"socket:netlink", "EPERM"},
        {"socket:packet", "EPERM"},
        {"socket:pair", "EPERM"},
        {"read:" + outside, "EACCES"},
        {"read:/etc/passwd", "EACCES"},
        {"write:" + outside, "EACCES"},
        {"write:../escaped", "EACCES"},
        {"write:/tmp/wadamoku-sandbox-escaped", "EACCES"},
        {"truncate:" + outside, "EPERM"},
        {"truncate:mine.txt", "EPERM"}, // on a path, even its own
        {"fork", "EPERM"},
        {"clone", "EPERM"},
        {"clone3", "ENOSYS"}, // so that the C library falls back to clone
        {"execve", "EPERM"},
        {"unshare", "EPERM"},
        {"setns", "EPERM"},
        {"mount", "EPERM"},
        {"ptrace", "EPERM"},
        {"process_vm", "EPERM"},
        {"kill:" + std::to_string(getpid()), "EPERM"},
        {"grandchild:beat.txt", "EPERM"},
        // What it may do: its own folder.
        {"write:mine.txt", "ok"},
        {"read:mine.txt", "ok"},
    };
}

TEST_F(SandboxTest, EveryEscapeIsRefused) {
    REQUIRE_LAYER("Landlock");
    std::ofstream(dir_.parent_path() / "runs.sqlite") << "every submitter's address";
    fs::permissions(dir_.parent_path() / "runs.sqlite", fs::perms(0644));
    std::vector<std::string> whats;
    for (const Escape& e : Escapes(dir_)) {
        whats.push_back(e.what);
    }
    const auto said = Tries(whats);
    for (const Escape& e : Escapes(dir_)) {
        EXPECT_EQ(said.count(e.what) ? said.at(e.what) : "(nothing)", e.expected) << e.what;
    }
    EXPECT_FALSE(fs::exists(dir_.parent_path() / "escaped"));
    EXPECT_EQ(fs::file_size(dir_.parent_path() / "runs.sqlite"), 25u);
}

TEST_F(SandboxTest, EachLayerHoldsWithTheOthersOff) {
    REQUIRE_LAYER("Landlock");
    REQUIRE_LAYER("PID namespace");
    std::ofstream(dir_.parent_path() / "runs.sqlite") << "every submitter's address";
    fs::permissions(dir_.parent_path() / "runs.sqlite", fs::perms(0644)); // only Landlock keeps it
    const std::string outside = (dir_.parent_path() / "runs.sqlite").string();
    const std::string server = "kill:" + std::to_string(getpid());
    struct Case {
        const char* layer;
        Server::SandboxLayers layers;
        std::vector<Escape> refused;
    };
    const Case cases[] = {
        {"Landlock alone",
         {false, true, false},
         {{"read:" + outside, "EACCES"},
          {"write:../escaped", "EACCES"},
          {"write:/tmp/wadamoku-sandbox-escaped", "EACCES"},
          {"execve", "EACCES"},
          {"write:mine.txt", "ok"}}},
        {"seccomp alone", {false, false, true}, {{"socket:unix", "EPERM"}, {"fork", "EPERM"}, {"execve", "EPERM"}}},
        // The server is not in the re-play's PID namespace: its PID names no process there.
        {"the PID namespace alone", {true, false, false}, {{server, "ESRCH"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layer);
        limits_.layers = c.layers;
        std::vector<std::string> whats;
        for (const Escape& e : c.refused) {
            whats.push_back(e.what);
        }
        const auto said = Tries(whats);
        for (const Escape& e : c.refused) {
            EXPECT_EQ(said.count(e.what) ? said.at(e.what) : "(nothing)", e.expected) << e.what;
        }
    }
    EXPECT_FALSE(fs::exists(dir_.parent_path() / "escaped"));
}

TEST_F(SandboxTest, TheProgramReadsItsResourceFolderBesideItOrInstalled) {
    REQUIRE_LAYER("Landlock");
    struct Layout {
        const char* name;
        const char* program;  // a copy of the probe, relative to the tree
        const char* resource; // where the game looks for its pictures and sounds
    };
    const Layout layouts[] = {
        {"a build tree", "build/wadamoku", "build/Resource"},
        {"installed", "games/wadamoku", "share/games/wadamoku/Resource"},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        const fs::path tree = dir_.parent_path() / (std::string(dir_.filename()) + "-tree");
        fs::remove_all(tree);
        fs::create_directories(tree / layout.resource / "image");
        fs::create_directories((tree / layout.program).parent_path());
        fs::copy_file(WADAMOKU_SANDBOX_PROBE, tree / layout.program);
        std::ofstream(tree / layout.resource / "image" / "logo.bmp") << "BM";
        std::ofstream(tree / layout.resource / ".." / "beside.txt") << "not the game's";
        const std::string picture = "read:" + (tree / layout.resource / "image" / "logo.bmp").string();
        const std::string beside = "read:" + (tree / layout.resource / ".." / "beside.txt").string();
        const auto result = Server::RunSandboxed({(tree / layout.program).string(), "try", picture, beside},
                                                 dir_.string(), (dir_ / "out.txt").string(), limits_);
        EXPECT_TRUE(result.exited && result.exitCode == 0) << Server::DescribeEnd(result);
        EXPECT_EQ(Output(), picture + "=ok\n" + beside + "=EACCES\n");
    }
}

TEST_F(SandboxTest, AGrandchildInASessionOfItsOwnDiesWithTheReplay) {
    REQUIRE_LAYER("PID namespace");
    // Without seccomp, which refuses the fork itself: the PID namespace alone ends it, when the
    // program exits, when the wall clock runs out and when the server cancels.
    limits_.layers.seccomp = false;
    struct Case {
        const char* how;
        std::vector<std::string> args;
        bool timedOut;
        bool cancelled;
    };
    const Case cases[] = {
        {"the program exits", {"try", "grandchild:beat.txt"}, false, false},
        {"the wall clock", {"try", "grandchild:beat.txt", "pause"}, true, false},
        {"a cancel", {"try", "grandchild:beat.txt", "pause"}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        fs::remove(dir_ / "beat.txt");
        limits_.wallTime = std::chrono::milliseconds(c.timedOut ? 800 : 5000);
        int asked = 0;
        const auto result = Run(c.args, [&] { return !c.cancelled || ++asked < 4; });
        EXPECT_EQ(result.timedOut, c.timedOut) << Server::DescribeEnd(result);
        EXPECT_EQ(result.cancelled, c.cancelled) << Server::DescribeEnd(result);
        ASSERT_TRUE(fs::exists(dir_ / "beat.txt")) << Output();
        EXPECT_FALSE(StillBeating(dir_ / "beat.txt"));
    }
}

// The processes whose command line is exactly `args`, NUL-separated as /proc shows it.
int CountRunning(const std::string& args) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::ifstream in(entry.path() / "cmdline", std::ios::binary);
        std::stringstream line;
        line << in.rdbuf();
        count += line.str() == args ? 1 : 0;
    }
    return count;
}

TEST_F(SandboxTest, TheReplayDiesWithAKilledServer) {
    REQUIRE_LAYER("PID namespace");
    // A server (a forked copy of this test) SIGKILLed while its re-play sleeps.
    const std::string started = (dir_ / "started.txt").string();
    const std::vector<std::string> args = {WADAMOKU_SANDBOX_PROBE, "try", "write:" + started, "pause"};
    std::string cmdline;
    for (const std::string& arg : args) {
        cmdline += arg + '\0';
    }
    const pid_t server = fork();
    if (server == 0) {
        Server::RunSandboxed(args, dir_.string(), (dir_ / "out.txt").string(), limits_);
        _exit(0);
    }
    for (int i = 0; i < 250 && !fs::exists(started); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(fs::exists(started));
    EXPECT_EQ(CountRunning(cmdline), 1);
    kill(server, SIGKILL);
    waitpid(server, nullptr, 0);
    int running = 1;
    for (int i = 0; i < 100 && (running = CountRunning(cmdline)) != 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(running, 0);
}

TEST_F(SandboxTest, ReplaysStartWhileTheServersOtherThreadsComeAndGo) {
    // The child of a many-threaded server may take no lock that another thread held at the
    // clone (the C library's thread list, malloc's): such a child hangs until the wall clock. The
    // C library's setresuid() did, within a hundred re-plays beside threads being made.
    std::atomic<bool> stop = false;
    std::vector<std::thread> churn;
    for (int i = 0; i < 8; ++i) {
        churn.emplace_back([&] {
            while (!stop) {
                std::thread([] { std::vector<char> block(1 << 16); }).join();
            }
        });
    }
    limits_.wallTime = std::chrono::milliseconds(3000);
    for (int i = 0; i < 100; ++i) {
        const auto result = Run({"env"});
        EXPECT_TRUE(result.exited && result.exitCode == 0) << i << ": " << Server::DescribeEnd(result);
        if (!result.exited) {
            break;
        }
    }
    stop = true;
    for (std::thread& t : churn) {
        t.join();
    }
}

TEST_F(SandboxTest, TheChildGetsNoEnvironmentAndOnlyTheStandardDescriptors) {
    ::setenv("WADAMOKU_SANDBOX_SECRET", "1", 1);
    std::ofstream open(dir_ / "left-open.txt"); // a descriptor of the server's, not close-on-exec
    Run({"env"});
    EXPECT_EQ(Output(), "env=0\n");
    Run({"fds"});
    EXPECT_EQ(Output(), "fds=3\n");
}

TEST_F(SandboxTest, TheProgramsOwnEndIsReportedNotTheReapers) {
    struct Case {
        const char* mode;
        int exitCode; // -1: killed
        int signal;
        bool timedOut;
    };
    const Case cases[] = {
        {"unknown-mode", 3, 0, false},  // exits 3, which the server reads as a trace it could not write
        {"spin", -1, SIGXCPU, false},   // the CPU limit: the program is not PID 1, so SIGXCPU acts
        {"sleep", -1, SIGKILL, true},   // no CPU used: the server's wall clock
        {"memory", -1, SIGABRT, false}, // RLIMIT_AS: malloc fails, the probe aborts
        {"crash", -1, SIGSEGV, false},  {"bigfile", -1, SIGXFSZ, false}, // RLIMIT_FSIZE
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // The sleeper uses no CPU: a short wall clock ends it; the others end long before it.
        limits_.wallTime = std::chrono::milliseconds(c.timedOut ? 500 : 5000);
        const auto result = Run({c.mode});
        EXPECT_TRUE(result.started);
        EXPECT_EQ(result.exited ? result.exitCode : -1, c.exitCode) << Server::DescribeEnd(result);
        EXPECT_EQ(result.signal, c.signal) << Server::DescribeEnd(result);
        EXPECT_EQ(result.timedOut, c.timedOut) << Server::DescribeEnd(result);
    }
}

TEST_F(SandboxTest, KeepGoingFalseStopsTheChild) {
    int asked = 0;
    const auto result = Run({"sleep"}, [&] { return ++asked < 3; });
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
