/*
 * Connects the program to its surroundings: arguments come in as UTF-8, and error lines go out to
 * wherever they can be seen. On Windows, ProgramArguments first settles the output streams and
 * records in haveErrorOutput whether stderr is usable. WriteErrorLine reads that flag, so a line
 * written before ProgramArguments has run goes to the log file. Elsewhere both functions are thin
 * wrappers over argv and stderr.
 */
#include "platform/System.h"

#include "platform/Files.h"

#ifdef _WIN32
#include <windows.h>
// windows.h first: shellapi.h builds on it.
#include <shellapi.h>
#endif

#include <cstdio>

namespace Platform {

#ifdef _WIN32

namespace {

// Whether the standard error leads somewhere: a console, a file or a pipe the starter gave us.
bool haveErrorOutput = false;

bool UsableHandle(DWORD which) {
    HANDLE handle = ::GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// A windowed program gets no console. Output redirected by its starter is kept; otherwise the
// console of the window it was started from (if any) takes stdout and stderr.
void ConnectOutput() {
    const bool out = UsableHandle(STD_OUTPUT_HANDLE);
    const bool err = UsableHandle(STD_ERROR_HANDLE);
    // Only the missing streams are reopened: with stdout redirected to a file and no stderr, the
    // file keeps stdout and the console gets stderr alone. Attaching fails when the parent has no
    // console, and then err decides the flag.
    if ((!out || !err) && ::AttachConsole(ATTACH_PARENT_PROCESS)) {
        if (!out) {
            (void)std::freopen("CONOUT$", "w", stdout);
        }
        if (!err) {
            (void)std::freopen("CONOUT$", "w", stderr);
        }
        haveErrorOutput = true;
        return;
    }
    haveErrorOutput = err;
}

} // namespace

std::wstring WidePath(const std::string& path) {
    if (path.empty()) {
        return {};
    }
    // This first call only measures. As the length is passed explicitly, the count includes no
    // terminating null; a failed conversion gives 0 and so an empty string.
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
    if (length > 0) {
        ::MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), wide.data(), length);
    }
    return wide;
}

std::string Utf8Path(const std::wstring& path) {
    if (path.empty()) {
        return {};
    }
    const int length =
        ::WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    if (length > 0) {
        ::WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), text.data(), length, nullptr,
                              nullptr);
    }
    // Safe byte by byte, since every byte of a multi-byte UTF-8 character is 0x80 or above and
    // cannot equal a backslash.
    for (char& c : text) {
        if (c == '\\') {
            c = '/';
        }
    }
    return text;
}

std::vector<std::string> ProgramArguments(int, char**) {
    ConnectOutput();
    std::vector<std::string> args;
    int count = 0;
    // The array and its strings are one block, so a single LocalFree after the loop releases them
    // all.
    LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr) {
        return args;
    }
    for (int i = 1; i < count; ++i) {
        // Arguments are not paths: keep their backslashes.
        const std::wstring arg(wide[i]);
        const int length =
            ::WideCharToMultiByte(CP_UTF8, 0, arg.data(), static_cast<int>(arg.size()), nullptr, 0, nullptr, nullptr);
        std::string text(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
        if (length > 0) {
            ::WideCharToMultiByte(CP_UTF8, 0, arg.data(), static_cast<int>(arg.size()), text.data(), length, nullptr,
                                  nullptr);
        }
        args.push_back(std::move(text));
    }
    ::LocalFree(wide);
    return args;
}

void WriteErrorLine(const std::string& text) {
    if (haveErrorOutput) {
        std::fprintf(stderr, "wadamoku: %s\n", text.c_str());
        std::fflush(stderr);
        return;
    }
    const std::string program = ProgramFile();
    const std::size_t slash = program.rfind('/');
    if (slash == std::string::npos) {
        return;
    }
    // Binary append mode does no newline translation, hence the explicit \r\n. If the log cannot
    // be opened, the line is dropped.
    if (std::FILE* log = OpenFile(program.substr(0, slash) + "/wadamoku.log", "ab")) {
        std::fprintf(log, "wadamoku: %s\r\n", text.c_str());
        std::fclose(log);
    }
}

#else

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    return std::vector<std::string>(argv + 1, argv + argc);
}

void WriteErrorLine(const std::string& text) {
    std::fprintf(stderr, "wadamoku: %s\n", text.c_str());
}

#endif

} // namespace Platform
