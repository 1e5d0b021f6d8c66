// The game program's command line: the automation options (see the README). Without options the
// game runs as shipped.
#pragma once

#include "framework/Application.h"

#include <string>
#include <vector>

namespace Framework {

class CommandLine {
public:
    enum class Outcome {
        Run,     // options parsed; start the game
        Help,    // --help: print Usage() and end with 0
        Version, // --version: print the program's name and version and end with 0
        Error,   // a bad option: print the one-line message and end with 2
    };

    // Parses the arguments after the program name into `options` (which starts from its
    // defaults). Values follow their option as the next argument or after '=' (--frames=120).
    // On Error, `error` holds a one-line message without a newline.
    static Outcome Parse(const std::vector<std::string>& args, LaunchOptions& options, std::string& error);

    // The option summary printed by --help (several lines, ending with a newline).
    static const char* Usage();
};

} // namespace Framework
