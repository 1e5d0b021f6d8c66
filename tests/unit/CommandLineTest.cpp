// The game program's options: what each good command line sets, and the one-line error of each
// bad one.
#include "framework/automation/CommandLine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Framework::CommandLine;
using Framework::LaunchOptions;

// An argument list that must parse, with the checks on its result. The arguments leave out the
// program's name; an empty list is a plain start.
struct GoodCase {
    std::vector<std::string> args;
    std::function<void(const LaunchOptions&)> check;
};

TEST(CommandLine, GoodArgumentListsSetTheirOptions) {
    // Values may follow as the next argument or after an equals sign, and both forms occur here. A
    // repeated option with a single value keeps the last one, so --frames 5 and then 7 gives 7,
    // whereas repeated screenshots add up.
    const std::vector<GoodCase> cases = {
        {{},
         [](const LaunchOptions& o) {
             EXPECT_FALSE(o.headless);
             // -1 means not given. Zero could not serve for that, because --frames 0 is a valid
             // request.
             EXPECT_EQ(o.frames, -1);
             // Each 64-bit number, 0 included, is a valid seed, so a separate flag has to tell
             // whether one was given.
             EXPECT_FALSE(o.hasSeed);
             EXPECT_TRUE(o.inputFile.empty());
             EXPECT_TRUE(o.screenshots.empty());
             EXPECT_EQ(o.playGrade, -1) << "through the menus";
             EXPECT_EQ(o.playLevel, -1);
             EXPECT_FALSE(o.nullRenderer);
         }},
        {{"--headless", "--frames", "120", "--trace", "t.jsonl"},
         [](const LaunchOptions& o) {
             EXPECT_TRUE(o.headless);
             EXPECT_EQ(o.frames, 120);
             EXPECT_EQ(o.traceFile, "t.jsonl");
         }},
        {{"--frames=0"}, [](const LaunchOptions& o) { EXPECT_EQ(o.frames, 0); }},
        {{"--frames", "2147483647"}, [](const LaunchOptions& o) { EXPECT_EQ(o.frames, 2147483647); }},
        {{"--seed", "18446744073709551615"},
         [](const LaunchOptions& o) {
             EXPECT_TRUE(o.hasSeed);
             // The largest unsigned 64-bit value, 2^64 - 1. Parsing through a signed type would
             // lose it.
             EXPECT_EQ(o.seed, 18446744073709551615ULL);
         }},
        {{"--seed=0x2A"},
         [](const LaunchOptions& o) {
             EXPECT_TRUE(o.hasSeed);
             // Hexadecimal is taken after 0x: 2 * 16 + 10 = 42.
             EXPECT_EQ(o.seed, 42u);
         }},
        {{"--seed", "0"},
         [](const LaunchOptions& o) {
             // A seed of 0 counts as given; code that tests the number instead of the flag would
             // miss it.
             EXPECT_TRUE(o.hasSeed);
             EXPECT_EQ(o.seed, 0u);
         }},
        {{"--input", "in.txt", "--record", "out.txt", "--settings", "my dir/G.ini"},
         [](const LaunchOptions& o) {
             EXPECT_EQ(o.inputFile, "in.txt");
             EXPECT_EQ(o.recordFile, "out.txt");
             // The arguments arrive already split, so a space inside a value is kept.
             EXPECT_EQ(o.settingsFile, "my dir/G.ini");
         }},
        {{"--replay", "best.replay", "--record", "again.txt", "--frames", "60"},
         [](const LaunchOptions& o) {
             // Unlike a seed or a level, recording and a frame limit may go together with a
             // replay.
             EXPECT_EQ(o.replayFile, "best.replay");
             EXPECT_EQ(o.recordFile, "again.txt");
             EXPECT_FALSE(o.replaySettings.has_value()); // read later, from the file
         }},
        // A value that looks like an option is still the value.
        {{"--trace", "--headless"},
         [](const LaunchOptions& o) {
             EXPECT_EQ(o.traceFile, "--headless");
             EXPECT_FALSE(o.headless);
         }},
        {{"--screenshot", "10:a.png", "--screenshot=0:dir/b:c.png", "--screenshot", "10:a2.png"},
         [](const LaunchOptions& o) {
             using Shot = std::pair<std::int32_t, std::string>;
             // The value is split at its first colon, so 0:dir/b:c.png is frame 0 and the file
             // dir/b:c.png. The list keeps the order given, and two shots of frame 10 both stay.
             EXPECT_EQ(o.screenshots, (std::vector<Shot>{{10, "a.png"}, {0, "dir/b:c.png"}, {10, "a2.png"}}));
         }},
        {{"--autoplay", "--trace-hook"},
         [](const LaunchOptions& o) {
             EXPECT_TRUE(o.autoplay);
             EXPECT_TRUE(o.traceHook);
         }},
        {{"--frames", "5", "--frames", "7"}, [](const LaunchOptions& o) { EXPECT_EQ(o.frames, 7); }},
        {{"--level", "3:2"},
         [](const LaunchOptions& o) {
             // The grade comes before the colon and the level after it. 3:2 is the highest pair
             // allowed, and 0:0 below the lowest.
             EXPECT_EQ(o.playGrade, 3);
             EXPECT_EQ(o.playLevel, 2);
         }},
        {{"--level=0:0"},
         [](const LaunchOptions& o) {
             EXPECT_EQ(o.playGrade, 0);
             EXPECT_EQ(o.playLevel, 0);
         }},
        {{"--autoplay-loop"},
         [](const LaunchOptions& o) {
             EXPECT_TRUE(o.autoplayLoop);
             EXPECT_TRUE(o.autoplay) << "the loop needs the autoplayer for the levels";
         }},
        {{"--renderer", "null", "--frames", "9"},
         [](const LaunchOptions& o) {
             EXPECT_TRUE(o.nullRenderer);
             EXPECT_EQ(o.frames, 9);
         }},
    };
    for (const GoodCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        // Each case gets new options, so a value set by one list cannot satisfy the checks of the
        // next.
        LaunchOptions options;
        std::string error;
        // The checks run only on a successful parse. Otherwise the test stops and prints the error
        // text.
        ASSERT_EQ(CommandLine::Parse(c.args, options, error), CommandLine::Outcome::Run) << error;
        EXPECT_TRUE(error.empty());
        c.check(options);
    }
}

