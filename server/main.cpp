// wadamoku-server: the leaderboard server. It takes replays, re-plays each with the game in a
// sandbox, and ranks the runs at the score the re-play reaches. See dist/server/ for its manual.
#include "replay/Replay.h"
#include "server/Options.h"
#include "server/Submissions.h"
#include "server/http/HttpServer.h"
#include "server/http/WebFiles.h"
#include "server/verify/ReplayFacts.h"
#include "server/verify/Verifier.h"
#include "server/verify/WorkerPool.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <pthread.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace Server;

std::unique_ptr<Storage> OpenStorage(const ServerOptions& options) {
    if (!options.database.empty()) {
        return OpenPostgresStorage(options.database);
    }
    return OpenSqliteStorage(options.dataDir.empty() ? DefaultDataDir() : options.dataDir);
}

// Where the re-plays' folders go: $TMPDIR, else /tmp.
std::string TempRoot() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

// --hide and --unhide: 0 when every run named was found.
int SetHiddenFlags(Storage& storage, const ServerOptions& options) {
    int status = 0;
    for (const auto& [ids, hidden] : {std::pair(options.hide, true), std::pair(options.unhide, false)}) {
        for (std::int64_t id : ids) {
            const bool found = storage.SetHidden(id, hidden);
            std::fprintf(found ? stdout : stderr, "%s run %lld%s\n", found ? (hidden ? "hid" : "unhid") : "no",
                         static_cast<long long>(id), found ? "" : " in the database");
            status = found ? status : 1;
        }
    }
    return status;
}

// True when `verifier` runs and plays the server's play version; otherwise says why in one line.
bool VerifierPlaysOurs(const std::string& verifier) {
    if (access(verifier.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "wadamoku-server: %s: the verifier cannot be run (--verifier PATH)\n", verifier.c_str());
        return false;
    }
    std::string error;
    const auto played = VerifierPlayVersion(VerifierConfig{verifier, TempRoot(), {}}, error);
    if (!played) {
        std::fprintf(stderr, "wadamoku-server: %s: the verifier cannot be run: %s\n", verifier.c_str(), error.c_str());
    } else if (*played != ServerPlayVersion()) {
        std::fprintf(stderr,
                     "wadamoku-server: %s plays play version %s, this server %s: its runs would all be "
                     "rejected (--verifier PATH: a game built from the server's sources)\n",
                     verifier.c_str(), played->c_str(), ServerPlayVersion().c_str());
    }
    return played && *played == ServerPlayVersion();
}

// Raises the soft limit of open descriptors to the hard one, and fits the connection limit under
// it, with room for the store, the re-plays' pipes and the page's files. The connections allowed;
// `fitted` says when that is fewer than asked for.
int FitConnections(const ServerOptions& options, bool& fitted) {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
        getrlimit(RLIMIT_NOFILE, &limit);
    }
    const rlim_t reserve = 64 + 8 * static_cast<rlim_t>(options.workers);
    const rlim_t room = limit.rlim_cur > reserve + 16 ? limit.rlim_cur - reserve : 16;
    fitted = room < static_cast<rlim_t>(options.maxConnections);
    return fitted ? static_cast<int>(room) : options.maxConnections;
}

// Serves until SIGTERM or SIGINT, then stops taking work, hands unfinished re-plays back to the
// queue and returns 0.
int Serve(Storage& storage, const ServerOptions& options, const std::string& verifier) {
    // The stop signals go to the waiting thread only: every thread started below inherits the
    // blocked mask.
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    Metrics metrics;
    RateLimiter limiter(options.submitRate);
    const std::string webDir = options.webDir.empty() ? DefaultWebDir() : options.webDir;
    // The store's own files are never part of the page, wherever its folder is.
    std::vector<std::string> excluded;
    if (options.database.empty()) {
        const std::string dataDir = options.dataDir.empty() ? DefaultDataDir() : options.dataDir;
        excluded.push_back(std::filesystem::weakly_canonical(std::filesystem::path(dataDir) / "runs.sqlite").string());
    }
    const WebFiles web(webDir, excluded);
    const std::string tempRoot = TempRoot();
    RemoveStaleJobFolders(tempRoot);
    BoardCache boards;
    WorkerPool pool(storage, VerifierConfig{verifier, tempRoot, {}}, metrics, options.workers, &boards);
    const std::unique_ptr<NameBook> names = StoredNames(storage);
    Submissions service(storage, metrics, limiter, boards, *names, ServiceConfig{options.queueLimit},
                        [&pool] { pool.Notify(); });
    bool fitted = false;
    const int maxConnections = FitConnections(options, fitted);
    HttpServer server(service, web, metrics,
                      HttpConfig{options.trustedProxy, options.ioThreads, options.handlerThreads,
                                 static_cast<std::size_t>(options.maxHeadBytes), options.headTimeout,
                                 options.bodyTimeout, options.keepAlive, maxConnections, options.maxClientConnections});
    std::string error;
    const int port = server.Listen(options.host, options.port, error);
    if (port < 0) {
        std::fprintf(stderr, "wadamoku-server: cannot listen on %s:%d: %s\n", options.host.c_str(), options.port,
                     error.c_str());
        pool.Stop();
        return 1;
    }
    if (!web.HasPage()) {
        std::fprintf(stderr, "wadamoku-server: no page in %s (no index.html): / answers 404\n", webDir.c_str());
    }
    std::fprintf(stderr, "wadamoku-server: re-play sandbox: %s\n", SandboxLayersInForce().c_str());
    const std::string shown = options.host.find(':') != std::string::npos ? "[" + options.host + "]" : options.host;
    std::fprintf(stderr,
                 "wadamoku-server: listening on http://%s:%d/ (play version %s, verifier %s, %d connections at "
                 "most%s, %zu files of page %s)\n",
                 shown.c_str(), port, ServerPlayVersion().c_str(), verifier.c_str(), maxConnections,
                 fitted ? (": fewer than --max-connections " + std::to_string(options.maxConnections) +
                           " for the descriptors allowed")
                              .c_str()
                        : "",
                 web.Count(), webDir.c_str());
    std::thread waiter([&] {
        int signal = 0;
        sigwait(&stops, &signal);
        std::fprintf(stderr, "wadamoku-server: signal %d: stopping\n", signal);
        server.Stop();
    });
    server.Run();
    pool.Stop();
    pthread_kill(waiter.native_handle(), SIGTERM); // when the server ended on its own
    waiter.join();
    std::fprintf(stderr, "wadamoku-server: stopped\n");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    ServerOptions options;
    std::string error;
    switch (ParseOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
    case ParseOutcome::Help:
        std::fputs(ServerUsage(), stdout);
        return 0;
    case ParseOutcome::Version:
        std::printf("wadamoku-server %s (play version %s)\n", Framework::GameVersion(), ServerPlayVersion().c_str());
        return 0;
    case ParseOutcome::Error:
        std::fprintf(stderr, "wadamoku-server: %s\n", error.c_str());
        return 2;
    case ParseOutcome::Run:
        break;
    }
    for (const std::string& warning : options.warnings) {
        std::fprintf(stderr, "wadamoku-server: %s\n", warning.c_str());
    }
    try {
        const std::unique_ptr<Storage> storage = OpenStorage(options);
        if (!options.hide.empty() || !options.unhide.empty()) {
            return SetHiddenFlags(*storage, options);
        }
        const std::string verifier = options.verifier.empty() ? DefaultVerifier() : options.verifier;
        if (!VerifierPlaysOurs(verifier)) {
            return 2;
        }
        return Serve(*storage, options, verifier);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "wadamoku-server: %s\n", e.what());
        return 1;
    }
}
