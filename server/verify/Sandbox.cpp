#include "server/verify/Sandbox.h"

#include <seccomp.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <linux/filter.h>
#include <mutex>
#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace Server {

namespace {

// The seccomp program, built once with libseccomp in the parent: the child only loads it, with
// async-signal-safe system calls between fork and exec.
struct Filter {
    std::vector<sock_filter> code;
    std::string error;
};

const Filter& SocketFilter() {
    static const Filter filter = [] {
        Filter f;
        scmp_filter_ctx ctx = seccomp_init(SCMP_ACT_ALLOW);
        if (ctx == nullptr) {
            f.error = "seccomp_init failed";
            return f;
        }
        int rc = 0;
        for (int family : {AF_INET, AF_INET6}) {
            scmp_arg_cmp isFamily{};
            isFamily.arg = 0; // socket()'s domain
            isFamily.op = SCMP_CMP_EQ;
            isFamily.datum_a = static_cast<scmp_datum_t>(family);
            rc = rc != 0 ? rc : seccomp_rule_add_array(ctx, SCMP_ACT_ERRNO(EACCES), SCMP_SYS(socket), 1, &isFamily);
        }
        const int fd = memfd_create("seccomp", MFD_CLOEXEC);
        if (rc == 0 && fd >= 0 && seccomp_export_bpf(ctx, fd) == 0) {
            const off_t size = lseek(fd, 0, SEEK_END);
            f.code.resize(static_cast<std::size_t>(size) / sizeof(sock_filter));
            if (pread(fd, f.code.data(), f.code.size() * sizeof(sock_filter), 0) != size) {
                f.code.clear();
            }
        }
        if (f.code.empty()) {
            f.error = "cannot build the seccomp filter";
        }
        if (fd >= 0) {
            close(fd);
        }
        seccomp_release(ctx);
        return f;
    }();
    return filter;
}

// In the child: everything up to exec, with system calls only. Never returns.
[[noreturn]] void BecomeChild(pid_t parent, char* const* argv, const char* workDir, int outFd, int nullFd,
                              const SandboxLimits& limits, const Filter& filter) {
    setpgid(0, 0);
    // The child goes when the server does, even killed: no orphaned re-play runs on.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) {
        _exit(126);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int s = 1; s < NSIG; ++s) {
        signal(s, SIG_DFL);
    }
    if (dup2(nullFd, 0) < 0 || dup2(outFd, 1) < 0 || dup2(outFd, 2) < 0 || chdir(workDir) != 0) {
        _exit(126);
    }
    syscall(SYS_close_range, 3u, ~0u, 0u);
    const rlimit cpu{rlim_t(limits.cpuSeconds), rlim_t(limits.cpuSeconds) + 1};
    const rlimit as{limits.addressSpaceBytes, limits.addressSpaceBytes};
    const rlimit fsize{limits.fileSizeBytes, limits.fileSizeBytes};
    const rlimit core{0, 0};
    if (setrlimit(RLIMIT_CPU, &cpu) != 0 || setrlimit(RLIMIT_AS, &as) != 0 || setrlimit(RLIMIT_FSIZE, &fsize) != 0 ||
        setrlimit(RLIMIT_CORE, &core) != 0) {
        _exit(126);
    }
    prctl(PR_SET_DUMPABLE, 0);
    sock_fprog program{static_cast<unsigned short>(filter.code.size()), const_cast<sock_filter*>(filter.code.data())};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
        _exit(126);
    }
    char* const noEnvironment[] = {nullptr};
    execve(argv[0], argv, noEnvironment);
    _exit(127);
}

} // namespace

SandboxResult RunSandboxed(const std::vector<std::string>& args, const std::string& workDir,
                           const std::string& outputPath, const SandboxLimits& limits,
                           const std::function<bool()>& keepGoing) {
    SandboxResult result;
    const Filter& filter = SocketFilter();
    if (!filter.error.empty()) {
        result.error = filter.error;
        return result;
    }
    std::vector<char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    const int outFd = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int nullFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (outFd < 0 || nullFd < 0) {
        result.error = outputPath + ": " + std::strerror(errno);
        close(outFd), close(nullFd);
        return result;
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        BecomeChild(parent, argv.data(), workDir.c_str(), outFd, nullFd, limits, filter);
    }
    close(outFd);
    close(nullFd);
    if (pid < 0) {
        result.error = std::string("fork: ") + std::strerror(errno);
        return result;
    }
    result.started = true;
    const int pidFd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    for (;;) {
        // Wait for the child's end in steps of at most 200 ms.
        if (pidFd >= 0) {
            pollfd p{pidFd, POLLIN, 0};
            poll(&p, 1, 200);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // Ended, but not reaped yet: its group id cannot be taken by another process meanwhile.
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid) {
            break;
        }
        const bool late = std::chrono::steady_clock::now() - start > limits.wallTime;
        const bool stop = !late && keepGoing && !keepGoing();
        if ((late || stop) && !result.timedOut && !result.cancelled) {
            (late ? result.timedOut : result.cancelled) = true;
            kill(-pid, SIGKILL);
        }
    }
    if (pidFd >= 0) {
        close(pidFd);
    }
    kill(-pid, SIGKILL); // anything the child left in its group
    int status = 0;
    waitpid(pid, &status, 0);
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.exited = WIFEXITED(status);
    result.exitCode = result.exited ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return result;
}

std::string DescribeEnd(const SandboxResult& result) {
    if (!result.started) {
        return "not started: " + result.error;
    }
    if (result.timedOut) {
        return "killed after running too long";
    }
    if (result.cancelled) {
        return "stopped by the server";
    }
    if (result.exited) {
        return "exit code " + std::to_string(result.exitCode);
    }
    const char* name = strsignal(result.signal);
    return "killed by signal " + std::to_string(result.signal) + " (" + (name != nullptr ? name : "?") + ")";
}

} // namespace Server
