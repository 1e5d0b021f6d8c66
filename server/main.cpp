// wadamoku-server: the leaderboard server. It takes replays, re-plays each with the game in a
// sandbox, and ranks the runs at the score the re-play reaches. See dist/server/ for its manual.
#include "server/http/Api.h"

#include "replay/Replay.h"
#include "server/Options.h"
#include "server/http/ConnectionQueue.h"
#include "server/verify/ReplayFacts.h"
#include "server/verify/Verifier.h"
#include "server/verify/WorkerPool.h"

#include <httplib.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <pthread.h>
#include <sys/socket.h>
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

// Binds the listening socket and bounds what waits for the HTTP threads (ConnectionQueue): the
// port, or -1. cpp-httplib listens with a backlog of 5 (CPPHTTPLIB_LISTEN_BACKLOG, fixed in
// Debian's build of the library), past which a burst of new connections has its SYNs dropped and
// retried a second later; the socket, noted when it is made, listens again with a backlog as long
// as the connection queue.
int Bind(httplib::Server& server, const ServerOptions& options, Metrics& metrics) {
    server.new_task_queue = [&options, &metrics] {
        return new ConnectionQueue(static_cast<std::size_t>(options.httpThreads),
                                   static_cast<std::size_t>(options.connectionQueue), &metrics.listenerHolds);
    };
    auto listening = std::make_shared<socket_t>(INVALID_SOCKET);
    server.set_socket_options([listening](socket_t sock) {
        httplib::default_socket_options(sock);
        *listening = sock;
    });
    const int port = options.port == 0 ? server.bind_to_any_port(options.host) : options.port;
    if (port < 0 || (options.port != 0 && !server.bind_to_port(options.host, options.port))) {
        return -1;
    }
    if (*listening != INVALID_SOCKET && ::listen(*listening, options.connectionQueue) != 0) {
        return -1;
    }
    return port;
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
    WebFiles web(webDir);
    const std::string tempRoot = TempRoot();
    RemoveStaleJobFolders(tempRoot);
    BoardCache boards;
    WorkerPool pool(storage, VerifierConfig{verifier, tempRoot, {}}, metrics, options.workers, &boards);
    Api api(storage, metrics, limiter, web, boards, ApiConfig{options.trustedProxy, options.queueLimit},
            [&pool] { pool.Notify(); });
    httplib::Server server;
    api.Install(server);
    const int port = Bind(server, options, metrics);
    if (port < 0) {
        std::fprintf(stderr, "wadamoku-server: cannot listen on %s:%d\n", options.host.c_str(), options.port);
        pool.Stop();
        return 1;
    }
    if (!web.HasPage()) {
        std::fprintf(stderr, "wadamoku-server: no page in %s (no index.html): / answers 404\n", webDir.c_str());
    }
    std::fprintf(stderr, "wadamoku-server: re-play sandbox: %s\n", SandboxLayersInForce().c_str());
    std::fprintf(stderr, "wadamoku-server: listening on http://%s:%d/ (play version %s, verifier %s, page %s)\n",
                 options.host.c_str(), port, ServerPlayVersion().c_str(), verifier.c_str(), webDir.c_str());
    std::thread waiter([&] {
        int signal = 0;
        sigwait(&stops, &signal);
        std::fprintf(stderr, "wadamoku-server: signal %d: stopping\n", signal);
        server.stop();
    });
    server.listen_after_bind();
    pool.Stop();
    if (server.is_running()) {
        server.stop();
    }
    pthread_kill(waiter.native_handle(), SIGTERM); // when the listener ended on its own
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
