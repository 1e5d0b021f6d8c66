// Where the settings file lives: the option, a portable program folder, the player's config folder.
#include "framework/settings/SettingsLocation.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using Framework::SettingsPlaces;
using TestSupport::ScopedEnv;

struct LocationCase {
    const char* name;
    SettingsPlaces places;
    const char* path;
    bool makeFolder;
};

// {option, programDir, programDirWritable, installed, userConfigDir}
const LocationCase LocationCases[] = {
    {"--settings wins over a writable program folder",
     {"/tmp/mine.ini", "/games/wadamoku", true, false, "/xdg"},
     "/tmp/mine.ini",
     false},
    {"--settings wins over the config folder",
     {"rel/mine.ini", "/usr/games", false, true, "/xdg"},
     "rel/mine.ini",
     false},
    {"writable program folder: portable, beside the program",
     {"", "/games/wadamoku", true, false, "/xdg"},
     "/games/wadamoku/Game.ini",
     false},
    {"read-only program folder: the config folder",
     {"", "/usr/games", false, false, "/xdg"},
     "/xdg/wadamoku/Game.ini",
     true},
    {"read-only program folder, the config folder in the home folder",
     {"", "/usr/games", false, false, "/home/p/.config"},
     "/home/p/.config/wadamoku/Game.ini",
     true},
    {"installed and writable (root, or a prefix in the home folder): still the config folder",
     {"", "/usr/games", true, true, "/root/.config"},
     "/root/.config/wadamoku/Game.ini",
     true},
    {"no config folder: beside the program, where saves may fail",
     {"", "/usr/games", false, true, ""},
     "/usr/games/Game.ini",
     false},
    {"nothing known: the working directory", {"", "", false, false, ""}, "Game.ini", false},
};

TEST(SettingsLocation, RuleChoosesOptionThenPortableFolderThenConfigFolder) {
    for (const LocationCase& c : LocationCases) {
        SCOPED_TRACE(c.name);
        const Framework::SettingsLocation location = Framework::ChooseSettingsLocation(c.places, "Game.ini");
        EXPECT_EQ(location.path, c.path);
        EXPECT_EQ(location.makeFolder, c.makeFolder);
    }
}

// Which configuration folder the environment names is Platform::UserConfigFolder's rule
// (FilesTest); here only that the places take it.
TEST(SettingsLocation, PlacesAreReadFromTheProgramAndTheEnvironment) {
    const ScopedEnv xdg("XDG_CONFIG_HOME", "/some/xdg");
    const ScopedEnv home("HOME", "/some/home");
    const SettingsPlaces places = Framework::FindSettingsPlaces("");
    // The test program runs from the build tree: a folder it may write, not an installed tree.
    EXPECT_EQ(places.programDir, std::filesystem::read_symlink("/proc/self/exe").parent_path().string());
    EXPECT_TRUE(places.programDirWritable);
    EXPECT_FALSE(places.installed);
    EXPECT_EQ(places.userConfigDir, "/some/xdg");

    const SettingsPlaces given = Framework::FindSettingsPlaces("x.ini");
    EXPECT_EQ(given.option, "x.ini");
    EXPECT_TRUE(given.programDir.empty()) << "with --settings nothing else is looked at";
    EXPECT_TRUE(given.userConfigDir.empty());
}

} // namespace
