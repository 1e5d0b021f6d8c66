// Runs the built game as a child process in a directory of the test's own (with the generated
// Resource folder linked in) and reads back what it wrote.
#pragma once

#include "WholeFile.h"

#include "replay/TraceEvents.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace E2E {

struct GameRun {
    int exitCode = 0; // the child's exit status as a signed byte (-1 for 255), or -1000 when it did not exit
    std::string out;  // stdout
    std::string err;  // stderr
};

using WholeFile::ReadFile;
using WholeFile::WriteFile;

// The trace's names that the verifier reads too (level and exit events).
namespace Traced = Framework::Trace;

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The value of "key":N or "key":"text" in a trace line ("" when absent).
inline std::string Field(const std::string& line, std::string_view key) {
    const std::string marker = "\"" + std::string(key) + "\":";
    const std::size_t start = line.find(marker);
    if (start == std::string::npos) {
        return {};
    }
    std::size_t from = start + marker.size();
    if (line[from] == '"') {
        ++from;
        return line.substr(from, line.find('"', from) - from);
    }
    return line.substr(from, line.find_first_of(",}", from) - from);
}

inline int IntField(const std::string& line, std::string_view key) {
    return std::stoi(Field(line, key));
}

// The trace lines of one kind of event, in order.
inline std::vector<std::string> EventsOf(const std::vector<std::string>& trace, std::string_view event) {
    std::vector<std::string> out;
    for (const std::string& line : trace) {
        if (Field(line, Framework::Trace::EventField) == event) {
            out.push_back(line);
        }
    }
    return out;
}

// Scene names in the order they became current.
inline std::vector<std::string> SceneNames(const std::vector<std::string>& trace) {
    std::vector<std::string> out;
    for (const std::string& line : EventsOf(trace, "scene")) {
        out.push_back(Field(line, "name"));
    }
    return out;
}

class GameProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        for (char& c : name) {
            if (c == '/') {
                c = '_';
            }
        }
        dir_ = std::filesystem::path(WADAMOKU_BUILD_DIR) / "tests" / "e2e-tmp" / name;
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
        std::filesystem::create_directories(dir_);
        std::filesystem::create_directory_symlink(std::filesystem::path(WADAMOKU_BUILD_DIR) / "Resource",
                                                  dir_ / "Resource");
    }

    void TearDown() override {
        if (!HasFailure()) {
            std::error_code ignored;
            std::filesystem::remove_all(dir_, ignored);
        }
    }

    // The test's working directory.
    const std::filesystem::path& Dir() const { return dir_; }

    // Runs the game with `args` in Dir() and waits for it.
    GameRun Run(const std::vector<std::string>& args) { return RunProgram(WADAMOKU_EXE, args, {}); }

    // Runs `program` with `args` in Dir(), the environment changed by `env` ("NAME=value"
    // sets a variable, "NAME" alone removes it), and waits for it.
    GameRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                       const std::vector<std::string>& env) {
        const auto outPath = dir_ / "stdout.txt";
        const auto errPath = dir_ / "stderr.txt";
        const pid_t pid = fork();
        if (pid == 0) {
            if (chdir(dir_.c_str()) != 0 || !std::freopen(outPath.c_str(), "w", stdout) ||
                !std::freopen(errPath.c_str(), "w", stderr)) {
                _exit(126);
            }
            for (const std::string& change : env) {
                const std::size_t eq = change.find('=');
                if (eq == std::string::npos) {
                    unsetenv(change.c_str());
                } else {
                    setenv(change.substr(0, eq).c_str(), change.substr(eq + 1).c_str(), 1);
                }
            }
            std::vector<char*> argv;
            std::string exe = program;
            argv.push_back(exe.data());
            std::vector<std::string> copies = args;
            for (std::string& a : copies) {
                argv.push_back(a.data());
            }
            argv.push_back(nullptr);
            execv(exe.c_str(), argv.data());
            _exit(127);
        }
        GameRun run;
        int status = 0;
        if (pid < 0 || waitpid(pid, &status, 0) != pid) {
            ADD_FAILURE() << "could not run " << program;
            run.exitCode = -1000;
            return run;
        }
        run.exitCode = WIFEXITED(status) ? static_cast<signed char>(WEXITSTATUS(status)) : -1000;
        run.out = ReadFile(outPath);
        run.err = ReadFile(errPath);
        std::filesystem::remove(outPath);
        std::filesystem::remove(errPath);
        return run;
    }

private:
    std::filesystem::path dir_;
};

} // namespace E2E
