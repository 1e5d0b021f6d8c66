// What the game needs of the operating system besides SDL and its files (platform/Files.h): its
// command line, and where its error lines go. Paths are UTF-8 strings with '/' as the separator on
// every system; on Windows they reach the wide (UTF-16) functions, so a game folder or a user name
// in any script works. The Windows-only helpers below convert them for the platform layer's own
// Windows code (platform/FilesWindows.cpp, System.cpp); nothing outside platform/ uses them.
#pragma once

#include <string>
#include <vector>

namespace Platform {

// The program's arguments after its name, in UTF-8. On Windows they are read from the wide
// command line (argv holds them in the ANSI code page), and a program started from a console
// window writes its output (--help, --version, errors) there, although it opens no console of its
// own.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// One error line ("wadamoku: " is put in front) on the standard error. On Windows, when the
// program has nowhere to write it (started without a console, e.g. by a double-click), the line is
// appended to wadamoku.log beside the program instead.
void WriteErrorLine(const std::string& text);

#ifdef _WIN32
// UTF-8 to UTF-16, for the wide Windows functions ('/' stays '/', which they accept).
std::wstring WidePath(const std::string& path);
// UTF-16 to UTF-8, with '\' turned into '/'.
std::string Utf8Path(const std::wstring& path);
#endif

} // namespace Platform