TEST(CommandLine, HelpAsksForTheSummary) {
    // In the last list --frames has a bad value, but --help comes first and ends the parsing, so
    // the result is help and not an error.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--help"}, {"-h"}, {"--headless", "--help", "--frames", "x"}}) {
        LaunchOptions options;
        std::string error;
        EXPECT_EQ(CommandLine::Parse(args, options, error), CommandLine::Outcome::Help)
            << ::testing::PrintToString(args);
    }
    // Only a sample of the summary is checked here; the manual page test below compares the full
    // list of names.
    for (const char* option : {"--screenshot N:FILE", "--level G:L", "--renderer null", "--autoplay-loop"}) {
        EXPECT_NE(std::string(CommandLine::Usage()).find(option), std::string::npos) << option;
    }
}

// The options of the manual page's OPTIONS section: every "--name" in the tag line after each
// .TP ("\-\-trace\-hook" in roff).
std::set<std::string> ManPageOptions(const std::string& page) {
    std::set<std::string> names;
    std::istringstream in(page);
    // inOptions holds from the OPTIONS heading to the next .SH line. tagLine holds for just one
    // line, the one after .TP, so an option mentioned in the descriptive text is not collected.
    bool inOptions = false;
    bool tagLine = false;
    for (std::string line; std::getline(in, line);) {
        // rfind with position 0 tests whether the line starts with the text. Each section heading
        // passes here, and only the exact OPTIONS heading switches the collecting on.
        if (line.rfind(".SH", 0) == 0) {
            inOptions = line == ".SH OPTIONS";
        } else if (inOptions && line == ".TP") {
            tagLine = true;
        } else if (tagLine) {
            tagLine = false;
            std::string plain;
            for (std::size_t i = 0; i < line.size(); ++i) {
                // Turns \-\-trace\-hook into --trace-hook before the search. At the end of the
                // line compare() uses the characters that are left, so a single last character is
                // not read past.
                if (line.compare(i, 2, "\\-") == 0) { // roff's "\-" is a plain '-'
                    plain += '-';
                    ++i;
                } else {
                    plain += line[i];
                }
            }
            // The name ends at the first character that is neither a lower-case letter nor a
            // hyphen, so a value after a space or an equals sign is left out. Short forms such as
            // -h do not match. The pattern is static so that it is built only once.
            static const std::regex option("--[a-z][a-z-]*");
            // One tag line may name several options, and each of them is taken.
            for (auto it = std::sregex_iterator(plain.begin(), plain.end(), option); it != std::sregex_iterator();
                 ++it) {
                names.insert(it->str());
            }
        }
    }
    return names;
}

