// A stand-in for the game under the server's sandbox: each mode does one thing a re-play must
// not be able to do (or must be stopped doing) and prints what happened.
#include <sys/socket.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// "ok" or the errno's name of making a socket of `family`.
std::string TrySocket(int family) {
    const int fd = socket(family, SOCK_STREAM, 0);
    if (fd < 0) {
        return errno == EACCES ? "EACCES" : std::to_string(errno);
    }
    close(fd);
    return "ok";
}

int CountOpenFds() {
    int count = 0;
    DIR* dir = opendir("/proc/self/fd");
    while (dirent* entry = readdir(dir)) {
        count += entry->d_name[0] != '.' ? 1 : 0;
    }
    closedir(dir);
    return count - 1; // the folder's own descriptor
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "socket") {
        std::printf("inet=%s inet6=%s unix=%s\n", TrySocket(AF_INET).c_str(), TrySocket(AF_INET6).c_str(),
                    TrySocket(AF_UNIX).c_str());
    } else if (mode == "env") {
        int count = 0;
        for (char** e = environ; *e != nullptr; ++e) {
            ++count;
        }
        std::printf("env=%d\n", count);
    } else if (mode == "fds") {
        std::printf("fds=%d\n", CountOpenFds());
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
        for (volatile unsigned long i = 0;; i = i + 1) {
        }
    } else if (mode == "sleep") {
        pause();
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
