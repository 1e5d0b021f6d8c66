// The server's command line: its one-line errors, and its manual page (dist/server), which must
// describe exactly the options --help lists.
#include "server/Options.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace {

using namespace Server;

TEST(ServerOptions, ValuesAreCheckedWithOneLineErrors) {
    struct Case {
        std::vector<std::string> args;
        const char* message; // empty: parses
    };
    const Case cases[] = {
        {{"--listen", "0.0.0.0:80", "--workers=4", "--hide", "7", "--hide", "9"}, ""},
        {{"--listen", "[::1]:0"}, ""},
        {{"--database", "postgresql:///db?host=/tmp"}, ""},
        {{"--listen", "8080"}, "--listen: expected ADDR:PORT"},
        {{"--listen", "host:99999"}, "--listen: expected ADDR:PORT"},
        {{"--workers", "0"}, "--workers: expected a whole number 1..64, got 0"},
        {{"--submit-rate", "ten"}, "--submit-rate: expected a whole number"},
        {{"--hide", "x"}, "--hide: expected a run id, got x"},
        {{"--database", "sqlite:foo"}, "--database: expected a postgresql:// URI"},
        {{"--web"}, "--web needs a value"},
        {{"--help=1"}, "--help takes no value"},
        {{"--port", "1"}, "unknown option: --port"},
        {{"--http-threads", "8", "--connection-queue=256"}, ""}, // still taken, with a warning
        {{"--http-threads", "many"}, "--http-threads: expected a whole number"},
        {{"--max-head", "100"}, "--max-head: expected a whole number 1024..1048576, got 100"},
        {{"--keep-alive", "0"}, "--keep-alive: expected a whole number 1..3600"},
        {{"--max-client-connections", "0"}, "--max-client-connections: expected a whole number 1..1000000"},
    };
    for (const Case& c : cases) {
        ServerOptions options;
        std::string error;
        const ParseOutcome outcome = ParseOptions(c.args, options, error);
        if (*c.message == '\0') {
            EXPECT_EQ(outcome, ParseOutcome::Run) << error;
        } else {
            EXPECT_EQ(outcome, ParseOutcome::Error) << c.message;
            EXPECT_TRUE(error.starts_with(c.message)) << error;
            EXPECT_EQ(error.find('\n'), std::string::npos);
        }
    }
    ServerOptions options;
    std::string error;
    ParseOptions({"--listen", "[::1]:0", "--hide", "7", "--unhide", "9"}, options, error);
    EXPECT_EQ(options.host, "::1");
    EXPECT_EQ(options.port, 0);
    EXPECT_EQ(options.hide, std::vector<std::int64_t>{7});
    EXPECT_EQ(options.unhide, std::vector<std::int64_t>{9});
    EXPECT_TRUE(options.warnings.empty());
    ParseOptions({"--http-threads", "8", "--connection-queue", "9"}, options, error);
    ASSERT_EQ(options.warnings.size(), 1u);
    EXPECT_NE(options.warnings[0].find("do nothing"), std::string::npos);
    EXPECT_EQ(std::string(ServerUsage()).find("--http-threads"), std::string::npos);
}

TEST(ServerOptions, TheManualPageListsTheOptionsOfHelp) {
    std::ifstream file(WADAMOKU_SERVER_MAN_PAGE_SOURCE);
    ASSERT_TRUE(file) << WADAMOKU_SERVER_MAN_PAGE_SOURCE;
    std::set<std::string> manual;
    bool inOptions = false;
    // Matches an entry such as ".BI \-\-listen", where the page's source writes each hyphen as
    // "\-". The captured name may therefore still hold backslashes, as in "submit\-rate".
    static const std::regex entry(R"(^\.BI? \\-\\-([a-z\\-]+))");
    for (std::string line; std::getline(file, line);) {
        if (line.starts_with(".SH")) {
            // Every section heading sets this again, so options mentioned in other sections are
            // not counted.
            inOptions = line == ".SH OPTIONS";
        }
        std::smatch match;
        if (inOptions && std::regex_search(line, match, entry)) {
            std::string name = match[1];
            // Turns "submit\-rate" into "submit-rate", the spelling used by the help text.
            name.erase(std::remove(name.begin(), name.end(), '\\'), name.end());
            manual.insert("--" + name);
        }
    }
    std::set<std::string> help;
    std::istringstream usage(ServerUsage());
    for (std::string line; std::getline(usage, line);) {
        if (line.starts_with("  --")) {
            // For a line starting "  --listen ", the next space is at index 10, so 8 characters
            // from index 2 give "--listen". With no further space the count is huge and substr
            // takes the rest of the line.
            help.insert(line.substr(2, line.find(' ', 2) - 2));
        }
    }
    // Comparing sets ignores order and repeats, but an option found on only one side fails the
    // test, whichever side that is.
    EXPECT_EQ(manual, help);
}

} // namespace