// Every option --help lists, and only those, has its entry in the manual page.
TEST(CommandLine, TheManualPageListsTheOptionsOfHelp) {
    // The path is a macro that has to be defined as a string when this test is compiled.
    std::ifstream file(WADAMOKU_MAN_PAGE_SOURCE);
    // Without this stop an unreadable page would show up as a long list of missing options.
    ASSERT_TRUE(file) << WADAMOKU_MAN_PAGE_SOURCE;
    std::ostringstream page;
    page << file.rdbuf();
    const std::set<std::string> manual = ManPageOptions(page.str());

    std::set<std::string> help;
    std::istringstream usage(CommandLine::Usage());
    for (std::string line; std::getline(usage, line);) {
        // An option's line in the summary starts with exactly two spaces and two hyphens; other
        // lines, such as continued descriptions, are passed over. A change to that indent has to
        // be made here too.
        if (line.rfind("  --", 0) == 0) {
            // Cuts the name out between the indent and the next space. In "  --frames N" that
            // space is at 10, so 8 characters from position 2 give --frames. With no further space
            // the count is huge and substr stops at the end of the line.
            help.insert(line.substr(2, line.find(' ', 2) - 2));
        }
    }
    // Two empty sets would be equal, so a summary whose layout no longer fits the parsing above
    // must fail here instead of passing the comparison.
    ASSERT_GE(help.size(), 15u) << CommandLine::Usage();
    // Compared in both directions: an option missing from the page fails, and so does one the page
    // still lists after it has left the help.
    EXPECT_EQ(manual, help);
}

TEST(CommandLine, VersionAsksForTheVersionAndTheFirstOfHelpOrVersionWins) {
    // Parsing ends at the first of the two options. What follows is not looked at, so the bad
    // --frames value in the second list causes no error.
    const std::vector<std::pair<std::vector<std::string>, CommandLine::Outcome>> cases = {
        {{"--version"}, CommandLine::Outcome::Version},
        {{"--headless", "--version", "--frames", "x"}, CommandLine::Outcome::Version},
        {{"--version", "--help"}, CommandLine::Outcome::Version},
        {{"--help", "--version"}, CommandLine::Outcome::Help},
    };
    for (const auto& [args, outcome] : cases) {
        LaunchOptions options;
        std::string error;
        EXPECT_EQ(CommandLine::Parse(args, options, error), outcome) << ::testing::PrintToString(args);
    }
    EXPECT_NE(std::string(CommandLine::Usage()).find("--version"), std::string::npos);
}

// An argument list that must be refused. Only a part of the message is compared, so the wording
// around it may change.
struct BadCase {
    std::vector<std::string> args;
    const char* message; // a part of the expected message
};

