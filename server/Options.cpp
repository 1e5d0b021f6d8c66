#include "server/Options.h"

#include "replay/Text.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string_view>
#include <unistd.h>

namespace Server {

namespace {

namespace fs = std::filesystem;

using Apply = bool (*)(const std::string& value, ServerOptions& options, std::string& error);

struct OptionRow {
    const char* name;      // "--listen"
    const char* valueName; // what --help calls the value; nullptr: none
    const char* help;      // one line of --help
    Apply apply;           // nullptr for --help and --version
    ParseOutcome endsWith = ParseOutcome::Run;
    bool listed = true; // in --help (and so in the manual's list)
};

// An integer option in [least, most] into `field`.
template <int ServerOptions::*Field, std::int64_t Least, std::int64_t Most>
bool ApplyInt(const std::string& value, ServerOptions& options, std::string& error) {
    const auto number = Framework::ParseNumberIn<std::int64_t>(value, Least, Most, Framework::NumberForm::Decimal);
    if (!number) {
        error = "expected a whole number " + std::to_string(Least) + ".." + std::to_string(Most) + ", got " + value;
        return false;
    }
    options.*Field = static_cast<int>(*number);
    return true;
}

// Takes the text as it is. Empty text does not get here, as ParseOptions refuses it first, and a
// repeated option overwrites the earlier value.
template <std::string ServerOptions::*Field>
bool ApplyText(const std::string& value, ServerOptions& options, std::string&) {
    options.*Field = value;
    return true;
}

template <std::vector<std::int64_t> ServerOptions::*Field>
bool ApplyId(const std::string& value, ServerOptions& options, std::string& error) {
    const auto id = Framework::ParseNumberIn<std::int64_t>(value, 1, INT64_MAX, Framework::NumberForm::Decimal);
    if (!id) {
        error = "expected a run id, got " + value;
        return false;
    }
    (options.*Field).push_back(*id);
    return true;
}

bool ApplyListen(const std::string& value, ServerOptions& options, std::string& error) {
    const auto colon = value.rfind(':');
    const auto port =
        colon == std::string::npos
            ? std::nullopt
            : Framework::ParseNumberIn<std::int64_t>(value.substr(colon + 1), 0, 65535, Framework::NumberForm::Decimal);
    if (!port || colon == 0) {
        error = "expected ADDR:PORT (port 0..65535; 0 picks a free one), got " + value;
        return false;
    }
    options.host = value.substr(0, colon);
    if (options.host.size() > 2 && options.host.front() == '[' && options.host.back() == ']') {
        options.host = options.host.substr(1, options.host.size() - 2);
    }
    options.port = static_cast<int>(*port);
    return true;
}

// The options of the server's HTTP threads before it served asynchronously: taken, so that
// existing setups keep starting, and said to do nothing.
bool ApplyRetired(const std::string& value, ServerOptions& options, std::string& error) {
    if (!Framework::ParseNumberIn<std::int64_t>(value, 1, 100000, Framework::NumberForm::Decimal)) {
        error = "expected a whole number 1..100000, got " + value;
        return false;
    }
    const std::string warning = "--http-threads and --connection-queue do nothing any more: connections are "
                                "served asynchronously (see --io-threads, --max-connections)";
    if (std::find(options.warnings.begin(), options.warnings.end(), warning) == options.warnings.end()) {
        options.warnings.push_back(warning);
    }
    return true;
}

bool ApplyDatabase(const std::string& value, ServerOptions& options, std::string& error) {
    if (!value.starts_with("postgresql://") && !value.starts_with("postgres://")) {
        error = "expected a postgresql:// URI, got " + value;
        return false;
    }
    options.database = value;
    return true;
}

constexpr OptionRow Options[] = {
    {"--listen", "ADDR:PORT", "listen there (default 127.0.0.1:8080; port 0: a free one, printed)", ApplyListen},
    {"--web", "DIR", "serve the browser build at / (default: see the manual)", ApplyText<&ServerOptions::webDir>},
    {"--data", "DIR", "keep the runs in DIR/runs.sqlite (default: see the manual)", ApplyText<&ServerOptions::dataDir>},
    {"--database", "URI", "keep the runs in PostgreSQL (postgresql://...) instead of SQLite", ApplyDatabase},
    {"--verifier", "PATH", "the game that re-plays runs (default: the one beside, else /usr/games/wadamoku)",
     ApplyText<&ServerOptions::verifier>},
    {"--submit-rate", "N", "submissions per client address per minute (default 10; 0: no limit)",
     ApplyInt<&ServerOptions::submitRate, 0, 100000>},
    {"--trusted-proxy", "ADDR", "take the client address from X-Forwarded-For on requests from ADDR",
     ApplyText<&ServerOptions::trustedProxy>},
    {"--workers", "N", "re-plays at once (default 1)", ApplyInt<&ServerOptions::workers, 1, 64>},
    {"--io-threads", "N", "threads serving connections (default 4)", ApplyInt<&ServerOptions::ioThreads, 1, 64>},
    {"--handler-threads", "N", "threads answering requests that read or write the runs (default 4)",
     ApplyInt<&ServerOptions::handlerThreads, 1, 64>},
    {"--max-head", "BYTES", "the largest request line and header fields (default 16384)",
     ApplyInt<&ServerOptions::maxHeadBytes, 1024, 1 << 20>},
    {"--head-timeout", "S", "seconds for a request's whole head (default 10)",
     ApplyInt<&ServerOptions::headTimeout, 1, 3600>},
    {"--body-timeout", "S", "seconds for a request's whole body, and for sending an answer (default 30)",
     ApplyInt<&ServerOptions::bodyTimeout, 1, 3600>},
    {"--keep-alive", "S", "seconds an idle connection is kept open between requests (default 15)",
     ApplyInt<&ServerOptions::keepAlive, 1, 3600>},
    {"--max-connections", "N", "connections open at once (default 10000; fewer if descriptors are short)",
     ApplyInt<&ServerOptions::maxConnections, 1, 1000000>},
    {"--max-client-connections", "N", "connections open at once from one client address (default 64)",
     ApplyInt<&ServerOptions::maxClientConnections, 1, 1000000>},
    {"--http-threads", "N", "", ApplyRetired, ParseOutcome::Run, false},
    {"--connection-queue", "N", "", ApplyRetired, ParseOutcome::Run, false},
    {"--queue-limit", "N", "queued runs past which submissions get 503 (default 1000; 0: no limit)",
     ApplyInt<&ServerOptions::queueLimit, 0, 100000000>},
    {"--hide", "ID", "hide run ID from the boards, then exit (may be repeated)", ApplyId<&ServerOptions::hide>},
    {"--unhide", "ID", "show run ID on the boards again, then exit (may be repeated)", ApplyId<&ServerOptions::unhide>},
    {"--help", nullptr, "print this summary", nullptr, ParseOutcome::Help},
    {"--version", nullptr, "print the version", nullptr, ParseOutcome::Version},
};

constexpr std::size_t HelpColumn = 24;

std::string BuildUsage() {
    std::string text = "usage: wadamoku-server [options]\n";
    for (const OptionRow& row : Options) {
        if (!row.listed) {
            continue;
        }
        std::string left = std::string("  ") + row.name + (row.valueName ? std::string(" ") + row.valueName : "");
        left.resize(std::max(left.size() + 1, HelpColumn), ' ');
        text += left + row.help + "\n";
    }
    return text;
}

// The folder of the running program.
fs::path ProgramDir() {
    std::error_code error;
    return fs::read_symlink("/proc/self/exe", error).parent_path();
}

// The error_code overload makes a failed lookup count as not being in a build tree instead of
// throwing.
bool InBuildTree() {
    std::error_code error;
    return fs::exists(ProgramDir() / "CMakeCache.txt", error);
}

} // namespace

ParseOutcome ParseOptions(const std::vector<std::string>& args, ServerOptions& options, std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> value;
        if (const auto eq = name.find('='); name.starts_with("--") && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
        }
        const OptionRow* row =
            std::find_if(std::begin(Options), std::end(Options), [&](const OptionRow& r) { return name == r.name; });
        if (row == std::end(Options)) {
            error = "unknown option: " + args[i];
            return ParseOutcome::Error;
        }
        // --help and --version end the parse here: later arguments are not looked at, while an
        // error in an earlier one has already been returned.
        if (row->valueName == nullptr) {
            if (value) {
                error = name + " takes no value";
                return ParseOutcome::Error;
            }
            return row->endsWith;
        }
        // The extra ++i consumes the value, so the loop does not read it as an option next.
        // "--web=" already has a value, an empty one, and so is refused below without taking the
        // next argument.
        if (!value && i + 1 < args.size()) {
            value = args[++i];
        }
        if (!value || value->empty()) {
            error = name + " needs a value";
            return ParseOutcome::Error;
        }
        if (!row->apply(*value, options, error)) {
            error = name + ": " + error;
            return ParseOutcome::Error;
        }
    }
    return ParseOutcome::Run;
}

const char* ServerUsage() {
    // Static, so the returned pointer stays valid after the call; the text is built on the first
    // one.
    static const std::string text = BuildUsage();
    return text.c_str();
}

std::string DefaultWebDir() {
    return (InBuildTree() ? fs::path(WADAMOKU_SOURCE_DIR) / "build" / "web"
                          : fs::path("/usr/share/wadamoku-server/web"))
        .string();
}

std::string DefaultDataDir() {
    return (InBuildTree() ? fs::path(WADAMOKU_SOURCE_DIR) / "build" / "server-data"
                          : fs::path("/var/lib/wadamoku-server"))
        .string();
}

// In a build tree the game is looked for beside the running program, not under the source folder
// as the two folders above are.
std::string DefaultVerifier() {
    return InBuildTree() ? (ProgramDir() / "wadamoku").string() : "/usr/games/wadamoku";
}

} // namespace Server
