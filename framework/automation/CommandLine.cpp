#include "framework/automation/CommandLine.h"

#include "replay/Text.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace Framework {

namespace {

// A frame number 0..INT32_MAX.
std::optional<std::int32_t> ParseFrame(std::string_view text) {
    return ParseNumberIn<std::int32_t>(text, 0, std::numeric_limits<std::int32_t>::max());
}

// ---- The options ----------------------------------------------------------------------------
// One row per option: how it is written, what it does, and the line --help prints for it.

// Applies an option's value (empty for options without one) to `options`. False, with a
// one-line `error`, when the value cannot be used.
using ApplyOption = bool (*)(const std::string& value, LaunchOptions& options, std::string& error);

// valueName steers the parse as well as the help: a row that has one must get a non-empty value,
// and a row without one refuses any. A row with a null apply makes Parse return endsWith at once.
struct OptionRow {
    const char* name;      // "--frames"
    const char* alias;     // a second spelling, or nullptr
    const char* valueName; // what --help calls the value ("N", "FILE"); nullptr: no value
    const char* help;      // one line of --help
    ApplyOption apply;     // nullptr for the options that end the parse (--help, --version)
    CommandLine::Outcome endsWith = CommandLine::Outcome::Run; // what those return
};

bool ApplyFrames(const std::string& value, LaunchOptions& options, std::string& error) {
    const auto frames = ParseFrame(value);
    if (!frames) {
        error = "--frames: not a frame count: " + value;
        return false;
    }
    // Zero is a valid count and differs from a negative one, which stands for no limit.
    options.frames = *frames;
    return true;
}

bool ApplySeed(const std::string& value, LaunchOptions& options, std::string& error) {
    const auto seed = ParseNumber<std::uint64_t>(value);
    if (!seed) {
        error = "--seed: not an unsigned 64-bit number: " + value;
        return false;
    }
    // The flag is needed because every 64-bit value is a valid seed, 0 included, so none can mean
    // "not given".
    options.hasSeed = true;
    options.seed = *seed;
    return true;
}

bool ApplyScreenshot(const std::string& value, LaunchOptions& options, std::string& error) {
    // The first colon splits, so the file name may hold more of them: "30:a:b.png" is frame 30 and
    // file "a:b.png".
    const auto colon = value.find(':');
    std::optional<std::int32_t> frame;
    if (colon != std::string::npos) {
        frame = ParseFrame(std::string_view(value).substr(0, colon));
    }
    // Without a colon `frame` is empty and the test stops there, before npos + 1 could wrap to 0.
    // "30:" has its colon at 2, and 3 >= 3 refuses the missing file name.
    if (!frame || colon + 1 >= value.size()) {
        error = "--screenshot: expected FRAME:FILE, got " + value;
        return false;
    }
    options.screenshots.emplace_back(*frame, value.substr(colon + 1));
    return true;
}

// --level: grades 0..3, levels 0..2.
constexpr std::int32_t MaxGrade = 3;
constexpr std::int32_t MaxLevel = 2;

bool ApplyLevel(const std::string& value, LaunchOptions& options, std::string& error) {
    const auto colon = value.find(':');
    std::optional<std::int32_t> grade;
    std::optional<std::int32_t> level;
    if (colon != std::string::npos) {
        grade = ParseNumberIn<std::int32_t>(std::string_view(value).substr(0, colon), 0, MaxGrade);
        level = ParseNumberIn<std::int32_t>(std::string_view(value).substr(colon + 1), 0, MaxLevel);
    }
    if (!grade || !level) {
        error = "--level: expected GRADE:LEVEL with grade 0..3 and level 0..2, got " + value;
        return false;
    }
    options.playGrade = *grade;
    options.playLevel = *level;
    return true;
}

bool ApplyRenderer(const std::string& value, LaunchOptions& options, std::string& error) {
    if (value != "null") {
        error = "--renderer: the only renderer to choose is null, got " + value;
        return false;
    }
    options.nullRenderer = true;
    return true;
}

// Every --screenshot frame is one the run draws: with --frames N, frames 0..N-1.
bool CheckScreenshotFrames(const LaunchOptions& options, std::string& error) {
    if (options.frames < 0) {
        return true;
    }
    for (const auto& [frame, path] : options.screenshots) {
        // With --frames 10, frame 9 passes and frame 10 is refused, since counting starts at 0.
        if (frame >= options.frames) {
            // Zero has its own wording; the general form would read "frames 0..-1".
            const std::string drawn =
                options.frames == 0 ? "no frame" : "frames 0.." + std::to_string(options.frames - 1);
            error = "--screenshot " + std::to_string(frame) + ":" + path + ": frame " + std::to_string(frame) +
                    " is never drawn (--frames " + std::to_string(options.frames) + " draws " + drawn + ")";
            return false;
        }
    }
    return true;
}

// Row order is the order of the --help lines. Lambdas here must capture nothing, or they would not
// convert to the plain function pointer. The switches return the value of their assignment, true,
// which also reports success.
constexpr OptionRow Options[] = {
    {"--headless", nullptr, nullptr, "no window and no audio device; the clock is simulated",
     [](const std::string&, LaunchOptions& o, std::string&) { return o.headless = true; }},
    {"--frames", nullptr, "N", "end in order once N frames have run", ApplyFrames},
    {"--seed", nullptr, "N", "seed of the random generator (default: from the clock)", ApplySeed},
    {"--input", nullptr, "FILE", "scripted button bits, lines \"FRAME BITS\"; the devices are ignored",
     [](const std::string& v, LaunchOptions& o, std::string&) {
         o.inputFile = v;
         return true;
     }},
    {"--record", nullptr, "FILE", "write this session as a replay (seed, settings and button bits)",
     [](const std::string& v, LaunchOptions& o, std::string&) {
         o.recordFile = v;
         return true;
     }},
    {"--replay", nullptr, "FILE", "play a replay back with its own seed and settings; saves nothing",
     [](const std::string& v, LaunchOptions& o, std::string&) {
         o.replayFile = v;
         return true;
     }},
    {"--trace", nullptr, "FILE", "write events as JSON lines",
     [](const std::string& v, LaunchOptions& o, std::string&) {
         o.traceFile = v;
         return true;
     }},
    {"--screenshot", nullptr, "N:FILE", "save the picture of frame N as PNG (may be repeated)", ApplyScreenshot},
    {"--settings", nullptr, "FILE", "read and write this settings file instead of Game.ini",
     [](const std::string& v, LaunchOptions& o, std::string&) {
         o.settingsFile = v;
         return true;
     }},
    {"--autoplay", nullptr, nullptr, "let the computer play the levels",
     [](const std::string&, LaunchOptions& o, std::string&) { return o.autoplay = true; }},
    {"--autoplay-loop", nullptr, nullptr, "--autoplay, and after each run's ending roll back to its grade (soaks)",
     [](const std::string&, LaunchOptions& o, std::string&) { return o.autoplay = o.autoplayLoop = true; }},
    {"--trace-hook", nullptr, nullptr, "add the hook position to the trace on every play update",
     [](const std::string&, LaunchOptions& o, std::string&) { return o.traceHook = true; }},
    {"--version", nullptr, nullptr, "print the version", nullptr, CommandLine::Outcome::Version},
    {"--level", nullptr, "G:L", "after loading, start play at grade G (0..3), level L (0..2)", ApplyLevel},
    {"--renderer", nullptr, "null", "draw nothing (whole runs, soaks); not with --screenshot", ApplyRenderer},
    {"--help", "-h", nullptr, "print this summary", nullptr, CommandLine::Outcome::Help},
};

// Width of the option column of --help, its two leading spaces included.
constexpr std::size_t HelpColumn = 24;

// Names must match in full; abbreviations are not found. The returned pointer stays valid because
// the table is static.
const OptionRow* FindOption(std::string_view name) {
    for (const OptionRow& row : Options) {
        if (name == row.name || (row.alias != nullptr && name == row.alias)) {
            return &row;
        }
    }
    return nullptr;
}

std::string BuildUsage() {
    std::string text = "usage: wadamoku [options]\n";
    for (const OptionRow& row : Options) {
        std::string left = std::string("  ") + row.name;
        if (row.valueName != nullptr) {
            left += std::string(" ") + row.valueName;
        }
        // "  --frames N" has 12 characters and is padded to 24. Text of 24 or more still gets one
        // space, so it cannot run into the help.
        left.resize(std::max(left.size() + 1, HelpColumn), ' ');
        text += left + row.help + "\n";
    }
    return text;
}

} // namespace

