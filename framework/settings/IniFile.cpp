#include "framework/settings/IniFile.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>

#ifdef _WIN32
#include "platform/System.h"

#include <climits>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace Framework {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size() && IsBlank(text[begin])) {
        ++begin;
    }
    std::size_t end = text.size();
    while (end > begin && IsBlank(text[end - 1])) {
        --end;
    }
    return text.substr(begin, end - begin);
}

char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool NamesMatch(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) {
            return false;
        }
    }
    return true;
}

bool HasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

enum class LineKind { Other, Comment, Section, Key };

struct LineInfo {
    LineKind kind = LineKind::Other;
    std::string_view name;  // section or key name, trimmed
    std::string_view value; // key value, trimmed, quotes not yet stripped
};

LineInfo Classify(std::string_view text) {
    LineInfo info;
    std::size_t first = 0;
    while (first < text.size() && IsBlank(text[first])) {
        ++first;
    }
    if (first == text.size()) {
        return info;
    }
    if (text[first] == ';') {
        info.kind = LineKind::Comment;
        return info;
    }
    if (text[first] == '[') {
        std::size_t close = text.find(']', first + 1);
        if (close == std::string_view::npos) {
            close = text.size();
        }
        info.kind = LineKind::Section;
        info.name = Trim(text.substr(first + 1, close - first - 1));
        return info;
    }
    std::size_t eq = text.find('=');
    if (eq == std::string_view::npos) {
        return info;
    }
    info.kind = LineKind::Key;
    info.name = Trim(text.substr(0, eq));
    info.value = Trim(text.substr(eq + 1));
    return info;
}

std::string_view StripQuotes(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// A settings file reached through a symbolic link is updated where it lives: renaming over the
// link itself would turn it into a plain file. A dangling link is left as it is (and replaced).
std::string ResolveLink(const std::string& path) {
#ifdef _WIN32
    return path; // MoveFileExW replaces a link itself; Windows games hardly meet one here
#else
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
        return path;
    }
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        return path;
    }
    std::string result(resolved);
    std::free(resolved);
    return result;
#endif
}

// The pid of a temporary file name's tail "<pid>.<n>" as CreateTemp writes it (both decimal,
// no sign, no other character), or nothing when the tail is not of that form.
std::optional<long> OurTempPid(std::string_view tail) {
    const std::size_t dot = tail.find('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == tail.size() || dot > 9) {
        return std::nullopt;
    }
    long pid = 0;
    for (std::size_t i = 0; i < tail.size(); ++i) {
        if (i == dot) {
            continue;
        }
        if (tail[i] < '0' || tail[i] > '9') {
            return std::nullopt;
        }
        if (i < dot) {
            pid = pid * 10 + (tail[i] - '0');
        }
    }
    return pid > 0 ? std::optional<long>(pid) : std::nullopt;
}

std::string DirectoryOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    if (slash == 0) {
        return "/";
    }
    return path.substr(0, slash);
}

} // namespace

// ---- File operations ------------------------------------------------------------------------

#ifdef _WIN32

// Windows: the same steps through the wide file functions, on C runtime descriptors. The temporary
// file is flushed to the disk with FlushFileBuffers and moved over the target with MoveFileExW
// (replace, write through), which returns once the move is on the disk.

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

