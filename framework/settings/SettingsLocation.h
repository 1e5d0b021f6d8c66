// Where the settings file lives. In order:
//  1. the --settings FILE given on the command line;
//  2. "<program folder>/Game.ini" when the program runs from a folder the player can write that
//     is not an installed tree (a build tree or a portable game folder);
//  3. "<the player's configuration folder>/wadamoku/Game.ini": $XDG_CONFIG_HOME, or
//     $HOME/.config when that variable is unset, empty or not an absolute path, on POSIX;
//     %APPDATA% on Windows (Platform::UserConfigFolder). Its folder is made on the first save.
//
// An installed program (<prefix>/games with its data in <prefix>/share/games/wadamoku) never keeps
// its settings beside itself, even when it may write there (root, or a prefix in the player's
// home): a system folder is no place for one player's high score.
#pragma once

#include <string>

namespace Framework {

// What the rule looks at, read from the machine by FindSettingsPlaces.
struct SettingsPlaces {
    std::string option;              // --settings FILE, or ""
    std::string programDir;          // folder of the running program, or "" when unknown
    bool programDirWritable = false; // the player may create files in programDir
    bool installed = false;          // programDir belongs to an installed tree
    std::string userConfigDir;       // the player's configuration folder, or "" when there is none
};

struct SettingsLocation {
    std::string path;        // the settings file
    bool makeFolder = false; // its folder may be missing and is made (0700) before a save
};

// The rule above for the file `fileName` ("Game.ini"). With no usable place at all (no program
// folder, no configuration folder) the bare file name: the working directory.
SettingsLocation ChooseSettingsLocation(const SettingsPlaces& places, const std::string& fileName);
// The places of the running program: its folder, whether the player may write it, whether it is
// installed, and the player's configuration folder.
SettingsPlaces FindSettingsPlaces(const std::string& option);

} // namespace Framework
