// Runs a program in a child process that cannot harm the server, in layers, each holding when
// another one is missing:
// - its own PID namespace (inside a user namespace when the server is not root): a small reaper
//   is PID 1 there and the program runs under it, so that killing the reaper ends every process
//   the program could have started;
// - as an unprivileged user when the server is root (nobody, 65534; the work folder is handed to
//   it), else as the server's own user;
// - Landlock: reading and executing only the program, its Resource/ folder (beside it, or
//   installed in ../share/games/wadamoku), its dynamic loader with the loader's cache and the
//   library folders; reading and writing only the work folder;
// - a seccomp allow-list: the system calls a headless re-play makes and no others (no socket, no
//   new process, no second exec, no namespace, mount or ptrace);
// - limits on CPU time, address space and file size, no core dump, an empty environment and no
//   inherited descriptors, and a wall clock kept by the server.
// Which layers this kernel offers is found out once (SandboxLayersInForce).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Server {

// Every layer is on in the server; a test turns one off to show that another holds alone.
struct SandboxLayers {
    bool pidNamespace = true;
    bool landlock = true;
    bool seccomp = true;
};

struct SandboxLimits {
    int cpuSeconds = 20;                             // RLIMIT_CPU: the kernel stops the child
    std::uint64_t addressSpaceBytes = 2048ull << 20; // RLIMIT_AS
    std::uint64_t fileSizeBytes = 64ull << 20;       // RLIMIT_FSIZE: every file it writes
    std::chrono::milliseconds wallTime{60000};       // the server kills it past this
    SandboxLayers layers;
};

struct SandboxResult {
    bool started = false; // false: the program could not be run (see `error`)
    bool exited = false;  // ended by exit(): `exitCode`; else killed by `signal`
    int exitCode = -1;
    int signal = 0;
    bool timedOut = false;  // killed by the server after wallTime
    bool cancelled = false; // killed because keepGoing said so
    double seconds = 0;     // wall time
    std::string error;
};

// Runs `argv` (argv[0] the program's path) in `workDir`, stdin from /dev/null and stdout and
// stderr into `outputPath`. While it runs, `keepGoing` is asked about every 200 ms (the worker
// renews its lease there); false kills the child and everything under it (`cancelled`). Returns
// when they are all gone. The result is the program's own end (its exit code or signal), not the
// reaper's; a program that cannot be started exits with 127, a sandbox that cannot be set up
// with 126 (with a line in the output saying which step).
SandboxResult RunSandboxed(const std::vector<std::string>& argv, const std::string& workDir,
                           const std::string& outputPath, const SandboxLimits& limits,
                           const std::function<bool()>& keepGoing = {});

// The layers this kernel and this process offer, for the server's start: "PID namespace, user
// nobody (65534), Landlock ABI 7, seccomp allow-list".
std::string SandboxLayersInForce();

// "exit code 3", "killed by signal 9 (Killed)", ... for messages.
std::string DescribeEnd(const SandboxResult& result);

} // namespace Server
