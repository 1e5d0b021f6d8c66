/*
 * Finds the folder the running program lies in, derives the data folder from it by path text
 * alone, and asks the file system whether a path is a directory.
 */
#include "framework/InstallLayout.h"

#include <climits>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace Framework {

std::string ProgramDirectory() {
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) {
        return {};
    }
    const std::string path(buffer, static_cast<std::size_t>(length));
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return {};
    }
    // A program directly under "/" keeps the slash, since an empty result means not found.
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string InstalledDataDirectory(const std::string& programDir) {
    if (programDir.empty()) {
        return {};
    }
    std::string normal = (std::filesystem::path(programDir) / InstalledDataFolder).lexically_normal().string();
    // Normalizing can leave a trailing slash ("a/b/.." becomes "a/"); the size test keeps a bare
    // "/".
    while (normal.size() > 1 && normal.back() == '/') {
        normal.pop_back();
    }
    return normal;
}

bool IsDirectory(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace Framework