TEST(CommandLine, BadArgumentListsGiveOneLineErrors) {
    // Several numbers lie just past a limit: 2147483648 is one more than a signed 32-bit number
    // holds, 18446744073709551616 one more than an unsigned 64-bit one. 4294967296 is 2^32, which
    // would become a valid grade 0 if it were cut to 32 bits, so the range has to be checked
    // before narrowing. A value such as -1 is taken as the option's value and refused there, not
    // reported as an unknown option.
    const std::vector<BadCase> cases = {
        {{"--fullscreen"}, "unknown option: --fullscreen"},
        {{"-x"}, "unknown option: -x"},
        {{"game.ini"}, "unknown option: game.ini"},
        {{"--headless=1"}, "--headless takes no value"},
        {{"--version=2"}, "--version takes no value"},
        {{"--frames"}, "--frames needs a value"},
        {{"--frames", "-1"}, "--frames: not a frame count: -1"},
        {{"--frames", "12x"}, "not a frame count"},
        {{"--frames", "2147483648"}, "not a frame count"},
        {{"--frames", ""}, "--frames needs a non-empty value"},
        {{"--frames="}, "--frames needs a non-empty value"},
        {{"--seed", "abc"}, "--seed: not an unsigned 64-bit number: abc"},
        {{"--seed", "18446744073709551616"}, "--seed"},
        {{"--seed", "0x"}, "--seed"},
        {{"--input"}, "--input needs a value"},
        {{"--record"}, "--record needs a value"},
        {{"--trace"}, "--trace needs a value"},
        {{"--settings"}, "--settings needs a value"},
        {{"--screenshot", "a.png"}, "--screenshot: expected FRAME:FILE"},
        {{"--screenshot", "5:"}, "expected FRAME:FILE"},
        {{"--screenshot", ":a.png"}, "expected FRAME:FILE"},
        {{"--screenshot", "-5:a.png"}, "expected FRAME:FILE"},
        {{"--headless", "--frames", "10", "--bogus"}, "unknown option: --bogus"},
        {{"--level"}, "--level needs a value"},
        {{"--level", "4:0"}, "--level: expected GRADE:LEVEL with grade 0..3 and level 0..2, got 4:0"},
        {{"--level", "0:3"}, "got 0:3"},
        {{"--level", "-1:0"}, "got -1:0"},
        {{"--level", "2"}, "got 2"},
        {{"--level", "2:"}, "got 2:"},
        {{"--level", ":1"}, "got :1"},
        {{"--level", "1:1:1"}, "got 1:1:1"},
        {{"--level", "4294967296:0"}, "got 4294967296:0"},
        {{"--autoplay-loop=1"}, "--autoplay-loop takes no value"},
        {{"--renderer"}, "--renderer needs a value"},
        {{"--renderer", "software"}, "--renderer: the only renderer to choose is null, got software"},
        // Nothing is drawn that a screenshot could save, in either order of the options.
        {{"--renderer", "null", "--screenshot", "5:a.png"}, "--screenshot cannot be used with --renderer null"},
        {{"--screenshot=5:a.png", "--renderer=null"}, "--screenshot cannot be used with --renderer null"},
        // A replay brings its own seed, level and buttons.
        {{"--replay"}, "--replay needs a value"},
        {{"--replay", "r.txt", "--input", "i.txt"}, "--replay cannot be used with --input"},
        {{"--seed", "5", "--replay", "r.txt"}, "--replay cannot be used with --seed"},
        {{"--replay", "r.txt", "--level", "0:1"}, "--replay cannot be used with --level"},
        {{"--replay", "r.txt", "--autoplay"}, "--replay cannot be used with --autoplay"},
        {{"--autoplay-loop", "--replay", "r.txt"}, "--replay cannot be used with --autoplay"},
        // A frame the run never draws, whichever option comes first: --frames N draws 0..N-1.
        {{"--frames", "4", "--screenshot", "4:a.png"},
         "--screenshot 4:a.png: frame 4 is never drawn (--frames 4 draws frames 0..3)"},
        {{"--screenshot", "1:a.png", "--screenshot", "900:b.png", "--frames", "600"}, "--screenshot 900:b.png"},
        {{"--frames", "0", "--screenshot", "0:a.png"}, "frame 0 is never drawn (--frames 0 draws no frame)"},
    };
    // Options that exclude each other, and a screenshot frame beyond the limit, are listed in
    // either order, so those conflicts can be judged only with both options known.
    for (const BadCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        LaunchOptions options;
        std::string error;
        // Only the outcome and the message are checked after an error; what the options hold then
        // is left open.
        EXPECT_EQ(CommandLine::Parse(c.args, options, error), CommandLine::Outcome::Error);
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        // The message must hold no line break, not even at its end, so whoever prints it adds one.
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

} // namespace
