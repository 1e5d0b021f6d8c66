// The game's files on Windows: the wide (UTF-16) file functions, with C runtime descriptors for
// the save's steps. A temporary file is flushed to the disk with FlushFileBuffers and moved over
// the target with MoveFileExW (replace, write through), which returns once the move is on the disk.
#include "platform/Files.h"

#include "platform/FilesCommon.h"
#include "platform/System.h"

#include <windows.h>
// windows.h first: shlobj.h builds on it.
#include <shlobj.h>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

namespace Platform {

namespace {

HANDLE OsHandle(int fd) {
    return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

int ErrnoOf(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return EACCES;
    default:
        return EIO;
    }
}

// "/..." on every system; on Windows also "C:/..." and "//server/...".
bool IsAbsolute(const std::string& path) {
    if (!path.empty() && path.front() == '/') {
        return true;
    }
    return path.size() >= 3 && path[1] == ':' && (path[2] == '/' || path[2] == '\\');
}

// Only a file on disk (no pipe, console or device) is read.
template <typename Bytes> int ReadRegularFile(const std::string& path, std::size_t maxBytes, Bytes& bytes) {
    HANDLE file =
        ::CreateFileW(WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        return IsFolder(path) ? EISDIR : ErrnoOf(error);
    }
    int result = 0;
    LARGE_INTEGER size{};
    if (::GetFileType(file) != FILE_TYPE_DISK) {
        result = EINVAL;
    } else if (::GetFileSizeEx(file, &size) == 0) {
        result = ErrnoOf(::GetLastError());
    } else if (size.QuadPart < 0 || static_cast<unsigned long long>(size.QuadPart) > maxBytes) {
        result = EFBIG;
    } else {
        bytes.reserve(static_cast<std::size_t>(size.QuadPart));
    }
    char chunk[65536];
    while (result == 0) {
        DWORD got = 0;
        if (::ReadFile(file, chunk, sizeof chunk, &got, nullptr) == 0) {
            result = ErrnoOf(::GetLastError());
            break;
        }
        if (got == 0) {
            break;
        }
        // A file that grows while it is read is held to the same limit.
        if (got > maxBytes - bytes.size()) {
            result = EFBIG;
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    ::CloseHandle(file);
    return result;
}

// Whatever the C runtime opens and reads to an end (a named pipe too).
template <typename Bytes> int ReadStream(const std::string& path, std::size_t maxBytes, Bytes& bytes) {
    errno = 0;
    std::FILE* file = OpenFile(path, "rb");
    if (file == nullptr) {
        if (IsFolder(path)) {
            return EISDIR;
        }
        return errno != 0 ? errno : EIO;
    }
    int result = 0;
    struct _stat64 st {};
    if (::_fstat64(::_fileno(file), &st) == 0 && (st.st_mode & _S_IFMT) == _S_IFREG &&
        static_cast<unsigned long long>(st.st_size) > maxBytes) {
        result = EFBIG;
    }
    char chunk[65536];
    while (result == 0) {
        const std::size_t got = std::fread(chunk, 1, sizeof chunk, file);
        if (got == 0) {
            if (std::ferror(file) != 0) {
                result = errno != 0 ? errno : EIO;
            }
            break;
        }
        if (got > maxBytes - bytes.size()) {
            result = EFBIG;
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    std::fclose(file);
    return result;
}

template <typename Bytes> int ReadInto(const std::string& path, std::size_t maxBytes, ReadKind kind, Bytes& bytes) {
    bytes.clear();
    const int result =
        kind == ReadKind::RegularFile ? ReadRegularFile(path, maxBytes, bytes) : ReadStream(path, maxBytes, bytes);
    if (result != 0) {
        bytes.clear();
    }
    return result;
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
    return ::_wfopen(WidePath(path).c_str(), WidePath(mode).c_str());
}

// ---- The save's steps -----------------------------------------------------------------------------

int FileOps::CreateTemp(const std::string& target, std::string* tempPath) {
    if (IsFolder(target)) {
        errno = EINVAL;
        return -1;
    }
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name =
            target + ".tmp." + std::to_string(::GetCurrentProcessId()) + "." + std::to_string(++counter);
        const int fd =
            ::_wopen(WidePath(name).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
        if (fd >= 0) {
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
        const unsigned part = data.size() > INT_MAX ? INT_MAX : static_cast<unsigned>(data.size());
        const int put = ::_write(fd, data.data(), part);
        if (put < 0) {
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

bool FileOps::Sync(int fd) {
    return ::FlushFileBuffers(OsHandle(fd)) != 0;
}

bool FileOps::Close(int fd) {
    return ::_close(fd) == 0;
}

bool FileOps::Rename(const std::string& from, const std::string& to) {
    return ::MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool FileOps::SyncDirectory(const std::string&) {
    return true; // MOVEFILE_WRITE_THROUGH already waited for the move to reach the disk
}

void FileOps::Remove(const std::string& path) {
    ::DeleteFileW(WidePath(path).c_str());
}

void FileOps::RemoveStaleTemps(const std::string& target) {
    const std::string dir = FolderOf(target);
    const std::string prefix = FilesCommon::TempPrefix(target);
    WIN32_FIND_DATAW found{};
    HANDLE listing = ::FindFirstFileW(WidePath(dir + "/" + prefix + "*").c_str(), &found);
    if (listing == INVALID_HANDLE_VALUE) {
        return;
    }
    std::vector<std::string> stale;
    do {
        const std::string name = Utf8Path(found.cFileName);
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) {
            continue;
        }
        const std::optional<long> pid = FilesCommon::TempOwnerPid(std::string_view(name).substr(prefix.size()));
        if (!pid) {
            continue;
        }
        // A save of another running copy of the game may be using its file right now.
        bool gone = static_cast<DWORD>(*pid) == ::GetCurrentProcessId();
        if (!gone) {
            HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(*pid));
            if (process == nullptr) {
                gone = ::GetLastError() == ERROR_INVALID_PARAMETER; // no such process
            } else {
                DWORD code = 0;
                gone = ::GetExitCodeProcess(process, &code) != 0 && code != STILL_ACTIVE;
                ::CloseHandle(process);
            }
        }
        if (gone) {
            stale.push_back(name);
        }
    } while (::FindNextFileW(listing, &found) != 0);
    ::FindClose(listing);
    for (const std::string& name : stale) {
        ::DeleteFileW(WidePath(dir + "/" + name).c_str());
    }
}

int FileOps::OpenInPlace(const std::string& target) {
    if (IsFolder(target)) {
        errno = EINVAL;
        return -1;
    }
    // No _O_CREAT and no _O_TRUNC: only an existing file is rewritten.
    const int fd = ::_wopen(WidePath(target).c_str(), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        return -1;
    }
    if (::GetFileType(OsHandle(fd)) != FILE_TYPE_DISK) {
        ::_close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

bool FileOps::Resize(int fd, std::size_t size) {
    return ::_chsize_s(fd, static_cast<long long>(size)) == 0;
}

std::string ResolveLink(const std::string& path) {
    return path; // MoveFileExW replaces a link itself; Windows games hardly meet one here
}

// ---- What a path names ------------------------------------------------------------------------------

FileKind KindOf(const std::string& path) {
    struct _stat64 st {};
    if (::_wstat64(WidePath(path).c_str(), &st) != 0) {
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
    const DWORD attributes = ::GetFileAttributesW(WidePath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool CanCreateFilesIn(const std::string& dir) {
    // Windows decides by the folder's access list, which only an attempt shows. The probe file
    // goes away when its handle is closed.
    const std::wstring probe = WidePath(dir + "/.wadamoku-write-test." + std::to_string(::GetCurrentProcessId()));
    HANDLE file = ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    ::CloseHandle(file);
    return true;
}

bool MakeFolders(const std::string& dir) {
    if (dir.empty()) {
        return false;
    }
    // Each prefix after the drive ("C:/") or share ("//server/share/"); existing ones fail.
    for (std::size_t slash = dir.find('/', IsAbsolute(dir) && dir[0] != '/' ? 3 : 2); slash != std::string::npos;
         slash = dir.find('/', slash + 1)) {
        (void)::CreateDirectoryW(WidePath(dir.substr(0, slash)).c_str(), nullptr);
    }
    (void)::CreateDirectoryW(WidePath(dir).c_str(), nullptr);
    return IsFolder(dir);
}

// ---- The game's places ----------------------------------------------------------------------------

std::string ProgramFile() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return {};
        }
        if (length < buffer.size()) {
            buffer.resize(length);
            return Utf8Path(buffer);
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::string UserConfigFolder() {
    // The roaming application data folder, UTF-8 with '/'; "" when Windows does not tell.
    wchar_t* folder = nullptr;
    std::string path;
    if (::SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &folder) == S_OK) {
        path = Utf8Path(folder);
    }
    ::CoTaskMemFree(folder);
    return IsAbsolute(path) ? path : std::string();
}

} // namespace Platform
