/*
 * Reads a regular file into a byte vector under a size limit, with one body for Windows and one
 * for POSIX. Both open the path first and take kind and size from the open handle, so the checks
 * and the read concern the same file. The size found there only gates and reserves; the loop runs
 * until a read returns zero bytes.
 */
#include "platform/FileBytes.h"

#ifdef _WIN32
#include "platform/System.h"

#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace Platform {

#ifdef _WIN32

// Windows: the file by its wide path; only a file on disk (no pipe, console or device) is read.
bool ReadRegularFile(const std::string& path, std::size_t maxBytes, std::vector<unsigned char>& bytes) {
    bytes.clear();
    HANDLE file = ::CreateFileW(WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    LARGE_INTEGER size{};
    // The negative test comes before the cast, which would turn a negative size into a huge
    // unsigned one.
    bool ok = ::GetFileType(file) == FILE_TYPE_DISK && ::GetFileSizeEx(file, &size) != 0 && size.QuadPart >= 0 &&
              static_cast<unsigned long long>(size.QuadPart) <= maxBytes;
    if (ok) {
        bytes.reserve(static_cast<std::size_t>(size.QuadPart));
        unsigned char chunk[65536];
        for (;;) {
            DWORD got = 0;
            if (::ReadFile(file, chunk, sizeof chunk, &got, nullptr) == 0) {
                ok = false;
                break;
            }
            if (got == 0) {
                break;
            }
            // Checked before the append: with a limit of 100000, a first chunk of 65536 fits, but
            // a second full one would make 131072 and fails the read.
            if (bytes.size() + got > maxBytes) {
                ok = false;
                break;
            }
            bytes.insert(bytes.end(), chunk, chunk + got);
        }
    }
    ::CloseHandle(file);
    // A failure partway leaves earlier chunks in the vector, so they are dropped here.
    if (!ok) {
        bytes.clear();
    }
    return ok;
}

#else

namespace {

// Closes the descriptor when the read ends, whichever way.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    // A copy would close the same descriptor twice.
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

} // namespace

bool ReadRegularFile(const std::string& path, std::size_t maxBytes, std::vector<unsigned char>& bytes) {
    bytes.clear();
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (file.Get() < 0) {
        return false;
    }
    struct stat st {};
    if (::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
        static_cast<unsigned long long>(st.st_size) > maxBytes) {
        return false;
    }
    // Reserving adds no elements, so the vector still counts as empty until the first append.
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    unsigned char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(file.Get(), chunk, sizeof chunk);
        if (got < 0) {
            // A signal interrupted the read before any data arrived; nothing is lost by trying
            // again.
            if (errno == EINTR) {
                continue;
            }
            bytes.clear();
            return false;
        }
        // End of file decides success, so a file that shrank since fstat yields just the bytes
        // still there.
        if (got == 0) {
            return true;
        }
        // A file that grows while it is read is held to the same limit.
        if (bytes.size() + static_cast<std::size_t>(got) > maxBytes) {
            bytes.clear();
            return false;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
}

#endif

} // namespace Platform
