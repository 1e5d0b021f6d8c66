#include "server/verify/Sandbox.h"

#include <seccomp.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <filesystem>
#include <linux/filter.h>
#include <linux/sched.h>
#include <mutex>
#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace Server {

namespace {

// ---- Landlock ---------------------------------------------------------------------------------
// Defined here rather than taken from <linux/landlock.h>: the kernel's ABI is fixed, and the
// headers of an older system (Debian 12's) lack the rights of later ABIs that the kernel may offer.
namespace Landlock {
constexpr unsigned CreateRulesetVersion = 1u << 0;
constexpr int RulePathBeneath = 1;
// Filesystem rights, ABI 1 unless said.
constexpr std::uint64_t Execute = 1ull << 0;
constexpr std::uint64_t WriteFile = 1ull << 1;
constexpr std::uint64_t ReadFile = 1ull << 2;
constexpr std::uint64_t ReadDir = 1ull << 3;
constexpr std::uint64_t RemoveDir = 1ull << 4;
constexpr std::uint64_t RemoveFile = 1ull << 5;
constexpr std::uint64_t MakeDir = 1ull << 7;
constexpr std::uint64_t MakeReg = 1ull << 8;
constexpr std::uint64_t Refer = 1ull << 13;    // ABI 2
constexpr std::uint64_t Truncate = 1ull << 14; // ABI 3
// Every right of an ABI, handled (so refused unless a rule grants it).
constexpr std::uint64_t HandledFs[] = {0,
                                       (1ull << 13) - 1,
                                       (1ull << 14) - 1,
                                       (1ull << 15) - 1,
                                       (1ull << 15) - 1,
                                       (1ull << 16) - 1};       // ABI 5 adds IOCTL_DEV
constexpr std::uint64_t HandledNet = (1ull << 0) | (1ull << 1); // ABI 4: bind and connect TCP
constexpr std::uint64_t Scoped = (1ull << 0) | (1ull << 1);     // ABI 6: abstract sockets, signals
struct RulesetAttr {
    std::uint64_t handledAccessFs;
    std::uint64_t handledAccessNet; // ABI 4
    std::uint64_t scoped;           // ABI 6
};
struct __attribute__((packed)) PathBeneathAttr {
    std::uint64_t allowedAccess;
    std::int32_t parentFd;
};
} // namespace Landlock

#ifndef SYS_landlock_create_ruleset // one number on every architecture
#define SYS_landlock_create_ruleset 444
#define SYS_landlock_add_rule 445
#define SYS_landlock_restrict_self 446
#endif

// The unprivileged user that a root server's re-plays run as.
constexpr uid_t NobodyId = 65534;

// The reaper's descriptors: the program's end is written to StatusFd, the server's go is read from
// GoFd, and the program is at ProgramFd.
constexpr int StatusFd = 3;
constexpr int GoFd = 4;
constexpr int ProgramFd = 5;
// The one exec the seccomp filter lets through: execveat(ProgramFd, ExecPath, ..., AT_EMPTY_PATH)
// with this very pointer. A program under the filter cannot see the server's memory to learn it.
const char ExecPath[] = "";

// ---- The seccomp allow-list -------------------------------------------------------------------
// What the game calls in a headless re-play (strace of the Release game recording and re-playing
// runs; the sanitised build never re-plays for the server) and what its ends take: a failed
// allocation's abort, a crash, the limits' signals. Everything else fails with EPERM.
constexpr unsigned NoArg = ~0u;
struct Allowed {
    std::vector<const char*> calls;
    unsigned arg = NoArg;                  // when set, allowed only with this argument ...
    std::vector<scmp_datum_t> values = {}; // ... equal to one of these (its bits, for a mask)
    bool masked = false;                   // ... or having all the bits of one of these
};

const std::vector<Allowed>& AllowList() {
    static const std::vector<Allowed> list = {
        // Memory: the loader maps the libraries, malloc grows the heap.
        {{"brk", "mmap", "munmap", "mprotect", "mremap", "madvise"}},
        // Files: which ones is Landlock's part. No truncate() on a path, no links, no devices, no
        // ioctl.
        {{"open",      "openat",     "close",     "read",       "write",     "pread64",    "pwrite64", "readv",
          "writev",    "lseek",      "fstat",     "newfstatat", "stat",      "lstat",      "statx",    "access",
          "faccessat", "faccessat2", "readlink",  "readlinkat", "getcwd",    "getdents64", "fcntl",    "dup",
          "dup2",      "dup3",       "ftruncate", "fsync",      "fdatasync", "unlink",     "unlinkat", "rename",
          "renameat",  "renameat2",  "mkdir",     "mkdirat",    "rmdir"}},
        // Threads (SDL's audio thread): clone only with CLONE_THREAD, never a new process; clone3
        // answers ENOSYS apart (see BuildFilter) so that the C library falls back to clone.
        {{"clone"}, 0, {CLONE_THREAD}, true},
        {{"futex", "set_robust_list", "rseq", "set_tid_address", "arch_prctl", "gettid", "exit", "exit_group",
          "sched_yield", "sched_getaffinity", "sched_getparam", "sched_getscheduler", "setpriority", "getpriority"}},
        // Thread names and the C library's capability probe; no other prctl.
        {{"prctl"}, 0, {PR_SET_NAME, PR_GET_NAME, PR_CAPBSET_READ}},
        // Signals: its own handlers and masks, and signals to itself (abort, raise).
        {{"rt_sigaction", "rt_sigprocmask", "rt_sigreturn", "sigaltstack", "tgkill", "restart_syscall"}},
        // Time.
        {{"clock_gettime", "clock_getres", "clock_nanosleep", "nanosleep", "gettimeofday"}},
        // Facts about itself.
        {{"getpid", "getuid", "geteuid", "getgid", "getegid", "getresuid", "getresgid", "uname", "sysinfo", "getrandom",
          "getrlimit"}},
        // Its own limits (pid 0), which it cannot raise past the hard ones.
        {{"prlimit64"}, 0, {0}},
    };
    return list;
}

struct Setup {
    std::vector<sock_filter> filter; // the seccomp program, built once in the parent
    std::string error;
    bool pidNamespace = false;  // the kernel lets this process make one
    bool userNamespace = false; // ... inside a new user namespace (a server that is not root)
    bool dropToNobody = false;  // a root server's re-plays run as nobody
    int landlockAbi = 0;        // 0: no Landlock
    std::string layers;         // as said on stderr
};

std::vector<sock_filter> BuildFilter(std::string& error) {
    std::vector<sock_filter> code;
    scmp_filter_ctx ctx = seccomp_init(SCMP_ACT_ERRNO(EPERM));
    if (ctx == nullptr) {
        error = "seccomp_init failed";
        return code;
    }
    int rc = seccomp_rule_add(ctx, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0);
    for (const Allowed& allowed : AllowList()) {
        for (const char* name : allowed.calls) {
            const int call = seccomp_syscall_resolve_name(name);
            if (call == __NR_SCMP_ERROR) {
                continue; // unknown to this libseccomp: not allowed, it answers EPERM
            }
            if (allowed.arg == NoArg) {
                rc = rc != 0 ? rc : seccomp_rule_add(ctx, SCMP_ACT_ALLOW, call, 0);
            }
            for (const scmp_datum_t value : allowed.values) { // one rule each: any of them
                const scmp_arg_cmp cmp{allowed.arg, allowed.masked ? SCMP_CMP_MASKED_EQ : SCMP_CMP_EQ, value, value};
                rc = rc != 0 ? rc : seccomp_rule_add_array(ctx, SCMP_ACT_ALLOW, call, 1, &cmp);
            }
        }
    }
    // The one exec, in the sandbox's own child before the program runs.
    const scmp_arg_cmp exec[] = {
        {0, SCMP_CMP_EQ, static_cast<scmp_datum_t>(ProgramFd), 0},
        {1, SCMP_CMP_EQ, static_cast<scmp_datum_t>(reinterpret_cast<std::uintptr_t>(ExecPath)), 0},
        {4, SCMP_CMP_EQ, static_cast<scmp_datum_t>(AT_EMPTY_PATH), 0},
    };
    rc = rc != 0 ? rc : seccomp_rule_add_array(ctx, SCMP_ACT_ALLOW, SCMP_SYS(execveat), 3, exec);
    const int fd = memfd_create("seccomp", MFD_CLOEXEC);
    if (rc == 0 && fd >= 0 && seccomp_export_bpf(ctx, fd) == 0) {
        const off_t size = lseek(fd, 0, SEEK_END);
        code.resize(static_cast<std::size_t>(size) / sizeof(sock_filter));
        if (pread(fd, code.data(), code.size() * sizeof(sock_filter), 0) != size) {
            code.clear();
        }
    }
    if (code.empty()) {
        error = "cannot build the seccomp filter";
    }
    if (fd >= 0) {
        close(fd);
    }
    seccomp_release(ctx);
    return code;
}

// Whether this process may make a PID namespace (with `flags` adding a user namespace): a child
// made in one exits at once.
bool CanClone(unsigned long flags) {
    const long pid = syscall(SYS_clone, flags | SIGCHLD, nullptr, nullptr, nullptr, 0);
    if (pid == 0) {
        _exit(0);
    }
    if (pid < 0) {
        return false;
    }
    int status = 0;
    waitpid(static_cast<pid_t>(pid), &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

const Setup& TheSetup() {
    static const Setup setup = [] {
        Setup s;
        s.filter = BuildFilter(s.error);
        s.dropToNobody = geteuid() == 0;
        s.userNamespace = !s.dropToNobody;
        s.pidNamespace = CanClone(CLONE_NEWPID | (s.userNamespace ? CLONE_NEWUSER : 0));
        const long abi = syscall(SYS_landlock_create_ruleset, nullptr, 0, Landlock::CreateRulesetVersion);
        s.landlockAbi = abi > 0 ? static_cast<int>(abi) : 0;
        s.layers = s.pidNamespace ? (s.userNamespace ? "PID namespace in a user namespace" : "PID namespace")
                                  : "no PID namespace (refused here: process group only)";
        s.layers += s.dropToNobody ? ", user nobody (65534)" : ", the server's user";
        s.layers += s.landlockAbi > 0 ? ", Landlock ABI " + std::to_string(s.landlockAbi)
                                      : ", no Landlock (this kernel lacks it)";
        s.layers += s.filter.empty() ? "" : ", seccomp allow-list";
        return s;
    }();
    return setup;
}

// The interpreter named in an ELF program (its dynamic loader), or "" (static, or no ELF).
std::string ElfInterpreter(const std::string& program) {
    const int fd = open(program.c_str(), O_RDONLY | O_CLOEXEC);
    std::string interpreter;
    Elf64_Ehdr header{};
    if (fd >= 0 && pread(fd, &header, sizeof header, 0) == sizeof header &&
        std::memcmp(header.e_ident, ELFMAG, 4) == 0 && header.e_ident[EI_CLASS] == ELFCLASS64) {
        for (int i = 0; i < header.e_phnum; ++i) {
            Elf64_Phdr ph{};
            if (pread(fd, &ph, sizeof ph, static_cast<off_t>(header.e_phoff + i * header.e_phentsize)) != sizeof ph) {
                break;
            }
            if (ph.p_type == PT_INTERP && ph.p_filesz > 1 && ph.p_filesz < 4096) {
                interpreter.resize(ph.p_filesz);
                if (pread(fd, interpreter.data(), ph.p_filesz, static_cast<off_t>(ph.p_offset)) !=
                    static_cast<ssize_t>(ph.p_filesz)) {
                    interpreter.clear();
                }
                interpreter = interpreter.c_str(); // without its NUL
                break;
            }
        }
    }
    if (fd >= 0) {
        close(fd);
    }
    return interpreter;
}

// A Landlock rule: what may be done beneath `path` (opened in the child as root, so that a path
// the unprivileged user cannot walk still gets its rule).
struct PathRule {
    std::string path;
    std::uint64_t access;
};

std::vector<PathRule> PathRules(const std::string& program, const std::string& workDir, int abi) {
    namespace fs = std::filesystem;
    using namespace Landlock;
    std::error_code error;
    const fs::path real = fs::canonical(program, error);
    std::vector<PathRule> rules;
    if (!error) {
        rules.push_back({real.string(), Execute | ReadFile});
        // Its pictures and sounds: beside it (a build tree), or where the game's install layout
        // puts them for a program in <prefix>/games (../share/games/wadamoku/Resource).
        rules.push_back({(real.parent_path() / "Resource").string(), ReadFile | ReadDir});
        rules.push_back({(real.parent_path() / "../share/games/wadamoku/Resource").lexically_normal().string(),
                         ReadFile | ReadDir});
    }
    if (const std::string loader = ElfInterpreter(program); !loader.empty()) {
        rules.push_back({loader, Execute | ReadFile});
    }
    rules.push_back({"/etc/ld.so.cache", ReadFile});
    for (const char* libraries : {"/lib", "/lib64", "/usr/lib", "/usr/lib64"}) {
        rules.push_back({libraries, ReadFile | ReadDir});
    }
    rules.push_back({workDir, ReadFile | ReadDir | WriteFile | RemoveDir | RemoveFile | MakeDir | MakeReg |
                                  (abi >= 2 ? Refer : 0) | (abi >= 3 ? Truncate : 0)});
    return rules;
}

// Everything the reaper needs, made in the parent: the child only reads it.
struct Plan {
    char* const* argv;
    const char* workDir;
    int outFd, nullFd, goFd, statusFd;
    const SandboxLimits* limits;
    const Setup* setup;
    bool pidNamespace;
    bool userNamespace;
    char uidMap[32], gidMap[32]; // "U U 1": the server's user is itself inside
    std::vector<PathRule> rules;
    bool landlock;
    bool seccomp;
};

// ---- In the child ----------------------------------------------------------------------------
// From the clone to the exec only system calls and the C library's thin wrappers of one system
// call run (open, read, dup2, prctl, setrlimit, waitpid, ...): no malloc, no stdio, no locks.
// The child is a raw clone of a server with many threads, and one of them may have held any lock
// at that moment, for ever in the child's copy; unlike fork() the raw clone also leaves the C
// library believing that the other threads are there (hence the raw setresuid below). Plan holds
// everything made in the parent; the child only reads it.

[[noreturn]] void Fail(const char* step) {
    const char prefix[] = "wadamoku-server sandbox: cannot ";
    (void)!write(2, prefix, sizeof prefix - 1);
    (void)!write(2, step, std::strlen(step));
    (void)!write(2, "\n", 1);
    _exit(126);
}

bool WriteText(const char* path, const char* text) {
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    const auto length = static_cast<ssize_t>(std::strlen(text));
    const bool ok = fd >= 0 && write(fd, text, static_cast<std::size_t>(length)) == length;
    if (fd >= 0) {
        close(fd);
    }
    return ok;
}

void RestrictFiles(const Plan& plan) {
    using namespace Landlock;
    const int abi = plan.setup->landlockAbi;
    RulesetAttr attr{HandledFs[abi < 5 ? abi : 5], abi >= 4 ? HandledNet : 0, abi >= 6 ? Scoped : 0};
    // The attribute's size tells the kernel which of its fields this ABI knows.
    const std::size_t size = abi >= 6 ? sizeof attr : abi >= 4 ? 2 * sizeof(std::uint64_t) : sizeof(std::uint64_t);
    const int ruleset = static_cast<int>(syscall(SYS_landlock_create_ruleset, &attr, size, 0));
    if (ruleset < 0) {
        Fail("make the Landlock ruleset");
    }
    for (const PathRule& rule : plan.rules) {
        // A folder that this system lacks (/lib64, a program without Resource/) has no rule.
        const int fd = open(rule.path.c_str(), O_PATH | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        struct stat info {};
        std::uint64_t access = rule.access & attr.handledAccessFs;
        if (fstat(fd, &info) == 0 && !S_ISDIR(info.st_mode)) {
            access &= Execute | WriteFile | ReadFile | Truncate; // the rights a file can have
        }
        PathBeneathAttr beneath{access, fd};
        if (syscall(SYS_landlock_add_rule, ruleset, RulePathBeneath, &beneath, 0) != 0) {
            Fail("add a Landlock rule");
        }
        close(fd);
    }
    if (syscall(SYS_landlock_restrict_self, ruleset, 0) != 0) {
        Fail("restrict itself with Landlock");
    }
    close(ruleset);
}

// The program, under the reaper: limits, the seccomp filter, then the one exec.
[[noreturn]] void BecomeProgram(const Plan& plan, int programFd) {
    close(StatusFd);
    if (programFd < 0) {
        _exit(127);
    }
    const SandboxLimits& limits = *plan.limits;
    const rlimit cpu{rlim_t(limits.cpuSeconds), rlim_t(limits.cpuSeconds) + 1};
    const rlimit as{limits.addressSpaceBytes, limits.addressSpaceBytes};
    const rlimit fsize{limits.fileSizeBytes, limits.fileSizeBytes};
    const rlimit core{0, 0};
    if (setrlimit(RLIMIT_CPU, &cpu) != 0 || setrlimit(RLIMIT_AS, &as) != 0 || setrlimit(RLIMIT_FSIZE, &fsize) != 0 ||
        setrlimit(RLIMIT_CORE, &core) != 0) {
        Fail("set the limits");
    }
    if (plan.seccomp) {
        const std::vector<sock_filter>& code = plan.setup->filter;
        sock_fprog program{static_cast<unsigned short>(code.size()), const_cast<sock_filter*>(code.data())};
        if (prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
            Fail("load the seccomp filter");
        }
    }
    char* const noEnvironment[] = {nullptr};
    syscall(SYS_execveat, ProgramFd, ExecPath, plan.argv, noEnvironment, AT_EMPTY_PATH);
    _exit(127);
}

// The reaper: PID 1 of the namespace (so the program is not, and its limit signals act on it),
// sets the sandbox up, runs the program, reaps whatever ends under it, and writes the program's
// wait status to StatusFd. When it ends, the kernel kills everything left in the namespace.
[[noreturn]] void BecomeReaper(const Plan& plan) {
    setpgid(0, 0);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int s = 1; s < NSIG; ++s) {
        signal(s, SIG_DFL);
    }
    // The descriptors kept, out of the way first, then at their places; all others closed.
    const int nullFd = fcntl(plan.nullFd, F_DUPFD, 10);
    const int outFd = fcntl(plan.outFd, F_DUPFD, 10);
    const int statusFd = fcntl(plan.statusFd, F_DUPFD, 10);
    const int goFd = fcntl(plan.goFd, F_DUPFD, 10);
    if (nullFd < 0 || outFd < 0 || statusFd < 0 || goFd < 0 || dup2(nullFd, 0) < 0 || dup2(outFd, 1) < 0 ||
        dup2(outFd, 2) < 0 || dup2(statusFd, StatusFd) != StatusFd || dup2(goFd, GoFd) != GoFd) {
        _exit(126);
    }
    syscall(SYS_close_range, GoFd + 1u, ~0u, 0u);
    if (chdir(plan.workDir) != 0) {
        Fail("enter the work folder");
    }
    // Opened while still the server's user: the program's folder may be one nobody cannot walk.
    const int programFd = open(plan.argv[0], O_PATH | O_CLOEXEC);
    if (programFd >= 0 && programFd != ProgramFd) {
        Fail("place the program's descriptor");
    }
    if (plan.userNamespace) {
        if (!WriteText("/proc/self/setgroups", "deny") || !WriteText("/proc/self/uid_map", plan.uidMap) ||
            !WriteText("/proc/self/gid_map", plan.gidMap)) {
            Fail("map the user namespace");
        }
    }
    // The system calls themselves, not the C library's setresuid() and kin: those change every
    // thread of a process the library believes it has, taking a lock that another of the server's
    // threads may have held at the clone, for ever in here.
    if (plan.setup->dropToNobody) {
        if (syscall(SYS_setgroups, 0, nullptr) != 0 || syscall(SYS_setresgid, NobodyId, NobodyId, NobodyId) != 0 ||
            syscall(SYS_setresuid, NobodyId, NobodyId, NobodyId) != 0) {
            Fail("become nobody");
        }
    }
    // The reaper goes when the server does, even killed (set after the change of user, which
    // clears it); a server gone before this line has left the other end of goFd closed, and the
    // read below sees it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    char go = 0;
    if (read(GoFd, &go, 1) != 1) {
        _exit(126);
    }
    close(GoFd);
    prctl(PR_SET_DUMPABLE, 0);
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        Fail("set no_new_privs");
    }
    if (plan.landlock) {
        RestrictFiles(plan);
    }
    const long program = syscall(SYS_clone, SIGCHLD, nullptr, nullptr, nullptr, 0);
    if (program == 0) {
        BecomeProgram(plan, programFd);
    }
    if (program < 0) {
        Fail("start the program");
    }
    if (programFd >= 0) {
        close(programFd);
    }
    for (;;) {
        int status = 0;
        const pid_t ended = waitpid(-1, &status, 0);
        if (ended == static_cast<pid_t>(program)) {
            (void)!write(StatusFd, &status, sizeof status);
            _exit(0);
        }
        if (ended < 0 && errno != EINTR) {
            _exit(126);
        }
    }
}

// What the reaper and the program are to do (read in the child, made here before the clone).
Plan MakePlan(char** argv, const std::string& program, const std::string& workDir, const SandboxLimits& limits,
              const Setup& setup) {
    Plan plan{};
    plan.argv = argv;
    plan.workDir = workDir.c_str();
    plan.limits = &limits;
    plan.setup = &setup;
    plan.pidNamespace = setup.pidNamespace && limits.layers.pidNamespace;
    plan.userNamespace = plan.pidNamespace && setup.userNamespace;
    std::snprintf(plan.uidMap, sizeof plan.uidMap, "%u %u 1", geteuid(), geteuid());
    std::snprintf(plan.gidMap, sizeof plan.gidMap, "%u %u 1", getegid(), getegid());
    plan.landlock = setup.landlockAbi > 0 && limits.layers.landlock;
    plan.seccomp = limits.layers.seccomp;
    if (plan.landlock) {
        plan.rules = PathRules(program, workDir, setup.landlockAbi);
    }
    return plan;
}

// Waits for the reaper `pid` to end, asking `keepGoing` about every 200 ms and killing the
// sandbox past the wall-clock limit or when told to stop (result.timedOut, result.cancelled).
// The reaper is left unreaped.
void WatchUntilEnded(pid_t pid, std::chrono::steady_clock::time_point start, const SandboxLimits& limits,
                     const std::function<bool()>& keepGoing, SandboxResult& result) {
    const int pidFd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    for (;;) {
        // Wait for the reaper's end in steps of at most 200 ms.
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
            // The reaper is PID 1 of its namespace: with it goes every process in there.
            kill(pid, SIGKILL);
            kill(-pid, SIGKILL);
        }
    }
    if (pidFd >= 0) {
        close(pidFd);
    }
}

// Reaps the ended reaper `pid` and fills in how the program ended: as the reaper told it on
// `statusFd`, else as the reaper itself ended (killed, or not set up).
void ReadEnd(pid_t pid, int statusFd, std::chrono::steady_clock::time_point start, SandboxResult& result) {
    kill(-pid, SIGKILL); // anything left in its group (without a PID namespace)
    int reaperStatus = 0;
    waitpid(pid, &reaperStatus, 0);
    int programStatus = 0;
    const bool told = read(statusFd, &programStatus, sizeof programStatus) == sizeof programStatus &&
                      WIFEXITED(reaperStatus) && WEXITSTATUS(reaperStatus) == 0;
    const int end = told ? programStatus : reaperStatus;
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.exited = WIFEXITED(end);
    result.exitCode = result.exited ? WEXITSTATUS(end) : -1;
    result.signal = WIFSIGNALED(end) ? WTERMSIG(end) : 0;
}

} // namespace

