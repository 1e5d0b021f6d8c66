#include "framework/settings/InstallLayout.h"

#include <filesystem>

namespace Framework {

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

} // namespace Framework
