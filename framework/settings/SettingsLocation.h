// Where the settings file lives. In order:
//  1. the --settings FILE given on the command line;
//  2. "<program folder>/Game.ini" when the program runs from a folder the player can write that
//     is not an installed tree (a build tree or a portable game folder);
//  3. "$XDG_CONFIG_HOME/wadamoku/Game.ini", or "$HOME/.config/wadamoku/Game.ini" when that
//     variable is unset, empty or not an absolute path. Its folder is made on the first save.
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
    std::string xdgConfigHome;       // $XDG_CONFIG_HOME as set ("" when unset)
    std::string home;                // $HOME, else the account's home folder, else ""
};

struct SettingsLocation {
    std::string path;        // the settings file
    bool makeFolder = false; // its folder may be missing and is made (0700) before a save
};

// The rule above for the file `fileName` ("Game.ini"). With no usable place at all (no program
// folder, no home) the bare file name: the working directory.
SettingsLocation ChooseSettingsLocation(const SettingsPlaces& places, const std::string& fileName);
// The places of the running program: its folder, whether the player may write it, whether it is
// installed, and the environment.
SettingsPlaces FindSettingsPlaces(const std::string& option);
// Makes every missing folder of `dir` with mode 0700. True when `dir` is a folder afterwards.
bool MakeFolders(const std::string& dir);

} // namespace Framework
