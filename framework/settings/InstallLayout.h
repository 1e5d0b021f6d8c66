// Where the game's files are, relative to the running program (Platform::ProgramFolder). The game
// runs from a build tree or a portable folder (Resource/ and Game.ini beside the program) or
// installed under a prefix:
//
//     <prefix>/games/wadamoku                          the program
//     <prefix>/share/games/wadamoku/Resource/          its pictures and sounds
#pragma once

#include <string>

namespace Framework {

// The installed data folder, relative to the folder of the program.
inline constexpr const char* InstalledDataFolder = "../share/games/wadamoku";

// "<programDir>/../share/games/wadamoku" with the ".." resolved lexically (the program's path is
// already free of links), e.g. "/usr/share/games/wadamoku" for a program in "/usr/games".
// "" for an empty programDir.
std::string InstalledDataDirectory(const std::string& programDir);

} // namespace Framework
