#include "framework/settings/InstallLayout.h"

#include <climits>
#include <filesystem>

#ifdef _WIN32
#include "platform/System.h"

#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace Framework {

std::string ProgramDirectory() {
#ifdef _WIN32
    const std::string path = Platform::ProgramFile();
#else
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) {
        return {};
    }
    const std::string path(buffer, static_cast<std::size_t>(length));
#endif
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return {};
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string InstalledDataDirectory(const std::string& programDir) {
    if (programDir.empty()) {
        return {};
    }
    // The path's bytes are UTF-8 on every system (Windows would read a plain string in its ANSI
    // code page).
    const std::u8string bytes(programDir.begin(), programDir.end());
    const std::u8string joined =
        (std::filesystem::path(bytes) / InstalledDataFolder).lexically_normal().generic_u8string();
    std::string normal(joined.begin(), joined.end());
    while (normal.size() > 1 && normal.back() == '/') {
        normal.pop_back();
    }
    return normal;
}

bool IsDirectory(const std::string& path) {
#ifdef _WIN32
    const DWORD attributes = ::GetFileAttributesW(Platform::WidePath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
#else
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
#endif
}

} // namespace Framework
