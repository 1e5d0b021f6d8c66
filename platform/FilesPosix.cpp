// The game's files on POSIX systems (Linux, and the browser's file system under Emscripten).
#include "platform/Files.h"

#include "platform/FilesCommon.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

// Closes the descriptor when the read ends, whichever way.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

template <typename Bytes> int ReadInto(const std::string& path, std::size_t maxBytes, ReadKind kind, Bytes& bytes) {
    bytes.clear();
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer. It does not change
    // reads of regular files, the only kind read that way.
    const int blocking = kind == ReadKind::RegularFile ? O_NONBLOCK : 0;
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | blocking));
    if (file.Get() < 0) {
        return errno;
    }
    struct stat st {};
    if (::fstat(file.Get(), &st) != 0) {
        return errno;
    }
    if (S_ISDIR(st.st_mode)) {
        return EISDIR;
    }
    const bool regular = S_ISREG(st.st_mode);
    // Devices and FIFOs are no file of the game's own (and /dev/zero would never end).
    if (kind == ReadKind::RegularFile && !regular) {
        return EINVAL;
    }
    if (regular) {
        if (st.st_size < 0 || static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
            return EFBIG;
        }
        bytes.reserve(static_cast<std::size_t>(st.st_size));
    }
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(file.Get(), chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int error = errno;
            bytes.clear();
            return error;
        }
        if (got == 0) {
            return 0;
        }
        // A file that grows while it is read is held to the same limit.
        if (static_cast<std::size_t>(got) > maxBytes - bytes.size()) {
            bytes.clear();
            return EFBIG;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
}

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

// $HOME, else the password database's entry for this user.
std::string HomeFolder() {
    std::string home = Environment("HOME");
    if (!home.empty()) {
        return home;
    }
    const passwd* entry = ::getpwuid(::getuid());
    return entry != nullptr && entry->pw_dir != nullptr ? std::string(entry->pw_dir) : std::string();
}

} // namespace

// ---- Reading ------------------------------------------------------------------------------------

int ReadWholeFile(const std::string& path, std::size_t maxBytes, ReadKind kind, std::string& bytes) {
    return ReadInto(path, maxBytes, kind, bytes);
}

int ReadWholeFile(const std::string& path, std::size_t maxBytes, ReadKind kind, std::vector<unsigned char>& bytes) {
    return ReadInto(path, maxBytes, kind, bytes);
}

std::FILE* OpenFile(const std::string& path, const char* mode) {
    return std::fopen(path.c_str(), mode);
}

// ---- The save's steps -----------------------------------------------------------------------------

int FileOps::CreateTemp(const std::string& target, std::string* tempPath) {
    struct stat st {};
    bool keepMode = false;
    if (::stat(target.c_str(), &st) == 0) {
        // Renaming over a device or folder would destroy it; only regular files are replaced.
        if (!S_ISREG(st.st_mode)) {
            errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
            return -1;
        }
        keepMode = true;
    }
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = target + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(++counter);
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            if (keepMode) {
                // Best effort: a file we cannot chmod still gets the umask's permissions.
                (void)::fchmod(fd, st.st_mode & 07777);
            }
            *tempPath = name;
            return fd;
        }
        if (errno != EEXIST) {
            return -1;
        }
    }
    return -1;
}

bool FileOps::WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t put = ::write(fd, data.data(), data.size());
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

bool FileOps::Sync(int fd) {
    return ::fsync(fd) == 0;
}

bool FileOps::Close(int fd) {
    // On Linux the descriptor is released even when close reports EINTR; the data was synced.
    return ::close(fd) == 0 || errno == EINTR;
}

bool FileOps::Rename(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool FileOps::SyncDirectory(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    return ok;
}

void FileOps::Remove(const std::string& path) {
    ::unlink(path.c_str());
}

void FileOps::RemoveStaleTemps(const std::string& target) {
    const std::string dir = FolderOf(target);
    const std::string prefix = FilesCommon::TempPrefix(target);
    DIR* listing = ::opendir(dir.c_str());
    if (listing == nullptr) {
        return;
    }
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name(entry->d_name);
        if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) {
            continue;
        }
        const std::optional<long> pid = FilesCommon::TempOwnerPid(name.substr(prefix.size()));
        // A save of another running copy of the game may be using its file right now.
        if (pid && (*pid == ::getpid() || (::kill(static_cast<pid_t>(*pid), 0) != 0 && errno == ESRCH))) {
            stale.emplace_back(name);
        }
    }
    ::closedir(listing);
    for (const std::string& name : stale) {
        ::unlink((dir + "/" + name).c_str());
    }
}

int FileOps::OpenInPlace(const std::string& target) {
    // No O_CREAT and no O_TRUNC: only an existing file is rewritten, and its old content stays
    // until the new bytes go over it. O_NONBLOCK keeps a FIFO from holding the game up.
    int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    // Back to ordinary blocking writes for the regular file.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1) {
        (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    return fd;
}

bool FileOps::Resize(int fd, std::size_t size) {
    while (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

std::string ResolveLink(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
        return path;
    }
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        return path; // a dangling link is replaced
    }
    std::string result(resolved);
    std::free(resolved);
    return result;
}

// ---- What a path names ------------------------------------------------------------------------------

FileKind KindOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return FileKind::None;
    }
    if (S_ISREG(st.st_mode)) {
        return FileKind::Regular;
    }
    if (S_ISDIR(st.st_mode)) {
        return FileKind::Folder;
    }
    return S_ISFIFO(st.st_mode) ? FileKind::Fifo : FileKind::Other;
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CanCreateFilesIn(const std::string& dir) {
    // Creating a file (and a save's temporary file) needs write and search rights.
    return ::access(dir.c_str(), W_OK | X_OK) == 0;
}

bool MakeFolders(const std::string& dir) {
    if (dir.empty()) {
        return false;
    }
    // Each prefix ending before a '/', then the whole path.
    for (std::size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
        const std::string part = slash == std::string::npos ? dir : dir.substr(0, slash);
        if (!part.empty() && part.back() != '/' && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
        if (slash == std::string::npos) {
            break;
        }
    }
    return IsFolder(dir);
}

// ---- The game's places ----------------------------------------------------------------------------

std::string ProgramFile() {
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) {
        return {};
    }
    return std::string(buffer, static_cast<std::size_t>(length));
}

std::string UserConfigFolder() {
    // A relative XDG_CONFIG_HOME is invalid and ignored, as XDG asks.
    const std::string configHome = Environment("XDG_CONFIG_HOME");
    if (!configHome.empty() && configHome.front() == '/') {
        return configHome;
    }
    const std::string home = HomeFolder();
    return home.empty() ? std::string() : home + "/.config";
}

} // namespace Platform
