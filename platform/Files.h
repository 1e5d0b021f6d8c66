// The game's files: reading a whole file, saving one crash-safely, what a path names, making
// folders, and the places the game keeps its files (its own folder, the player's configuration
// folder). Nothing outside platform/ talks to the file system but through these calls.
//
// Conventions shared by every call:
//  - Paths are UTF-8 strings with '/' between names on every system; on Windows they reach the
//    wide (UTF-16) file functions, so a game folder or a user name in any script works.
//  - Sizes are in bytes.
//  - An int result is an errno value: 0 success, ENOENT nothing at the path, EISDIR a folder
//    where a file is wanted, EINVAL a path of a kind the call refuses (a FIFO, a device, a
//    socket), EFBIG a file over the caller's size limit, otherwise the system's own reason
//    (EACCES, ENOTDIR, EIO, ...). A bool result leaves the reason in errno where it says so.
//
// Implementations: platform/FilesPosix.cpp (Linux, and the browser's file system under
// Emscripten) and platform/FilesWindows.cpp, one of them chosen by the build; the portable part
// (the order of the save's steps, the program's folder) is platform/Files.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

// ---- Reading whole files ----------------------------------------------------------------------

// Largest picture file read (by the kits from a path, and the complemented .img variant by the
// catalogue's loader); the catalogue's largest sheet is far below it.
constexpr std::size_t MaxImageFileBytes = 256u << 20;
// For files the player hands over and whose size is theirs to choose (an input script, a replay).
constexpr std::size_t NoSizeLimit = SIZE_MAX;

// What a read accepts at the path.
enum class ReadKind {
    // Only a regular file (on Windows a file on disk). It is opened without blocking, so a FIFO
    // cannot hold the program up; a folder (EISDIR), a FIFO, device or socket (EINVAL), or a file
    // larger than the limit (EFBIG) is refused before anything is allocated.
    RegularFile,
    // Whatever opens and reads to an end: a regular file, a device, or a FIFO that another
    // program feeds (the open waits for its writer, the read for its end). A folder is refused
    // (EISDIR); a regular file over the limit is refused before it is read.
    Stream,
};

// Reads the whole file at `path` into `bytes`, of at most `maxBytes` bytes: a file that grows
// past the limit while it is read is refused too (EFBIG). 0 on success; otherwise an errno value
// (see the conventions above) and `bytes` is empty.
int ReadWholeFile(const std::string& path, std::size_t maxBytes, ReadKind kind, std::string& bytes);
int ReadWholeFile(const std::string& path, std::size_t maxBytes, ReadKind kind, std::vector<unsigned char>& bytes);

// fopen of a UTF-8 path (for files written as a stream: traces, input records, screenshots).
std::FILE* OpenFile(const std::string& path, const char* mode);

// ---- Saving crash-safely ------------------------------------------------------------------------
//
// SaveFile writes the new content to a temporary file in the same folder, flushes it to the
// disk, renames it over the old file, and then syncs the folder (on Windows the move is made
// with write-through, which returns once it is on the disk). A crash at any point leaves either
// exactly the old or exactly the new file (plus, after a crash, possibly a stray temporary file
// "<name>.tmp.<pid>.<n>" beside it, which the next successful save removes).
//
// Where no temporary file can be made (a folder the player may not write to, holding a file they
// may), the existing file is rewritten in place instead and flushed to the disk: the same file,
// so its owner, permissions and hard links stay. That path is not crash-safe (a crash in the
// middle can leave a mix of old and new bytes), but it is the only way such a file changes.

