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
    int queueLimit = 1000; // queued runs past which submissions get 503; 0: no limit
    // HTTP (server/http/HttpServer.h):
    int ioThreads = 4;
    int handlerThreads = 4;
    int maxHeadBytes = 16 * 1024;
    int headTimeout = 10; // seconds
    int bodyTimeout = 30;
    int keepAlive = 15;
    int maxConnections = 10000;
    int maxClientConnections = 64;
    std::vector<std::int64_t> hide;
    std::vector<std::int64_t> unhide;
    // One line each for stderr: options that are still accepted but do nothing any more.
    std::vector<std::string> warnings;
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
