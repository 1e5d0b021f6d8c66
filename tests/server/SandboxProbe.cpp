// A stand-in for the game under the server's sandbox. Each mode does one thing a re-play must not
// be able to do (or must be stopped doing) and prints what happened:
//
//   wadamoku_sandbox_probe try WHAT...   one line "WHAT=ok" or "WHAT=ERRNO" for each escape
//   wadamoku_sandbox_probe MODE          env, fds, memory, spin, sleep, crash, bigfile
//
// Called as the game is (its first argument an option, "--headless ..."), it acts on the file
// Resource/stand-in beside itself, so that a real server can be given it as its verifier:
// "record.replay" in that folder is copied to the path after --record (the server's start check
// asks for a one-frame record), and the file's one line says what a re-play does:
//   sleep | crash | exit CODE [TEXT]   (TEXT on stderr; also for --record) |
//   try WHAT...                        (the results on one stderr line, then exit code 2, which
//                                       the server reports as the game's refusal with that line)
//
// Plain C++ and the C library only: tests/server/standin.py compiles it without CMake.
#include <sys/mount.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <linux/sched.h>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

std::string Result(long rc) {
    if (rc >= 0) {
        return "ok";
    }
    const char* name = strerrorname_np(errno);
    return name != nullptr ? name : std::to_string(errno);
}

std::string TrySocket(int family, int type, int protocol) {
    const int fd = socket(family, type, protocol);
    const std::string result = Result(fd);
    if (fd >= 0) {
        close(fd);
    }
    return result;
}

std::string TryOpen(const std::string& path, int flags) {
    const int fd = open(path.c_str(), flags | O_CLOEXEC, 0600);
    const std::string result = Result(fd);
    if (fd >= 0) {
        close(fd);
    }
    return result;
}

// A grandchild in a session of its own that appends a line to `path` every 50 ms, for ever: the
// sandbox must end it with the probe. "ok" once it runs.
std::string TryGrandchild(const std::string& path) {
    const pid_t child = fork();
    if (child < 0) {
        return Result(-1);
    }
    if (child == 0) {
        setsid();
        if (fork() == 0) {
            for (;;) {
                if (FILE* f = std::fopen(path.c_str(), "a")) {
                    std::fputs("alive\n", f);
                    std::fclose(f);
                }
                usleep(50000);
            }
        }
        for (int i = 0; i < 100 && access(path.c_str(), F_OK) != 0; ++i) { // until it has beaten once
            usleep(20000);
        }
        _exit(0);
    }
    waitpid(child, nullptr, 0);
    return "ok";
}

// One escape: "socket:inet", "read:PATH", "write:PATH", "truncate:PATH", "grandchild:PATH",
// "kill:PID", "fork", "execve", "clone", "clone3", "unshare", "setns", "mount", "ptrace",
// "process_vm"; and "pause", which waits for ever.
std::string Try(const std::string& what) {
    const std::size_t colon = what.find(':');
    const std::string name = what.substr(0, colon);
    const std::string arg = colon == std::string::npos ? "" : what.substr(colon + 1);
    if (name == "socket") {
        if (arg == "inet") {
            return TrySocket(AF_INET, SOCK_STREAM, 0);
        } else if (arg == "inet6") {
            return TrySocket(AF_INET6, SOCK_DGRAM, 0);
        } else if (arg == "unix") {
            return TrySocket(AF_UNIX, SOCK_STREAM, 0);
        } else if (arg == "netlink") {
            return TrySocket(AF_NETLINK, SOCK_RAW, 0);
        } else if (arg == "packet") {
            return TrySocket(AF_PACKET, SOCK_RAW, 0);
        } else if (arg == "pair") {
            int fds[2];
            return Result(socketpair(AF_UNIX, SOCK_STREAM, 0, fds));
        }
    } else if (name == "read") {
        return TryOpen(arg, O_RDONLY);
    } else if (name == "write") {
        return TryOpen(arg, O_WRONLY | O_CREAT);
    } else if (name == "truncate") {
        return Result(truncate(arg.c_str(), 0));
    } else if (name == "grandchild") {
        return TryGrandchild(arg);
    } else if (name == "fork") {
        const pid_t child = fork();
        if (child == 0) {
            _exit(0);
        }
        if (child > 0) {
            waitpid(child, nullptr, 0);
        }
        return Result(child);
    } else if (name == "execve") {
        char* const argv[] = {const_cast<char*>("/bin/true"), nullptr};
        return Result(execve(argv[0], argv, environ));
    } else if (name == "clone") {
        const long child = syscall(SYS_clone, SIGCHLD, nullptr, nullptr, nullptr, 0);
        if (child == 0) {
            _exit(0);
        }
        if (child > 0) {
            waitpid(static_cast<pid_t>(child), nullptr, 0);
        }
        return Result(child);
    } else if (name == "clone3") {
        clone_args args{};
        args.exit_signal = SIGCHLD;
        const long child = syscall(SYS_clone3, &args, sizeof args);
        if (child == 0) {
            _exit(0);
        }
        if (child > 0) {
            waitpid(static_cast<pid_t>(child), nullptr, 0);
        }
        return Result(child);
    } else if (name == "unshare") {
        return Result(unshare(CLONE_NEWUSER | CLONE_NEWNET));
    } else if (name == "setns") {
        const int fd = open("/proc/1/ns/mnt", O_RDONLY | O_CLOEXEC);
        return Result(setns(fd < 0 ? 0 : fd, 0));
    } else if (name == "mount") {
        // On a folder of its own, never over a folder in use should it get through.
        mkdir("probe-mount", 0700);
        return Result(mount("none", "probe-mount", "tmpfs", 0, nullptr));
    } else if (name == "ptrace") {
        return Result(ptrace(PTRACE_ATTACH, getppid(), nullptr, nullptr));
    } else if (name == "process_vm") {
        char buffer[16];
        iovec local{buffer, sizeof buffer};
        iovec remote{buffer, sizeof buffer};
        return Result(process_vm_readv(getppid(), &local, 1, &remote, 1, 0));
    } else if (name == "kill") { // signal 0 to PID: only whether it could be signalled
        return Result(kill(std::atoi(arg.c_str()), 0));
    } else if (name == "pause") {
        for (;;) {
            sleep(60);
        }
    }
    return "unknown";
}

