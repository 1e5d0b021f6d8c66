/*
 * Settles the settings path in two steps: FindSettingsPlaces probes the machine and fills a
 * SettingsPlaces, then ChooseSettingsLocation picks the path from that struct alone, without
 * touching the disk.
 */
#include "framework/settings/SettingsLocation.h"

#include "framework/settings/InstallLayout.h"
#include "platform/Files.h"

namespace Framework {

namespace {

constexpr const char* AppFolder = "wadamoku";

} // namespace

SettingsLocation ChooseSettingsLocation(const SettingsPlaces& places, const std::string& fileName) {
    if (!places.option.empty()) {
        return {places.option, false};
    }
    if (!places.programDir.empty() && places.programDirWritable && !places.installed) {
        return {places.programDir + "/" + fileName, false};
    }
    // The one result with makeFolder true, since the application's own folder below the
    // configuration folder may not exist yet.
    if (!places.userConfigDir.empty()) {
        return {places.userConfigDir + "/" + AppFolder + "/" + fileName, true};
    }
    if (!places.programDir.empty()) {
        return {places.programDir + "/" + fileName, false}; // nowhere better; saves may fail
    }
    return {fileName, false};
}

SettingsPlaces FindSettingsPlaces(const std::string& option) {
    SettingsPlaces places;
    places.option = option;
    // The other fields keep their defaults; ChooseSettingsLocation tests the option first and so
    // does not read them.
    if (!option.empty()) {
        return places; // nothing else is looked at
    }
    places.programDir = Platform::ProgramFolder();
    if (!places.programDir.empty()) {
        places.programDirWritable = Platform::CanCreateFilesIn(places.programDir);
        places.installed = Platform::IsFolder(InstalledDataDirectory(places.programDir));
    }
    places.userConfigDir = Platform::UserConfigFolder();
    return places;
}

} // namespace Framework
