// Where the settings file lives: the option, a portable program folder, the player's config folder.
#include "framework/settings/SettingsLocation.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace {

using Framework::SettingsPlaces;

struct LocationCase {
    const char* name;
    SettingsPlaces places;
    const char* path;
    bool makeFolder;
};

// {option, programDir, programDirWritable, installed, xdgConfigHome, home}
const LocationCase kLocationCases[] = {
    {"--settings wins over a writable program folder",
     {"/tmp/mine.ini", "/games/wadamoku", true, false, "/xdg", "/home/p"},
     "/tmp/mine.ini",
     false},
    {"--settings wins over the config folder",
     {"rel/mine.ini", "/usr/games", false, true, "/xdg", "/home/p"},
     "rel/mine.ini",
     false},
    {"writable program folder: portable, beside the program",
     {"", "/games/wadamoku", true, false, "/xdg", "/home/p"},
     "/games/wadamoku/Game.ini",
     false},
    {"read-only program folder, XDG_CONFIG_HOME set",
     {"", "/usr/games", false, false, "/xdg", "/home/p"},
     "/xdg/wadamoku/Game.ini",
     true},
    {"read-only program folder, XDG_CONFIG_HOME unset",
     {"", "/usr/games", false, false, "", "/home/p"},
     "/home/p/.config/wadamoku/Game.ini",
     true},
    {"a relative XDG_CONFIG_HOME is ignored",
     {"", "/usr/games", false, false, "xdg", "/home/p"},
     "/home/p/.config/wadamoku/Game.ini",
     true},
    {"installed and writable (root, or a prefix in the home folder): still the config folder",
     {"", "/usr/games", true, true, "", "/root"},
     "/root/.config/wadamoku/Game.ini",
     true},
    {"no home and no XDG_CONFIG_HOME: beside the program, where saves may fail",
     {"", "/usr/games", false, true, "", ""},
     "/usr/games/Game.ini",
     false},
    {"nothing known: the working directory", {"", "", false, false, "", ""}, "Game.ini", false},
};

TEST(SettingsLocation, RuleChoosesOptionThenPortableFolderThenConfigFolder) {
    for (const LocationCase& c : kLocationCases) {
        SCOPED_TRACE(c.name);
        const Framework::SettingsLocation location = Framework::ChooseSettingsLocation(c.places, "Game.ini");
        EXPECT_EQ(location.path, c.path);
        EXPECT_EQ(location.makeFolder, c.makeFolder);
    }
}

// Sets or unsets an environment variable for the test's lifetime.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(SettingsLocation, PlacesAreReadFromTheProgramAndTheEnvironment) {
    const ScopedEnv xdg("XDG_CONFIG_HOME", "/some/xdg");
    const ScopedEnv home("HOME", "/some/home");
    const SettingsPlaces places = Framework::FindSettingsPlaces("");
    // The test program runs from the build tree: a folder it may write, not an installed tree.
    EXPECT_EQ(places.programDir, std::filesystem::read_symlink("/proc/self/exe").parent_path().string());
    EXPECT_TRUE(places.programDirWritable);
    EXPECT_FALSE(places.installed);
    EXPECT_EQ(places.xdgConfigHome, "/some/xdg");
    EXPECT_EQ(places.home, "/some/home");

    const SettingsPlaces given = Framework::FindSettingsPlaces("x.ini");
    EXPECT_EQ(given.option, "x.ini");
    EXPECT_TRUE(given.programDir.empty()) << "with --settings nothing else is looked at";
}

TEST(SettingsLocation, WithoutHomeTheAccountsHomeFolderIsUsed) {
    const ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
    const ScopedEnv home("HOME", nullptr);
    const SettingsPlaces places = Framework::FindSettingsPlaces("");
    EXPECT_TRUE(places.xdgConfigHome.empty());
    EXPECT_FALSE(places.home.empty()) << "from the password database";
}

TEST(SettingsLocation, MakeFoldersMakesEveryMissingLevelPrivate) {
    const TestSupport::ScratchDir scratch("settings-location");
    const std::filesystem::path deep = scratch.Path() / "home" / ".config" / "wadamoku";
    ASSERT_TRUE(Framework::MakeFolders(deep.string()));
    for (const auto& dir : {scratch.Path() / "home", scratch.Path() / "home" / ".config", deep}) {
        struct stat info {};
        ASSERT_EQ(::stat(dir.c_str(), &info), 0) << dir;
        EXPECT_EQ(info.st_mode & 0777, 0700u) << dir;
    }
    EXPECT_TRUE(Framework::MakeFolders(deep.string())) << "an existing folder is fine";

    std::ofstream(scratch.Path() / "file") << "in the way";
    EXPECT_FALSE(Framework::MakeFolders((scratch.Path() / "file" / "sub").string()));
    EXPECT_FALSE(Framework::MakeFolders((scratch.Path() / "file").string()));
    EXPECT_FALSE(Framework::MakeFolders(""));
}

} // namespace
