#include "platform/System.h"

#ifdef _WIN32
#include <windows.h>
// windows.h first: shellapi.h builds on it.
#include <shellapi.h>
#endif

#include <cerrno>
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
    for (char& c : text) {
        if (c == '\\') {
            c = '/';
        }
    }
    return text;
}

std::string ProgramFile() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return {};
        }
        if (length < buffer.size()) {
            buffer.resize(length);
            return Utf8Path(buffer);
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::vector<std::string> ProgramArguments(int, char**) {
    ConnectOutput();
    std::vector<std::string> args;
    int count = 0;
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

std::FILE* OpenFile(const std::string& path, const char* mode) {
    return ::_wfopen(WidePath(path).c_str(), WidePath(mode).c_str());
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
    if (std::FILE* log = OpenFile(program.substr(0, slash) + "/wadamoku.log", "ab")) {
        std::fprintf(log, "wadamoku: %s\r\n", text.c_str());
        std::fclose(log);
    }
}

#else

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    return std::vector<std::string>(argv + 1, argv + argc);
}

std::FILE* OpenFile(const std::string& path, const char* mode) {
    return std::fopen(path.c_str(), mode);
}

void WriteErrorLine(const std::string& text) {
    std::fprintf(stderr, "wadamoku: %s\n", text.c_str());
}

#endif

bool ReadWholeFile(const std::string& path, std::string& text) {
    text.clear();
    errno = 0;
    std::FILE* file = OpenFile(path, "rb");
    if (file == nullptr) {
        if (errno == 0) {
            errno = EIO;
        }
        return false;
    }
    char chunk[4096];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) {
        text.append(chunk, got);
    }
    const bool ok = std::ferror(file) == 0;
    std::fclose(file);
    if (!ok && errno == 0) {
        errno = EIO;
    }
    return ok;
}

} // namespace Platform
