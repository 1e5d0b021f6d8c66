// File operations for the crash-safe save (Platform::SaveFile) with a fault injected at one step
// (tests of the save itself, of the settings file and of the best run's replay).
#pragma once

#include "platform/Files.h"

#include <cerrno>
#include <string>
#include <string_view>

namespace FileFaults {

// The real file operations, with a fault injected at one save step:
//  - Fail: that step reports failure (and has no effect); the save goes on as it would.
//  - Crash: the process "dies" as that step starts: neither it nor anything later reaches the
//    disk (descriptors are still closed, as the kernel would). A crash in the write step first
//    writes half the bytes.
//  The in-place save (when no temporary file can be made) runs steps 7 (open), 2, 8 (resize), 3
//  and 4; with `noTemp` set, step 1 always fails as in a folder the process may not write to.
class FaultyOps : public Platform::FileOps {
public:
    enum Mode { Fail, Crash };
    FaultyOps(int step, Mode mode, bool noTemp = false) : step_(step), mode_(mode), noTemp_(noTemp) {}

    int CreateTemp(const std::string& target, std::string* tempPath) override {
        if (Hit(1) || noTemp_) {
            errno = EACCES;
            return -1;
        }
        return FileOps::CreateTemp(target, tempPath);
    }
    int OpenInPlace(const std::string& target) override { return Hit(7) ? -1 : FileOps::OpenInPlace(target); }
    bool Resize(int fd, std::size_t size) override {
        return Hit(8) ? mode_ == Crash : (dead_ || FileOps::Resize(fd, size));
    }
    void RemoveStaleTemps(const std::string& target) override {
        if (!dead_) {
            FileOps::RemoveStaleTemps(target);
        }
    }
    bool WriteAll(int fd, std::string_view data) override {
        if (Hit(2)) {
            if (mode_ == Crash) {
                FileOps::WriteAll(fd, data.substr(0, data.size() / 2));
                return true;
            }
            return false;
        }
        return dead_ || FileOps::WriteAll(fd, data);
    }
    bool Sync(int fd) override { return Hit(3) ? mode_ == Crash : (dead_ || FileOps::Sync(fd)); }
    bool Close(int fd) override {
        bool hit = Hit(4);
        bool closed = FileOps::Close(fd);
        return hit ? mode_ == Crash : closed;
    }
    bool Rename(const std::string& from, const std::string& to) override {
        return Hit(5) ? mode_ == Crash : (dead_ || FileOps::Rename(from, to));
    }
    bool SyncDirectory(const std::string& dir) override {
        return Hit(6) ? mode_ == Crash : (dead_ || FileOps::SyncDirectory(dir));
    }
    void Remove(const std::string& path) override {
        if (!dead_) {
            FileOps::Remove(path);
        }
    }

private:
    // True when this step is faulty, or the process is already dead.
    bool Hit(int step) {
        if (step == step_ && mode_ == Crash) {
            dead_ = true;
        }
        return step == step_ || dead_;
    }
    int step_;
    Mode mode_;
    bool noTemp_;
    bool dead_ = false;
};

} // namespace FileFaults
