#include "framework/SettingsLocation.h"

#include "framework/InstallLayout.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Framework {

namespace {

constexpr const char* AppFolder = "wadamoku";

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

// $HOME, else the password database's entry for this user.
std::string HomeFolder() {
    std::string home = Environment("HOME");
    if (!home.empty()) {
        return home;
    }
    const passwd* entry = ::getpwuid(::getuid());
    return entry != nullptr && entry->pw_dir != nullptr ? std::string(entry->pw_dir) : std::string();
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
    if (configHome.empty() || configHome.front() != '/') {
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
    if (!places.programDir.empty()) {
        // Creating the file (and the save's temporary file) needs write and search rights.
        places.programDirWritable = ::access(places.programDir.c_str(), W_OK | X_OK) == 0;
        places.installed = IsDirectory(InstalledDataDirectory(places.programDir));
    }
    places.xdgConfigHome = Environment("XDG_CONFIG_HOME");
    places.home = HomeFolder();
    return places;
}

bool MakeFolders(const std::string& dir) {
    if (dir.empty()) {
        return false;
    }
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
}

} // namespace Framework