// The file-system steps of a read-modify-save and of a save, in the order a save runs them.
// Tests derive from this to fail or "crash" at any step (tests/support/FaultyFileOps.h), or to
// keep a whole disk in memory (the settings file's fuzz target); Default() is the system's.
// Descriptors are those of the C runtime (open/_wopen).
class FileOps {
public:
    virtual ~FileOps() = default;
    // The read before a read-modify-save: ReadWholeFile of a regular file.
    virtual int ReadAll(const std::string& path, std::size_t maxBytes, std::string* out);
    // Step 1: creates a new, empty temporary file in the folder of `target`, with the permission
    // bits of `target` when that exists. Stores its path; returns the descriptor or -1 (errno
    // set; EISDIR or EINVAL when `target` is a folder or other non-regular file, which a rename
    // would destroy).
    virtual int CreateTemp(const std::string& target, std::string* tempPath);
    // Step 2: writes every byte (retrying short writes). False on failure.
    virtual bool WriteAll(int fd, std::string_view data);
    // Step 3: flushes the file's data to the disk (fsync, FlushFileBuffers).
    virtual bool Sync(int fd);
    // Step 4: close. The descriptor is gone afterwards whatever the result.
    virtual bool Close(int fd);
    // Step 5: atomic rename over the target (MoveFileExW with write-through on Windows).
    virtual bool Rename(const std::string& from, const std::string& to);
    // Step 6: fsync of the folder, so that the rename itself is durable. A file system that
    // cannot sync folders (EINVAL) counts as success; on Windows step 5 already waited.
    virtual bool SyncDirectory(const std::string& dir);
    // Clean-up of a temporary file after a failed step.
    virtual void Remove(const std::string& path);
    // After a successful save: removes the temporary files of `target` that saves killed before
    // their rename left behind: "<target>.tmp.<pid>.<n>" (decimal pid and n), of this process or
    // of a process that no longer runs. Nothing else is touched; failures are ignored.
    virtual void RemoveStaleTemps(const std::string& target);

    // The in-place save, used when CreateTemp fails; then WriteAll, Resize, Sync and Close run on
    // the descriptor returned here.
    // Opens the existing regular file `target` for writing, without creating or truncating it
    // and without blocking; the descriptor or -1 (also for anything but a regular file, EINVAL).
    virtual int OpenInPlace(const std::string& target);
    // Cuts the file to `size` bytes (after the new content has been written over the old).
    virtual bool Resize(int fd, std::size_t size);

    // The system's steps, shared.
    static FileOps& Default();
};

// Saves `data` as the file at `path` crash-safely (see above), or in place when no temporary
// file can be made. False, with errno set by the step that failed, when any step fails; unless
// the failure came after the rename, the old file is then untouched and the temporary file
// removed. Stale temporary files go after a success. A symbolic link at `path` is replaced by
// the file (see ResolveLink).
bool SaveFile(const std::string& path, std::string_view data, FileOps& ops = FileOps::Default());

// The file a symbolic link at `path` leads to, so that a save updates a file where it lives
// (renaming over the link would turn it into a plain file); `path` itself when it is no link, a
// dangling one, or on Windows (whose games hardly meet one).
std::string ResolveLink(const std::string& path);

// The folder part of `path`: "." for a bare name, "/" for a file in the root.
std::string FolderOf(const std::string& path);

// ---- What a path names --------------------------------------------------------------------------

enum class FileKind {
    None, // nothing could be looked at there; errno says why (ENOENT, EACCES, ENOTDIR, ...)
    Regular,
    Folder,
    Fifo,
    Other, // a device or a socket
};

// What `path` names, symbolic links followed.
FileKind KindOf(const std::string& path);
// True when `path` names a folder (links followed).
bool IsFolder(const std::string& path);
// Whether the player may create files in the folder `dir` (a settings file and its save's
// temporary file): write and search rights on POSIX; on Windows, whose access lists only an
// attempt shows, a probe file that goes away at once.
bool CanCreateFilesIn(const std::string& dir);
// Makes every missing folder of `dir` (mode 0700 on POSIX: a player's configuration is theirs
// alone). True when `dir` is a folder afterwards.
bool MakeFolders(const std::string& dir);

// ---- The game's places --------------------------------------------------------------------------

// The full path of the running program (links resolved); "" when the system does not tell.
std::string ProgramFile();
// Its folder, without a trailing '/' ("/" for the root); "" when unknown.
std::string ProgramFolder();
// The player's configuration folder: on POSIX $XDG_CONFIG_HOME, or $HOME/.config when that is
// unset, empty or not an absolute path (HOME unset: the account's home folder); on Windows the
// roaming application data folder (%APPDATA%). "" when there is none.
std::string UserConfigFolder();

} // namespace Platform
