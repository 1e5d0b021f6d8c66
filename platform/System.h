// What the game needs of the operating system besides SDL: its command line and files named by
// UTF-8 paths, and where its error lines go. Paths are UTF-8 strings with '/' as the separator on
// every system; on Windows they reach the wide (UTF-16) file functions, so a game folder or a user
// name in any script works. The Windows-only helpers below are for the few framework files that
// talk to the file system directly (the settings file and its location).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace Platform {

// The program's arguments after its name, in UTF-8. On Windows they are read from the wide
// command line (argv holds them in the ANSI code page), and a program started from a console
// window writes its output (--help, --version, errors) there, although it opens no console of its
// own.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// fopen of a UTF-8 path.
std::FILE* OpenFile(const std::string& path, const char* mode);

// The whole content of the file at the UTF-8 `path` (a FIFO is read to its end). False when it
// cannot be opened or a read fails, with errno saying why; `text` then holds what was read.
bool ReadWholeFile(const std::string& path, std::string& text);

// One error line ("wadamoku: " is put in front) on the standard error. On Windows, when the
// program has nowhere to write it (started without a console, e.g. by a double-click), the line is
// appended to wadamoku.log beside the program instead.
void WriteErrorLine(const std::string& text);

#ifdef _WIN32
// UTF-8 to UTF-16, for the wide Windows functions ('/' stays '/', which they accept).
std::wstring WidePath(const std::string& path);
// UTF-16 to UTF-8, with '\' turned into '/'.
std::string Utf8Path(const std::wstring& path);
// The full path of the running program, UTF-8 with '/' separators; "" when unknown.
std::string ProgramFile();
#endif

} // namespace Platform
