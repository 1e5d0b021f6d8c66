// Runs a program in a child process that cannot harm the server: its own process group, an
// empty environment, limits on CPU time, address space and file size, no core dump, no
// inherited descriptors, and a seccomp filter under which an internet socket cannot be made
// (socket(AF_INET or AF_INET6) fails with EACCES; local sockets still work, which SDL's event
// code may use).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Server {

struct SandboxLimits {
    int cpuSeconds = 20;                             // RLIMIT_CPU: the kernel stops the child
    std::uint64_t addressSpaceBytes = 2048ull << 20; // RLIMIT_AS
    std::uint64_t fileSizeBytes = 64ull << 20;       // RLIMIT_FSIZE: every file it writes
    std::chrono::milliseconds wallTime{60000};       // the server kills it past this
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
// renews its lease there); false kills the child (`cancelled`). Returns when the child is gone.
SandboxResult RunSandboxed(const std::vector<std::string>& argv, const std::string& workDir,
                           const std::string& outputPath, const SandboxLimits& limits,
                           const std::function<bool()>& keepGoing = {});

// "exit code 3", "killed by signal 9 (Killed)", ... for messages.
std::string DescribeEnd(const SandboxResult& result);

} // namespace Server
