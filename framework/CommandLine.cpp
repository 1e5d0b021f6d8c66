/*
 * Turns the program's arguments into LaunchOptions and supplies the help text. Parse walks the
 * arguments once from left to right, splits off a value given after '=', and matches the name
 * against a chain of known options. Two small lambdas decide whether an option must or must not
 * have a value, and the number helpers reject malformed text by returning an empty optional. The
 * first problem ends the parse with a message in `error`. Files are only named here, not opened.
 */
#include "framework/CommandLine.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace Framework {

namespace {

// An unsigned number, decimal or 0x hex, with nothing after it.
std::optional<std::uint64_t> ParseUnsigned(std::string_view text) {
    int base = 10;
    // std::from_chars does not accept a 0x prefix itself, so it is cut off here: "0x1F" is read as
    // "1F" in base 16 and gives 31. A bare "0x" is too short for this branch, stays decimal and
    // fails at the 'x'.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    // Reached with empty text when one side of a colon is missing, as in ":1" for --level.
    if (text.empty()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value, base);
    // `ec` reports text without digits, a sign, or a value beyond 64 bits; `ptr` short of the end
    // means trailing characters, so "12a" is refused instead of read as 12.
    if (ec != std::errc() || ptr != end) {
        return std::nullopt;
    }
    return value;
}

// The highest grade and level --level accepts (four grades of three levels).
constexpr std::uint64_t MaxGrade = 3;
constexpr std::uint64_t MaxLevel = 2;

// A frame number 0..INT32_MAX.
std::optional<std::int32_t> ParseFrame(std::string_view text) {
    auto value = ParseUnsigned(text);
    // The range is checked while the value is still 64 bits wide; 2147483648 would not survive the
    // cast below.
    if (!value || *value > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(*value);
}

} // namespace

// Options are stored as they are met, so after Outcome::Error `options` may already hold the
// arguments before the bad one. A repeated option overwrites its earlier value, except
// --screenshot, which adds an entry each time.
CommandLine::Outcome CommandLine::Parse(const std::vector<std::string>& args, LaunchOptions& options,
                                        std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        std::string_view name = arg;
        std::optional<std::string> inlineValue;
        // Only arguments with two dashes are split, and at the first '=', so a value may contain
        // more of them: "--input=a=b" names the file "a=b". "-h=x" stays whole and ends as an
        // unknown option.
        if (arg.starts_with("--")) {
            if (auto eq = arg.find('='); eq != std::string_view::npos) {
                name = arg.substr(0, eq);
                inlineValue = std::string(arg.substr(eq + 1));
            }
        }
        // The value of an option that takes one: after '=' or the next argument.
        auto takeValue = [&](std::string& out) {
            // An inline value wins over the next argument. Otherwise the next argument is consumed
            // by advancing `i`, so the loop does not read it again as an option.
            if (inlineValue) {
                out = *inlineValue;
            } else if (i + 1 < args.size()) {
                out = args[++i];
            } else {
                error = std::string(name) + " needs a value";
                return false;
            }
            if (out.empty()) {
                error = std::string(name) + " needs a non-empty value";
                return false;
            }
            return true;
        };
        // The optional is set even by a lone '=', so both "--headless=1" and "--headless=" are
        // refused rather than having their value silently dropped.
        auto noValue = [&]() {
            if (inlineValue) {
                error = std::string(name) + " takes no value";
                return false;
            }
            return true;
        };

        std::string value;
        if (name == "--help" || name == "-h") {
            if (!noValue()) {
                return Outcome::Error;
            }
            // Returns at once: arguments after --help are not looked at, while a mistake before it
            // has already been reported.
            return Outcome::Help;
        } else if (name == "--version") {
            if (!noValue()) {
                return Outcome::Error;
            }
            return Outcome::Version;
        } else if (name == "--headless") {
            if (!noValue()) {
                return Outcome::Error;
            }
            options.headless = true;
        } else if (name == "--autoplay") {
            if (!noValue()) {
                return Outcome::Error;
            }
            options.autoplay = true;
        } else if (name == "--autoplay-loop") {
            if (!noValue()) {
                return Outcome::Error;
            }
            // Sets both flags, so --autoplay need not be given as well.
            options.autoplay = true;
            options.autoplayLoop = true;
        } else if (name == "--trace-hook") {
            if (!noValue()) {
                return Outcome::Error;
            }
            options.traceHook = true;
        } else if (name == "--frames") {
            if (!takeValue(value)) {
                return Outcome::Error;
            }
            // A negative count cannot be entered, which keeps the default of -1 free to mean that
            // no limit was set.
            auto frames = ParseFrame(value);
            if (!frames) {
                error = "--frames: not a frame count: " + value;
                return Outcome::Error;
            }
            options.frames = *frames;
        } else if (name == "--seed") {
            if (!takeValue(value)) {
                return Outcome::Error;
            }
            auto seed = ParseUnsigned(value);
            if (!seed) {
                error = "--seed: not an unsigned 64-bit number: " + value;
                return Outcome::Error;
            }
            // The separate flag lets 0 be a seed like every other number, distinct from no seed
            // given.
            options.hasSeed = true;
            options.seed = *seed;
        } else if (name == "--input") {
            // The path goes straight into its field. Automation::Prepare opens the input, record
            // and trace files later, so a bad path is not noticed here.
            if (!takeValue(options.inputFile)) {
                return Outcome::Error;
            }
        } else if (name == "--record") {
            if (!takeValue(options.recordFile)) {
                return Outcome::Error;
            }
        } else if (name == "--trace") {
            if (!takeValue(options.traceFile)) {
                return Outcome::Error;
            }
        } else if (name == "--settings") {
            if (!takeValue(options.settingsFile)) {
                return Outcome::Error;
            }
        } else if (name == "--screenshot") {
            if (!takeValue(value)) {
                return Outcome::Error;
            }
            // The first colon ends the frame number, so the path may hold further ones:
            // "120:C:/a.png" gives frame 120 and the file "C:/a.png".
            const auto colon = value.find(':');
            std::optional<std::int32_t> frame;
            if (colon != std::string::npos) {
                frame = ParseFrame(std::string_view(value).substr(0, colon));
            }
            // Without a colon `frame` is empty and the test stops there, before `colon + 1` could
            // wrap round from npos to 0. For "120:" the colon is at 3 and the size is 4, so the
            // missing file name is caught.
            if (!frame || colon + 1 >= value.size()) {
                error = "--screenshot: expected FRAME:FILE, got " + value;
                return Outcome::Error;
            }
            options.screenshots.emplace_back(*frame, value.substr(colon + 1));
        } else if (name == "--level") {
            if (!takeValue(value)) {
                return Outcome::Error;
            }
            const auto colon = value.find(':');
            std::optional<std::uint64_t> grade;
            std::optional<std::uint64_t> level;
            if (colon != std::string::npos) {
                grade = ParseUnsigned(std::string_view(value).substr(0, colon));
                level = ParseUnsigned(std::string_view(value).substr(colon + 1));
            }
            // Both limits are tested on the unsigned 64-bit values, before the casts. "2:1" is
            // stored as grade 2, level 1, and "4:0" is refused; the two fields are set together or
            // not at all.
            if (!grade || !level || *grade > MaxGrade || *level > MaxLevel) {
                error = "--level: expected GRADE:LEVEL with grade 0..3 and level 0..2, got " + value;
                return Outcome::Error;
            }
            options.playGrade = static_cast<std::int32_t>(*grade);
            options.playLevel = static_cast<std::int32_t>(*level);
        } else if (name == "--renderer") {
            if (!takeValue(value)) {
                return Outcome::Error;
            }
            if (value != "null") {
                error = "--renderer: the only renderer to choose is null, got " + value;
                return Outcome::Error;
            }
            options.nullRenderer = true;
        } else {
            // Quotes the whole argument, including any part after '=', as the user typed it.
            error = "unknown option: " + std::string(arg);
            return Outcome::Error;
        }
    }
    // Checked after the loop because the two options may come in either order.
    if (options.nullRenderer && !options.screenshots.empty()) {
        error = "--screenshot cannot be used with --renderer null (nothing is drawn)";
        return Outcome::Error;
    }
    return Outcome::Run;
}