bool IsFolder(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesW(Platform::WidePath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

} // namespace

int IniFile::FileOps::ReadAll(const std::string& path, std::string* out) {
    out->clear();
    HANDLE file = ::CreateFileW(Platform::WidePath(path).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        return IsFolder(path) ? EINVAL : ErrnoOf(error);
    }
    int result = 0;
    // Pipes, consoles and devices are no settings file.
    if (::GetFileType(file) != FILE_TYPE_DISK) {
        result = EINVAL;
    }
    char buffer[4096];
    while (result == 0) {
        DWORD got = 0;
        if (::ReadFile(file, buffer, sizeof buffer, &got, nullptr) == 0) {
            result = ErrnoOf(::GetLastError());
            break;
        }
        if (got == 0) {
            break;
        }
        out->append(buffer, got);
    }
    ::CloseHandle(file);
    if (result != 0) {
        out->clear();
    }
    return result;
}

int IniFile::FileOps::CreateTemp(const std::string& target, std::string* tempPath) {
    if (IsFolder(target)) {
        errno = EINVAL;
        return -1;
    }
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name =
            target + ".tmp." + std::to_string(::GetCurrentProcessId()) + "." + std::to_string(++counter);
        const int fd = ::_wopen(Platform::WidePath(name).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
                                _S_IREAD | _S_IWRITE);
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

bool IniFile::FileOps::WriteAll(int fd, std::string_view data) {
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

bool IniFile::FileOps::Sync(int fd) {
    return ::FlushFileBuffers(OsHandle(fd)) != 0;
}

bool IniFile::FileOps::Close(int fd) {
    return ::_close(fd) == 0;
}

bool IniFile::FileOps::Rename(const std::string& from, const std::string& to) {
    return ::MoveFileExW(Platform::WidePath(from).c_str(), Platform::WidePath(to).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool IniFile::FileOps::SyncDirectory(const std::string&) {
    return true; // MOVEFILE_WRITE_THROUGH already waited for the move to reach the disk
}

void IniFile::FileOps::Remove(const std::string& path) {
    ::DeleteFileW(Platform::WidePath(path).c_str());
}

void IniFile::FileOps::RemoveStaleTemps(const std::string& target) {
    const std::string dir = DirectoryOf(target);
    const std::size_t slash = target.rfind('/');
    const std::string prefix = (slash == std::string::npos ? target : target.substr(slash + 1)) + ".tmp.";
    WIN32_FIND_DATAW found{};
    HANDLE listing = ::FindFirstFileW(Platform::WidePath(dir + "/" + prefix + "*").c_str(), &found);
    if (listing == INVALID_HANDLE_VALUE) {
        return;
    }
    std::vector<std::string> stale;
    do {
        const std::string name = Platform::Utf8Path(found.cFileName);
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) {
            continue;
        }
        const std::optional<long> pid = OurTempPid(std::string_view(name).substr(prefix.size()));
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
        ::DeleteFileW(Platform::WidePath(dir + "/" + name).c_str());
    }
}

int IniFile::FileOps::OpenInPlace(const std::string& target) {
    if (IsFolder(target)) {
        errno = EINVAL;
        return -1;
    }
    // No _O_CREAT and no _O_TRUNC: only an existing file is rewritten.
    const int fd = ::_wopen(Platform::WidePath(target).c_str(), _O_WRONLY | _O_BINARY);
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

bool IniFile::FileOps::Resize(int fd, std::size_t size) {
    return ::_chsize_s(fd, static_cast<long long>(size)) == 0;
}

#else

int IniFile::FileOps::ReadAll(const std::string& path, std::string* out) {
    out->clear();
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer. It does not
    // change reads of regular files, the only kind read below.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return errno;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        int err = errno;
        ::close(fd);
        return err;
    }
    // Devices and FIFOs are no settings file (and /dev/zero would never end).
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    }
    if (static_cast<std::uintmax_t>(st.st_size) > MaxFileBytes) {
        ::close(fd);
        return EFBIG;
    }
    char buffer[4096];
    for (;;) {
        if (out->size() > MaxFileBytes) { // it grew while being read
            ::close(fd);
            out->clear();
            return EFBIG;
        }
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            int err = errno;
            ::close(fd);
            out->clear();
            return err;
        }
        if (got == 0) {
            break;
        }
        out->append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return 0;
}

int IniFile::FileOps::CreateTemp(const std::string& target, std::string* tempPath) {
    struct stat st {};
    bool keepMode = false;
    if (::stat(target.c_str(), &st) == 0) {
        // Renaming over a device or directory would destroy it; only regular files are replaced.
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

bool IniFile::FileOps::WriteAll(int fd, std::string_view data) {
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

bool IniFile::FileOps::Sync(int fd) {
    return ::fsync(fd) == 0;
}

bool IniFile::FileOps::Close(int fd) {
    // On Linux the descriptor is released even when close reports EINTR; the data was synced.
    return ::close(fd) == 0 || errno == EINTR;
}

bool IniFile::FileOps::Rename(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool IniFile::FileOps::SyncDirectory(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    return ok;
}

void IniFile::FileOps::Remove(const std::string& path) {
    ::unlink(path.c_str());
}

void IniFile::FileOps::RemoveStaleTemps(const std::string& target) {
    const std::string dir = DirectoryOf(target);
    const std::size_t slash = target.rfind('/');
    const std::string prefix = (slash == std::string::npos ? target : target.substr(slash + 1)) + ".tmp.";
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
        const std::optional<long> pid = OurTempPid(name.substr(prefix.size()));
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

int IniFile::FileOps::OpenInPlace(const std::string& target) {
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

bool IniFile::FileOps::Resize(int fd, std::size_t size) {
    while (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

#endif

IniFile::FileOps& IniFile::FileOps::Default() {
    static FileOps ops;
    return ops;
}

// ---- Lines ----------------------------------------------------------------------------------

IniFile IniFile::Parse(std::string_view bytes) {
    IniFile file;
    std::size_t start = 0;
    while (start < bytes.size()) {
        // "\r\n" (Windows), "\n" (Unix) and a lone "\r" (old Mac files) each end a line.
        const std::size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            file.lines_.push_back({std::string(bytes.substr(start)), ""});
            break;
        }
        std::size_t length = 1;
        if (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n') {
            length = 2;
        }
        file.lines_.push_back({std::string(bytes.substr(start, end - start)), std::string(bytes.substr(end, length))});
        start = end + length;
    }
    return file;
}

std::string IniFile::Serialize() const {
    std::string out;
    for (const Line& line : lines_) {
        out += line.text;
        out += line.ending;
    }
    return out;
}

bool IniFile::Load(const std::string& path, FileOps& ops) {
    lines_.clear();
    std::string bytes;
    int err = ops.ReadAll(path, &bytes);
    if (err == ENOENT) {
        return true;
    }
    if (err != 0) {
        errno = err;
        return false;
    }
    *this = Parse(bytes);
    return true;
}

bool IniFile::Save(const std::string& path, FileOps& ops) const {
    return SaveBytes(path, Serialize(), ops);
}

bool IniFile::SaveBytes(const std::string& path, std::string_view data, FileOps& ops) {
    std::string temp;
    int fd = ops.CreateTemp(path, &temp);
    if (fd < 0) {
        return SaveInPlace(path, data, ops);
    }
    bool written = ops.WriteAll(fd, data) && ops.Sync(fd);
    const int writeError = errno;
    bool closed = ops.Close(fd);
    if (!written || !closed) {
        const int error = written ? errno : writeError;
        ops.Remove(temp);
        errno = error;
        return false;
    }
    if (!ops.Rename(temp, path)) {
        const int error = errno;
        ops.Remove(temp);
        errno = error;
        return false;
    }
    // The new content is in place; a failed directory sync only means it may not survive a
    // power loss, which the caller hears about as a failure.
    if (!ops.SyncDirectory(DirectoryOf(path))) {
        return false;
    }
    ops.RemoveStaleTemps(path);
    return true;
}

bool IniFile::SaveInPlace(const std::string& path, std::string_view data, FileOps& ops) {
    const int fd = ops.OpenInPlace(path);
    if (fd < 0) {
        return false;
    }
    // The new bytes go over the old ones first and only then is the file cut to their length, so
    // that an interrupted save never leaves it empty.
    const bool written = ops.WriteAll(fd, data) && ops.Resize(fd, data.size()) && ops.Sync(fd);
    const int writeError = errno;
    const bool closed = ops.Close(fd);
    if (!written || !closed) {
        errno = written ? errno : writeError;
        return false;
    }
    ops.RemoveStaleTemps(path);
    return true;
}

// ---- Lookup ---------------------------------------------------------------------------------

std::size_t IniFile::FindSection(std::string_view section) const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        LineInfo info = Classify(lines_[i].text);
        if (info.kind == LineKind::Section && NamesMatch(info.name, section)) {
            return i;
        }
    }
    return std::string::npos;
}

std::size_t IniFile::FindKey(std::size_t sectionLine, std::string_view key) const {
    for (std::size_t i = sectionLine + 1; i < lines_.size(); ++i) {
        LineInfo info = Classify(lines_[i].text);
        if (info.kind == LineKind::Section) {
            break;
        }
        if (info.kind == LineKind::Key && NamesMatch(info.name, key)) {
            return i;
        }
    }
    return std::string::npos;
}

std::string IniFile::NewLineEnding() const {
    for (const Line& line : lines_) {
        if (!line.ending.empty()) {
            return line.ending;
        }
    }
    return "\n";
}

std::optional<std::string> IniFile::GetString(std::string_view section, std::string_view key) const {
    section = Trim(section);
    key = Trim(key);
    std::size_t sectionLine = FindSection(section);
    if (sectionLine == std::string::npos) {
        return std::nullopt;
    }
    std::size_t keyLine = FindKey(sectionLine, key);
    if (keyLine == std::string::npos) {
        return std::nullopt;
    }
    return std::string(StripQuotes(Classify(lines_[keyLine].text).value));
}

std::int32_t IniFile::GetInt(std::string_view section, std::string_view key, std::int32_t defaultValue) const {
    std::optional<std::string> value = GetString(section, key);
    if (!value) {
        return defaultValue;
    }
    return ParseInt(*value, defaultValue);
}

std::int32_t IniFile::ParseInt(std::string_view value, std::int32_t defaultValue) {
    value = Trim(value);
    if (value.empty()) {
        return defaultValue;
    }
    std::size_t i = 0;
    bool negative = false;
    if (value[i] == '+' || value[i] == '-') {
        negative = value[i] == '-';
        ++i;
    }
    // Unsigned arithmetic wraps modulo 2^32, which is the documented overflow rule.
    std::uint32_t result = 0;
    if (i + 1 < value.size() && value[i] == '0' && (value[i + 1] == 'x' || value[i + 1] == 'X')) {
        for (i += 2; i < value.size() && HexDigit(value[i]) >= 0; ++i) {
            result = result * 16u + static_cast<std::uint32_t>(HexDigit(value[i]));
        }
    } else {
        for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
            result = result * 10u + static_cast<std::uint32_t>(value[i] - '0');
        }
    }
    if (negative) {
        result = 0u - result;
    }
    return static_cast<std::int32_t>(result); // modular since C++20
}

// ---- Writing --------------------------------------------------------------------------------

bool IniFile::Set(std::string_view section, std::string_view key, std::string_view value) {
    section = Trim(section);
    key = Trim(key);
    if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value) ||
        section.find(']') != std::string_view::npos || key.empty() || key.find('=') != std::string_view::npos ||
        key.front() == '[' || key.front() == ';') {
        return false;
    }
    const std::string ending = NewLineEnding();
    std::string keyLine = std::string(key) + "=" + std::string(value);

    std::size_t sectionLine = FindSection(section);
    if (sectionLine == std::string::npos) {
        if (!lines_.empty() && lines_.back().ending.empty()) {
            lines_.back().ending = ending;
        }
        lines_.push_back({"[" + std::string(section) + "]", ending});
        lines_.push_back({keyLine, ending});
        return true;
    }

    std::size_t existing = FindKey(sectionLine, key);
    if (existing != std::string::npos) {
        std::string& text = lines_[existing].text;
        std::size_t valueStart = text.find('=') + 1;
        while (valueStart < text.size() && IsBlank(text[valueStart])) {
            ++valueStart;
        }
        text.resize(valueStart);
        text += value;
        return true;
    }

    std::size_t insertAfter = sectionLine;
    for (std::size_t i = sectionLine + 1; i < lines_.size(); ++i) {
        LineKind kind = Classify(lines_[i].text).kind;
        if (kind == LineKind::Section) {
            break;
        }
        if (kind == LineKind::Key) {
            insertAfter = i;
        }
    }
    if (lines_[insertAfter].ending.empty()) {
        lines_[insertAfter].ending = ending;
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAfter + 1), Line{keyLine, ending});
    return true;
}

std::int32_t IniFile::ReadInt(const std::string& path, std::string_view section, std::string_view key,
                              std::int32_t defaultValue, FileOps& ops) {
    IniFile file;
    file.Load(path, ops);
    return file.GetInt(section, key, defaultValue);
}

bool IniFile::WriteString(const std::string& path, std::string_view section, std::string_view key,
                          std::string_view value, FileOps& ops) {
    const std::string target = ResolveLink(path);
    IniFile file;
    // A file that exists but cannot be read is never replaced: its content would be lost.
    if (!file.Load(target, ops)) {
        return false;
    }
    if (!file.Set(section, key, value)) {
        errno = EINVAL;
        return false;
    }
    return file.Save(target, ops);
}

} // namespace Framework
