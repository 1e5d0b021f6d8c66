#include "framework/settings/SettingsLocation.h"

#include "framework/settings/InstallLayout.h"

#include <cerrno>
#include <cstdlib>

#ifdef _WIN32
#include "platform/System.h"

#include <windows.h>
// windows.h first: shlobj.h builds on it.
#include <shlobj.h>
#else
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace Framework {

namespace {

constexpr const char* AppFolder = "wadamoku";

[[maybe_unused]] std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

#ifdef _WIN32

// The roaming application data folder (%APPDATA%), UTF-8 with '/'; "" when Windows does not tell.
std::string AppDataFolder() {
    wchar_t* folder = nullptr;
    std::string path;
    if (::SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &folder) == S_OK) {
        path = Platform::Utf8Path(folder);
    }
    ::CoTaskMemFree(folder);
    return path;
}

// Whether the player may create files in `dir`: Windows decides by the folder's access list,
// which only an attempt shows. The probe file goes away when its handle is closed.
bool CanCreateFilesIn(const std::string& dir) {
    const std::wstring probe =
        Platform::WidePath(dir + "/.wadamoku-write-test." + std::to_string(::GetCurrentProcessId()));
    HANDLE file = ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    ::CloseHandle(file);
    return true;
}

#else

// $HOME, else the password database's entry for this user.
std::string HomeFolder() {
    std::string home = Environment("HOME");
    if (!home.empty()) {
        return home;
    }
    const passwd* entry = ::getpwuid(::getuid());
    return entry != nullptr && entry->pw_dir != nullptr ? std::string(entry->pw_dir) : std::string();
}

#endif

// "/..." on every system; on Windows also "C:/..." and "//server/...".
bool IsAbsolute(const std::string& path) {
    if (!path.empty() && path.front() == '/') {
        return true;
    }
#ifdef _WIN32
    return path.size() >= 3 && path[1] == ':' && (path[2] == '/' || path[2] == '\\');
#else
    return false;
#endif
}

} // namespace

SettingsLocation ChooseSettingsLocation(const SettingsPlaces& places, const std::string& fileName) {
    if (!places.option.empty()) {
        return {places.option, false};
    }
    if (!places.programDir.empty() && places.programDirWritable && !places.installed) {
        return {places.programDir + "/" + fileName, false};
    }
    // A relative XDG_CONFIG_HOME is invalid and ignored, as XDG asks.
    std::string configHome = places.xdgConfigHome;
    if (configHome.empty() || !IsAbsolute(configHome)) {
        configHome = places.home.empty() ? std::string() : places.home + "/.config";
    }
    if (!configHome.empty()) {
        return {configHome + "/" + AppFolder + "/" + fileName, true};
    }
    if (!places.programDir.empty()) {
        return {places.programDir + "/" + fileName, false}; // nowhere better; saves may fail
    }
    return {fileName, false};
}

SettingsPlaces FindSettingsPlaces(const std::string& option) {
    SettingsPlaces places;
    places.option = option;
    if (!option.empty()) {
        return places; // nothing else is looked at
    }
    places.programDir = ProgramDirectory();
#ifdef _WIN32
    // Windows: beside the program (a portable game folder), else %APPDATA%\wadamoku.
    places.programDirWritable = !places.programDir.empty() && CanCreateFilesIn(places.programDir);
    places.xdgConfigHome = AppDataFolder();
#else
    if (!places.programDir.empty()) {
        // Creating the file (and the save's temporary file) needs write and search rights.
        places.programDirWritable = ::access(places.programDir.c_str(), W_OK | X_OK) == 0;
        places.installed = IsDirectory(InstalledDataDirectory(places.programDir));
    }
    places.xdgConfigHome = Environment("XDG_CONFIG_HOME");
    places.home = HomeFolder();
#endif
    return places;
}

bool MakeFolders(const std::string& dir) {
    if (dir.empty()) {
        return false;
    }
#ifdef _WIN32
    // Each prefix after the drive ("C:/") or share ("//server/share/"); existing ones fail.
    for (std::size_t slash = dir.find('/', IsAbsolute(dir) && dir[0] != '/' ? 3 : 2); slash != std::string::npos;
         slash = dir.find('/', slash + 1)) {
        (void)::CreateDirectoryW(Platform::WidePath(dir.substr(0, slash)).c_str(), nullptr);
    }
    (void)::CreateDirectoryW(Platform::WidePath(dir).c_str(), nullptr);
    return IsDirectory(dir);
#else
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
    return IsDirectory(dir);
#endif
}

} // namespace Framework