const char* CommandLine::Usage() {
    // Adjacent literals join into one string with static storage, so the caller must not free it.
    // The text is kept by hand: an option added to the chain in Parse needs its line here too.
    return "usage: wadamoku [options]\n"
           "  --headless            no window and no audio device; the clock is simulated\n"
           "  --frames N            end in order once N frames have run\n"
           "  --seed N              seed of the random generator (default: from the clock)\n"
           "  --input FILE          scripted button bits, lines \"FRAME BITS\"; the devices are ignored\n"
           "  --record FILE         write this session's button bits in the --input format\n"
           "  --trace FILE          write events as JSON lines\n"
           "  --screenshot N:FILE   save the picture of frame N as PNG (may be repeated)\n"
           "  --settings FILE       read and write this settings file instead of Game.ini\n"
           "  --autoplay            let the computer play the levels\n"
           "  --autoplay-loop       --autoplay, and after each run's ending roll back to its grade (soaks)\n"
           "  --trace-hook          add the hook position to the trace on every play update\n"
           "  --version             print the version\n"
           "  --level G:L           after loading, start play at grade G (0..3), level L (0..2)\n"
           "  --renderer null       draw nothing (whole runs, soaks); not with --screenshot\n"
           "  --help                print this summary\n";
}

} // namespace Framework
