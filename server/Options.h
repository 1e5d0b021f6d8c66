// The server's command line, one table that also makes --help.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Server {

struct ServerOptions {
    std::string host = "127.0.0.1";
    int port = 8080;
    std::string webDir;   // empty: the default (see DefaultWebDir)
    std::string dataDir;  // SQLite's folder; empty: the default
    std::string database; // postgresql://...: PostgreSQL instead of SQLite
    std::string verifier; // empty: the default (see DefaultVerifier)
    int submitRate = 10;  // per client address per minute; 0: no limit
    std::string trustedProxy;
    int workers = 1;
    int httpThreads = 64;      // each kept-alive connection holds one while it is open
    int connectionQueue = 256; // accepted connections waiting for an HTTP thread, at most
    int queueLimit = 1000;     // queued runs past which submissions get 503; 0: no limit
    std::vector<std::int64_t> hide;
    std::vector<std::int64_t> unhide;
};

enum class ParseOutcome { Run, Help, Version, Error };

// Parses the arguments after the program name. Values follow their option as the next argument
// or after '='. On Error, `error` holds one line.
ParseOutcome ParseOptions(const std::vector<std::string>& args, ServerOptions& options, std::string& error);
// The --help text.
const char* ServerUsage();

// Defaults that depend on where the program runs: from a build tree (a CMakeCache.txt beside
// the program), the checkout's build/web, build/server-data and the game built beside it; else the
// installed page, /var/lib/wadamoku-server and /usr/games/wadamoku.
std::string DefaultWebDir();
std::string DefaultDataDir();
std::string DefaultVerifier();

} // namespace Server
