// The server's HTTP/1.1 on Boost.Beast: asynchronous, on a few I/O threads, so that an idle or
// slow connection costs a socket and a few kilobytes and never a thread. What may block (every
// call into the store) runs on a small pool of handler threads; files of the page and boards in
// the cache are answered on the I/O thread.
//
// Limits: the size of a request's head, a deadline for the head and one for the body, the
// keep-alive idle time, and the connections open in all and per client address. A connection past
// a limit gets 503 with Retry-After, or the status of what it broke, and is closed.
#pragma once

#include "server/Metrics.h"
#include "server/Submissions.h"
#include "server/http/WebFiles.h"

#include <cstddef>
#include <memory>
#include <string>

namespace Server {

struct HttpConfig {
    std::string trustedProxy; // its requests name the client in X-Forwarded-For
    int ioThreads = 4;
    int handlerThreads = 4;
    std::size_t maxHeadBytes = 16 * 1024; // the request line and header fields
    int headSeconds = 10;                 // for the whole head, from the connection's first byte
    int bodySeconds = 30;                 // for the whole body, and for writing an answer
    int keepAliveSeconds = 15;            // idle between requests
    int maxConnections = 10000;
    int maxClientConnections = 64; // per client address
};

class HttpServer {
public:
    HttpServer(Submissions& service, const WebFiles& web, Metrics& metrics, HttpConfig config);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds and listens on `host`:`port` (0: a free one). The port, or -1 with `error` set.
    int Listen(const std::string& host, int port, std::string& error);
    // Serves on the I/O threads until Stop(), then waits for the handlers under way.
    void Run();
    // From any thread: stops accepting and serving; Run() returns.
    void Stop();

    class Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace Server