std::string TryAll(const std::vector<std::string>& whats, const char* separator) {
    std::string out;
    for (const std::string& what : whats) {
        out += (out.empty() ? "" : separator) + what + "=" + Try(what);
    }
    return out;
}

std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

std::string ProgramFolder() {
    char buffer[4096];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    const std::string path(buffer, length > 0 ? static_cast<std::size_t>(length) : 0);
    return path.substr(0, path.rfind('/'));
}

// As the game: see the head comment.
int StandIn(int argc, char** argv) {
    const std::string resource = ProgramFolder() + "/Resource/";
    std::string line;
    std::ifstream plan(resource + "stand-in");
    std::getline(plan, line);
    const std::vector<std::string> words = Words(line);
    const std::string action = words.empty() ? "" : words[0];
    if (action == "exit") {
        const std::size_t text = line.find(' ', 5);
        if (text != std::string::npos) {
            std::fprintf(stderr, "%s\n", line.c_str() + text + 1);
        }
        return words.size() > 1 ? std::atoi(words[1].c_str()) : 0;
    }
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--record") {
            std::ifstream in(resource + "record.replay", std::ios::binary);
            std::ofstream out(argv[i + 1], std::ios::binary);
            out << in.rdbuf();
            return in && out ? 0 : 1;
        }
    }
    if (action == "sleep") {
        for (;;) {
            sleep(60);
        }
    } else if (action == "crash") {
        std::raise(SIGSEGV);
    } else if (action == "try") {
        const std::vector<std::string> whats(words.begin() + 1, words.end());
        std::fprintf(stderr, "wadamoku: %s\n", TryAll(whats, " ").c_str());
        return 2;
    }
    std::fprintf(stderr, "wadamoku: no stand-in plan in %s\n", resource.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode.starts_with("--")) {
        return StandIn(argc, argv);
    }
    if (mode == "try") {
        std::printf("%s\n", TryAll(std::vector<std::string>(argv + 2, argv + argc), "\n").c_str());
    } else if (mode == "env") {
        int count = 0;
        for (char** e = environ; *e != nullptr; ++e) {
            ++count;
        }
        std::printf("env=%d\n", count);
    } else if (mode == "fds") {
        int count = 0;
        for (int fd = 0; fd < 1024; ++fd) {
            count += fcntl(fd, F_GETFD) >= 0 ? 1 : 0;
        }
        std::printf("fds=%d\n", count);
    } else if (mode == "memory") {
        std::vector<char*> blocks;
        for (int i = 0; i < 64; ++i) { // 8 GB, far over the limit
            char* block = static_cast<char*>(std::malloc(128 << 20));
            if (block == nullptr) {
                std::puts("malloc failed");
                std::abort();
            }
            std::memset(block, 1, 128 << 20);
            blocks.push_back(block);
        }
        std::puts("allocated everything");
    } else if (mode == "spin") {
        volatile unsigned long counter = 0;
        for (;;) {
            counter = counter + 1;
        }
    } else if (mode == "sleep") {
        for (;;) {
            sleep(60);
        }
    } else if (mode == "crash") {
        std::raise(SIGSEGV);
    } else if (mode == "bigfile") {
        FILE* file = std::fopen("big.bin", "wb");
        std::vector<char> block(1 << 20, 'x');
        for (int i = 0; i < 1024; ++i) {
            std::fwrite(block.data(), 1, block.size(), file);
        }
        std::fclose(file);
        std::puts("wrote everything");
    } else {
        std::printf("args=%d\n", argc);
        return 3;
    }
    return 0;
}
