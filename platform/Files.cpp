#include "platform/Files.h"

#include "platform/FilesCommon.h"

#include <cerrno>

namespace Platform {

namespace FilesCommon {

std::string TempPrefix(const std::string& target) {
    const std::size_t slash = target.rfind('/');
    return (slash == std::string::npos ? target : target.substr(slash + 1)) + ".tmp.";
}

std::optional<long> TempOwnerPid(std::string_view tail) {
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

} // namespace FilesCommon

namespace {

// The fallback of SaveFile: `data` written over the existing file at `path`. False when any step
// fails.
bool SaveInPlace(const std::string& path, std::string_view data, FileOps& ops) {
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

} // namespace

int FileOps::ReadAll(const std::string& path, std::size_t maxBytes, std::string* out) {
    return ReadWholeFile(path, maxBytes, ReadKind::RegularFile, *out);
}

FileOps& FileOps::Default() {
    static FileOps ops;
    return ops;
}

bool SaveFile(const std::string& path, std::string_view data, FileOps& ops) {
    std::string temp;
    const int fd = ops.CreateTemp(path, &temp);
    if (fd < 0) {
        return SaveInPlace(path, data, ops);
    }
    const bool written = ops.WriteAll(fd, data) && ops.Sync(fd);
    const int writeError = errno;
    const bool closed = ops.Close(fd);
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
    // The new content is in place; a failed folder sync only means it may not survive a power
    // loss, which the caller hears about as a failure.
    if (!ops.SyncDirectory(FolderOf(path))) {
        return false;
    }
    ops.RemoveStaleTemps(path);
    return true;
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    if (slash == 0) {
        return "/";
    }
    return path.substr(0, slash);
}

std::string ProgramFolder() {
    const std::string path = ProgramFile();
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return {};
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

} // namespace Platform