std::string SandboxLayersInForce() {
    return TheSetup().layers;
}

SandboxResult RunSandboxed(const std::vector<std::string>& args, const std::string& workDir,
                           const std::string& outputPath, const SandboxLimits& limits,
                           const std::function<bool()>& keepGoing) {
    SandboxResult result;
    const Setup& setup = TheSetup();
    if (!setup.error.empty()) {
        result.error = setup.error;
        return result;
    }
    std::vector<char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    Plan plan = MakePlan(argv.data(), args.at(0), workDir, limits, setup);
    // The work folder is the unprivileged user's for the re-play: it writes its trace there.
    if (setup.dropToNobody && chown(workDir.c_str(), NobodyId, NobodyId) != 0) {
        result.error = workDir + ": " + std::strerror(errno);
        return result;
    }
    const int outFd = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int nullFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    int go[2] = {-1, -1};
    int status[2] = {-1, -1};
    if (outFd < 0 || nullFd < 0 || pipe2(go, O_CLOEXEC) != 0 || pipe2(status, O_CLOEXEC | O_NONBLOCK) != 0) {
        result.error = outputPath + ": " + std::strerror(errno);
        for (int fd : {outFd, nullFd, go[0], go[1], status[0], status[1]}) {
            if (fd >= 0) {
                close(fd);
            }
        }
        return result;
    }
    plan.outFd = outFd;
    plan.nullFd = nullFd;
    plan.goFd = go[0];
    plan.statusFd = status[1];
    const auto start = std::chrono::steady_clock::now();
    const unsigned long flags =
        SIGCHLD | (plan.pidNamespace ? CLONE_NEWPID : 0) | (plan.userNamespace ? CLONE_NEWUSER : 0);
    // A raw clone, as fork() but without the C library's fork handlers (the child runs none).
    const pid_t pid = static_cast<pid_t>(syscall(SYS_clone, flags, nullptr, nullptr, nullptr, 0));
    if (pid == 0) {
        BecomeReaper(plan);
    }
    for (int fd : {outFd, nullFd, go[0], status[1]}) {
        close(fd);
    }
    if (pid < 0) {
        result.error = std::string("clone: ") + std::strerror(errno);
        close(go[1]), close(status[0]);
        return result;
    }
    (void)!write(go[1], "g", 1);
    close(go[1]);
    result.started = true;
    WatchUntilEnded(pid, start, limits, keepGoing, result);
    ReadEnd(pid, status[0], start, result);
    close(status[0]);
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