CommandLine::Outcome CommandLine::Parse(const std::vector<std::string>& args, LaunchOptions& options,
                                        std::string& error) {
    // Options take effect as they are met: a repeated --frames overrides the earlier one, and
    // after an error those already applied stay set.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        std::string_view name = arg;
        std::optional<std::string> inlineValue;
        // Only long options are split at '='; "-h=1" is looked up whole and is unknown.
        if (arg.starts_with("--")) {
            if (auto eq = arg.find('='); eq != std::string_view::npos) {
                // The first '=' splits, so "--input=a=b.txt" yields the value "a=b.txt".
                name = arg.substr(0, eq);
                inlineValue = std::string(arg.substr(eq + 1));
            }
        }
        const OptionRow* row = FindOption(name);
        if (row == nullptr) {
            error = "unknown option: " + std::string(arg);
            return Outcome::Error;
        }
        // The value: after '=' or the next argument, for the options that take one.
        std::string value;
        if (row->valueName == nullptr) {
            // Tests for presence, not content: "--headless=" is refused too, because its inline
            // value exists though it is empty.
            if (inlineValue) {
                error = std::string(name) + " takes no value";
                return Outcome::Error;
            }
        } else {
            if (inlineValue) {
                value = *inlineValue;
            } else if (i + 1 < args.size()) {
                // The next argument is taken as it stands, even if it begins with "--"; raising i
                // keeps the loop from reading it again as an option.
                value = args[++i];
            } else {
                error = std::string(name) + " needs a value";
                return Outcome::Error;
            }
            // Catches both "--input=" and an empty argument. An empty file name would otherwise
            // count as an option not given.
            if (value.empty()) {
                error = std::string(name) + " needs a non-empty value";
                return Outcome::Error;
            }
        }
        if (row->apply == nullptr) {
            // Ends the parse here: later arguments are not looked at, and the combination checks
            // below do not run.
            return row->endsWith;
        }
        if (!row->apply(value, options, error)) {
            return Outcome::Error;
        }
    }
    if (options.nullRenderer && !options.screenshots.empty()) {
        error = "--screenshot cannot be used with --renderer null (nothing is drawn)";
        return Outcome::Error;
    }
    // This must see the options as typed. Automation::Prepare later fills in seed and level from
    // the replay, after which the same test would report clashes nobody entered.
    if (!options.replayFile.empty()) {
        // The replay holds its seed, its level and every button the game saw, the autoplayer's
        // included.
        const std::pair<bool, const char*> clashes[] = {
            {!options.inputFile.empty(), "--input"},
            {options.hasSeed, "--seed"},
            {options.playGrade >= 0, "--level"},
            {options.autoplay, "--autoplay"},
        };
        // The first clash in table order is the one reported. --autoplay-loop also sets autoplay,
        // so it is reported as --autoplay.
        for (const auto& [given, name] : clashes) {
            if (given) {
                error = std::string("--replay cannot be used with ") + name +
                        " (the replay holds its own seed, level and buttons)";
                return Outcome::Error;
            }
        }
    }
    // Uses the final frame count, wherever --frames stood. For a replay without --frames the count
    // is still negative here, so the check passes.
    if (!CheckScreenshotFrames(options, error)) {
        return Outcome::Error;
    }
    return Outcome::Run;
}

const char* CommandLine::Usage() {
    // Built on the first call and kept until the program ends, so the returned pointer stays
    // valid.
    static const std::string text = BuildUsage();
    return text.c_str();
}

} // namespace Framework
