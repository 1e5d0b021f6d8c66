#include "server/http/HttpServer.h"

#include "server/http/Requests.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace Server {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Response = http::response<http::span_body<const char>>;
// A connection's socket and its deadline, on the I/O context of one thread (so its handlers never
// run at once), with the executor's type spelled out rather than erased: cheaper on every operation.
using Stream = beast::basic_stream<tcp, asio::io_context::executor_type, beast::unlimited_rate_policy>;

// What a connection may buffer of what it has not parsed yet; bodies go into their request as
// they are read, so this bounds the head (its own limit is smaller) and one read of a body.
constexpr std::size_t ReadBufferBytes = 64 * 1024;
// A refused connection's unread bytes are read and dropped for at most this long, and this many,
// before it is closed: closing with bytes unread would reset the connection, and the client
// would lose the answer that says why.
constexpr auto LingerTime = std::chrono::seconds(2);
constexpr std::size_t LingerBytes = 4 << 20;

std::string_view View(beast::string_view text) {
    return {text.data(), text.size()};
}

std::string ErrorBody(const std::string& message) {
    std::string body = "{\"error\":\"";
    for (const char c : message) {
        body += c == '"' ? "\\\"" : std::string(1, c);
    }
    return body + "\"}\n";
}

Reply ErrorReply(int status, const std::string& message, int retryAfter = 0) {
    Reply reply{status, ErrorBody(message)};
    reply.retryAfter = retryAfter;
    return reply;
}

// The connections open, in all and per client address.
class ConnectionCount {
public:
    ConnectionCount(int max, int perClient) : max_(max), perClient_(perClient) {}

    // Counts a new connection in all: false when it is one too many (it is counted all the same,
    // until it is closed, since it holds a descriptor until then).
    bool AddOne() { return open_.fetch_add(1) < max_; }
    void RemoveOne() { open_.fetch_sub(1); }

    bool Take(const std::string& client) {
        std::lock_guard lock(mutex_);
        int& count = clients_[client];
        if (count >= perClient_) {
            if (count == 0) {
                clients_.erase(client);
            }
            return false;
        }
        ++count;
        return true;
    }
    void Give(const std::string& client) {
        std::lock_guard lock(mutex_);
        const auto it = clients_.find(client);
        if (it != clients_.end() && --it->second <= 0) {
            clients_.erase(it);
        }
    }

private:
    const int max_;
    const int perClient_;
    std::atomic<int> open_{0};
    std::mutex mutex_;
    std::unordered_map<std::string, int> clients_;
};

} // namespace

class HttpServer::Impl {
public:
    Impl(Submissions& service, const WebFiles& web, Metrics& metrics, HttpConfig config)
        : service(service), web(web), metrics(metrics), config(std::move(config)),
          connections(this->config.maxConnections, this->config.maxClientConnections),
          handlers(static_cast<std::size_t>(std::max(1, this->config.handlerThreads))) {}

    void Accept();
    void OnAccept(beast::error_code ec, tcp::socket socket);

    // One line per request on stderr, and the request counters.
    void Log(const std::string& client, std::string_view method, std::string_view path, int status, std::size_t bytes) {
        metrics.requests += 1;
        if (method == "POST" && path == "/api/runs" && status >= 400) {
            metrics.refused += 1;
        }
        // One write(2) of the whole line: lines of different threads never mix.
        std::string line = "wadamoku-server: " + LogEscape(client) + " \"" + LogEscape(method) + " " + LogEscape(path) +
                           "\" " + std::to_string(status) + " " + std::to_string(bytes) + "\n";
        [[maybe_unused]] const auto written = ::write(STDERR_FILENO, line.data(), line.size());
    }

    Submissions& service;
    const WebFiles& web;
    Metrics& metrics;
    const HttpConfig config;
    ConnectionCount connections;
    // One I/O context per I/O thread, each connection on one of them in turn: a thread never
    // wakes another to go on with a connection. The first also accepts.
    std::vector<std::unique_ptr<asio::io_context>> contexts = MakeContexts(config.ioThreads);
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> busy = KeepBusy(contexts);
    std::size_t nextContext = 0;
    tcp::acceptor acceptor{*contexts[0]};
    asio::steady_timer acceptPause{*contexts[0]};
    asio::thread_pool handlers; // last: its jobs use the members above

    static std::vector<std::unique_ptr<asio::io_context>> MakeContexts(int count) {
        std::vector<std::unique_ptr<asio::io_context>> made;
        for (int i = 0; i < std::max(1, count); ++i) {
            made.push_back(std::make_unique<asio::io_context>(1)); // run by one thread
        }
        return made;
    }
    static std::vector<asio::executor_work_guard<asio::io_context::executor_type>>
    KeepBusy(const std::vector<std::unique_ptr<asio::io_context>>& contexts) {
        std::vector<asio::executor_work_guard<asio::io_context::executor_type>> guards;
        for (const auto& context : contexts) {
            guards.push_back(asio::make_work_guard(*context));
        }
        return guards;
    }
};

namespace {

class Session : public std::enable_shared_from_this<Session> {
public:
    Session(HttpServer::Impl& server, tcp::socket socket, std::string peer, bool counted)
        : server_(server), stream_(server.contexts[server.nextContext++ % server.contexts.size()]->get_executor()),
          peer_(std::move(peer)), client_(peer_), counted_(counted ? peer_ : std::string()) {
        server_.metrics.openConnections += 1;
        beast::error_code ec;
        const auto protocol = socket.local_endpoint(ec).protocol();
        stream_.socket().assign(protocol, socket.release(ec), ec);
    }

    ~Session() {
        if (!counted_.empty()) {
            server_.connections.Give(counted_);
        }
        server_.connections.RemoveOne();
        server_.metrics.openConnections -= 1;
    }

    void Start() {
        asio::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->ReadHead(); });
    }

    // A connection refused before any request: 503, then closed.
    void Refuse() {
        server_.metrics.connectionsRefused += 1;
        asio::dispatch(stream_.get_executor(), [self = shared_from_this()] {
            self->SendReply(ErrorReply(503, "the server has too many connections; try again later", 5), true, false);
        });
    }

private:
    // Waits for the next request: the head deadline runs from now on a new connection; on a kept
    // one the keep-alive idle time runs until its first byte.
    void WaitForRequest() {
        if (buffer_.size() > 0) {
            return ReadHead();
        }
        stream_.expires_after(std::chrono::seconds(server_.config.keepAliveSeconds));
        stream_.async_read_some(buffer_.prepare(512), [self = shared_from_this()](beast::error_code ec, std::size_t n) {
            if (ec) {
                return self->Close();
            }
            self->buffer_.commit(n);
            self->ReadHead();
        });
    }

    void ReadHead() {
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(server_.config.maxHeadBytes));
        parser_->body_limit(MaxBodyBytes);
        method_ = "-";
        path_ = "-";
        stream_.expires_after(std::chrono::seconds(server_.config.headSeconds));
        http::async_read_header(stream_, buffer_, *parser_,
                                [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnHead(ec); });
    }

    // The status for a request that could not be read, or 0 when the client went away.
    static int StatusFor(beast::error_code ec) {
        if (ec == http::error::header_limit || ec == beast::http::error::buffer_overflow) {
            return 431;
        }
        if (ec == http::error::body_limit) {
            return 413;
        }
        if (ec == beast::error::timeout) {
            return 408;
        }
        if (ec.category() == http::make_error_code(http::error::end_of_stream).category() &&
            ec != http::error::end_of_stream && ec != http::error::partial_message) {
            return 400;
        }
        return 0;
    }

    static const char* MessageFor(int status) {
        switch (status) {
        case 408:
            return "the request took too long";
        case 413:
            return "the body is over 1 MB";
        case 431:
            return "the request's head is too large";
        default:
            return "the request is malformed";
        }
    }

    void Fail(beast::error_code ec) {
        const int status = StatusFor(ec);
        if (status == 0) {
            return Close();
        }
        NoteRequestLine();
        SendReply(ErrorReply(status, MessageFor(status)), true, false);
    }

    // What is known of the request line, for the log.
    void NoteRequestLine() {
        if (parser_ && parser_->is_header_done()) {
            method_ = std::string(parser_->get().method_string());
            path_ = std::string(parser_->get().target().substr(0, parser_->get().target().find('?')));
        }
    }

    void OnHead(beast::error_code ec) {
        if (ec) {
            return Fail(ec);
        }
        NoteRequestLine();
        const auto& req = parser_->get();
        const std::string_view forwarded = View(req["X-Forwarded-For"]);
        client_ = ClientAddress(peer_, server_.config.trustedProxy, forwarded);
        // Behind the proxy, its connections count for the client each request names.
        if (!server_.config.trustedProxy.empty() && peer_ == server_.config.trustedProxy && client_ != counted_) {
            if (!counted_.empty()) {
                server_.connections.Give(counted_);
                counted_.clear();
            }
            if (!server_.connections.Take(client_)) {
                server_.metrics.connectionsRefused += 1;
                return SendReply(ErrorReply(503, "too many connections from " + client_ + "; try again later", 5), true,
                                 false);
            }
            counted_ = client_;
        }
        if (req.find(http::field::content_encoding) != req.end()) {
            return SendReply(ErrorReply(415, "the server takes no Content-Encoding"), true, false);
        }
        const bool submit = req.method() == http::verb::post && path_ == "/api/runs";
        const bool body = parser_->chunked() || parser_->content_length().value_or(0) > 0;
        if (body && !submit) {
            return SendReply(ErrorReply(413, "this request takes no body"), true, false);
        }
        if (!submit) {
            return Dispatch();
        }
        const std::string_view proto = View(req["X-Forwarded-Proto"]);
        const bool proxied = !server_.config.trustedProxy.empty() && peer_ == server_.config.trustedProxy;
        const std::string_view scheme = proxied && proto == "https" ? "https" : "http";
        if (!SameOrigin(View(req[http::field::origin]), scheme, View(req[http::field::host]))) {
            return SendReply(ErrorReply(403, "runs are not taken from another site's page"), true, false);
        }
        if (beast::iequals(req[http::field::expect], "100-continue")) {
            auto next = std::make_shared<http::response<http::empty_body>>(http::status::continue_, req.version());
            return http::async_write(stream_, *next,
                                     [self = shared_from_this(), next](beast::error_code ec, std::size_t) {
                                         if (ec) {
                                             return self->Close();
                                         }
                                         self->ReadBody();
                                     });
        }
        ReadBody();
    }

    void ReadBody() {
        stream_.expires_after(std::chrono::seconds(server_.config.bodySeconds));
        http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) {
                return self->Fail(ec);
            }
            self->Dispatch();
        });
    }

    // Runs `work` on a handler thread and sends its reply from this connection's strand.
    template <typename Work> void OnHandler(Work work) {
        asio::post(server_.handlers, [self = shared_from_this(), work = std::move(work)]() mutable {
            Reply reply;
            try {
                reply = work();
            } catch (const std::exception& e) {
                std::fprintf(stderr, "wadamoku-server: %s %s failed: %s\n", self->method_.c_str(),
                             LogEscape(self->path_).c_str(), e.what());
                reply = ErrorReply(500, "internal error");
            }
            asio::post(self->stream_.get_executor(), [self, reply = std::move(reply)]() mutable {
                self->SendReply(std::move(reply), false, self->head_);
            });
        });
    }

    void Dispatch() {
        const auto& req = parser_->get();
        const http::verb verb = req.method();
        head_ = verb == http::verb::head;
        const bool get = verb == http::verb::get || head_;
        auto target = ParseTarget(View(req.target()));
        if (!target) {
            return SendReply(ErrorReply(400, "the request's query is malformed"), false, head_);
        }
        const std::string& path = target->path;
        Submissions& service = server_.service;
        if (path == "/api/runs") {
            if (verb != http::verb::post) {
                return SendReply(ErrorReply(405, "runs are posted"), false, head_);
            }
            return OnHandler([&service, query = std::make_shared<Params>(std::move(target->params)), client = client_,
                              body = std::make_shared<std::string>(std::move(parser_->get().body()))] {
                return service.Submit(*query, client, *body);
            });
        }
        if (path.starts_with("/api/runs/")) {
            std::string id = path.substr(10);
            const bool replay = id.ends_with("/replay");
            if (replay) {
                id.resize(id.size() - 7);
            }
            if (id.find('/') != std::string::npos) {
                return SendReply(ErrorReply(404, "no such API"), false, head_);
            }
            if (!get) {
                return SendReply(ErrorReply(405, "runs are read with GET"), false, head_);
            }
            return OnHandler([&service, id, replay] { return replay ? service.Replay(id) : service.Run(id); });
        }
        if (path == "/api/scores" || path == "/healthz" || path == "/metrics") {
            if (!get) {
                return SendReply(ErrorReply(405, "read with GET"), false, head_);
            }
            if (path == "/healthz") {
                return OnHandler([&service] { return service.Health(); });
            }
            if (path == "/metrics") {
                return OnHandler([&service] { return service.MetricsText(); });
            }
            if (auto kept = service.KeptScores(target->params)) {
                return SendReply(std::move(*kept), false, head_);
            }
            return OnHandler([&service, query = std::make_shared<Params>(std::move(target->params))] {
                return service.Scores(*query);
            });
        }
        if (path.starts_with("/api/")) {
            return SendReply(ErrorReply(404, "no such API"), false, head_);
        }
        if (!get) {
            return SendReply(ErrorReply(405, "the page is read with GET"), false, head_);
        }
        SendFile(path);
    }

    // The headers of every answer.
    void CommonHeaders(int status, bool close) {
        response_.result(static_cast<unsigned>(status));
        response_.version(11);
        response_.set("X-Content-Type-Options", "nosniff");
        response_.set("Referrer-Policy", "no-referrer");
        response_.set("X-Frame-Options", "DENY");
        response_.keep_alive(!close);
    }

    void SendFile(const std::string& path) {
        const WebFiles::File* file = server_.web.Find(path);
        if (file == nullptr) {
            return SendReply(Reply{404, "not found\n", "text/plain; charset=utf-8"}, false, head_);
        }
        const auto& req = parser_->get();
        response_ = Response();
        const bool close = !req.keep_alive();
        const bool fresh = req[http::field::if_none_match] == file->etag;
        CommonHeaders(fresh ? 304 : 200, close);
        response_.set("Content-Security-Policy", PageCsp);
        response_.set("X-Wadamoku-Server", "1");
        response_.set(http::field::vary, "Accept-Encoding");
        response_.set(http::field::etag, file->etag);
        response_.set(http::field::cache_control, "no-cache");
        lingerAfter_ = false;
        const std::string* body = &file->body;
        if (!fresh && !file->gzipped.empty() &&
            req[http::field::accept_encoding].find("gzip") != std::string_view::npos) {
            response_.set(http::field::content_encoding, "gzip");
            body = &file->gzipped;
        }
        response_.set(http::field::content_type, file->type);
        if (fresh) {
            return Write(close, 0);
        }
        response_.content_length(body->size());
        if (!head_) {
            response_.body() = http::span_body<const char>::value_type(body->data(), body->size());
        }
        Write(close, body->size());
    }

    // Sends `reply`; `close` ends the connection after it (with the unread rest of the request
    // read and dropped for a while), as does a client that asked for it.
    void SendReply(Reply reply, bool close, bool headOnly) {
        close = close || !parser_ || !parser_->is_header_done() || !parser_->get().keep_alive();
        owned_ = std::move(reply.body);
        response_ = Response();
        CommonHeaders(reply.status, close);
        response_.set("Content-Security-Policy", ApiCsp);
        response_.set(http::field::content_type, reply.contentType);
        if (reply.retryAfter > 0) {
            response_.set(http::field::retry_after, std::to_string(reply.retryAfter));
        }
        for (const auto& [name, value] : reply.headers) {
            response_.set(name, value);
        }
        response_.content_length(owned_.size());
        if (!headOnly) {
            response_.body() = http::span_body<const char>::value_type(owned_.data(), owned_.size());
        }
        lingerAfter_ = close;
        Write(close, owned_.size());
    }

    void Write(bool close, std::size_t bytes) {
        server_.Log(client_, method_, path_, static_cast<int>(response_.result_int()), bytes);
        close_ = close;
        stream_.expires_after(std::chrono::seconds(server_.config.bodySeconds));
        http::async_write(stream_, response_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            self->owned_.clear();
            self->response_ = Response();
            if (ec) {
                return self->Close();
            }
            if (self->close_) {
                return self->lingerAfter_ ? self->Linger() : self->Close();
            }
            self->parser_.reset();
            if (self->buffer_.size() == 0 && self->buffer_.capacity() > 4096) {
                self->buffer_.shrink_to_fit();
            }
            self->WaitForRequest();
        });
    }

    // Reads and drops what the client still sends, then closes.
    void Linger() {
        beast::error_code ec;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
        parser_.reset();
        buffer_.consume(buffer_.size());
        buffer_.shrink_to_fit();
        stream_.expires_after(LingerTime);
        Drain();
    }

    void Drain() {
        stream_.async_read_some(buffer_.prepare(1024),
                                [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                                    self->drained_ += n;
                                    self->buffer_.consume(self->buffer_.size());
                                    if (ec || self->drained_ > LingerBytes) {
                                        return self->Close();
                                    }
                                    self->Drain();
                                });
    }

    void Close() {
        beast::error_code ec;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
        stream_.close();
    }

    HttpServer::Impl& server_;
    Stream stream_;
    beast::flat_buffer buffer_{ReadBufferBytes};
    std::optional<http::request_parser<http::string_body>> parser_;
    Response response_;
    std::string owned_; // the body of the answer being written, when it is not a file's
    std::string peer_;
    std::string client_;
    std::string counted_; // the address this connection is counted for ("" none)
    std::string method_ = "-";
    std::string path_ = "-";
    bool head_ = false;
    bool close_ = false;
    bool lingerAfter_ = false;
    std::size_t drained_ = 0;
};

} // namespace

void HttpServer::Impl::Accept() {
    acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) { OnAccept(ec, std::move(socket)); });
}

void HttpServer::Impl::OnAccept(beast::error_code ec, tcp::socket socket) {
    if (ec == asio::error::operation_aborted || !acceptor.is_open()) {
        return;
    }
    if (ec) {
        // Out of descriptors (or another passing failure): try again in a moment rather than spin.
        std::fprintf(stderr, "wadamoku-server: accepting a connection: %s\n", ec.message().c_str());
        acceptPause.expires_after(std::chrono::milliseconds(100));
        acceptPause.async_wait([this](beast::error_code waited) {
            if (!waited) {
                Accept();
            }
        });
        return;
    }
    beast::error_code peerError;
    const auto endpoint = socket.remote_endpoint(peerError);
    std::string peer = peerError ? std::string("?") : endpoint.address().to_string();
    socket.set_option(tcp::no_delay(true), peerError);
    const bool proxy = !config.trustedProxy.empty() && peer == config.trustedProxy;
    const bool room = connections.AddOne();
    const bool clientRoom = room && (proxy || connections.Take(peer));
    auto session = std::make_shared<Session>(*this, std::move(socket), peer, clientRoom && !proxy);
    if (!room || !clientRoom) {
        session->Refuse();
    } else {
        session->Start();
    }
    Accept();
}

HttpServer::HttpServer(Submissions& service, const WebFiles& web, Metrics& metrics, HttpConfig config)
    : impl_(std::make_unique<Impl>(service, web, metrics, std::move(config))) {}

HttpServer::~HttpServer() {
    impl_->handlers.join();
}

int HttpServer::Listen(const std::string& host, int port, std::string& error) {
    beast::error_code ec;
    const auto address = asio::ip::make_address(host, ec);
    if (ec) {
        error = host + " is not an IP address";
        return -1;
    }
    const tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
    auto& acceptor = impl_->acceptor;
    acceptor.open(endpoint.protocol(), ec);
    if (!ec) {
        acceptor.set_option(asio::socket_base::reuse_address(true), ec);
        acceptor.bind(endpoint, ec);
    }
    if (!ec) {
        acceptor.listen(asio::socket_base::max_listen_connections, ec);
    }
    if (ec) {
        error = ec.message();
        return -1;
    }
    return acceptor.local_endpoint().port();
}

void HttpServer::Run() {
    impl_->Accept();
    std::vector<std::thread> threads;
    for (std::size_t i = 1; i < impl_->contexts.size(); ++i) {
        threads.emplace_back([this, i] { impl_->contexts[i]->run(); });
    }
    impl_->contexts[0]->run();
    for (std::thread& thread : threads) {
        thread.join();
    }
    impl_->handlers.join();
}

void HttpServer::Stop() {
    asio::post(*impl_->contexts[0], [this] {
        beast::error_code ec;
        impl_->acceptor.close(ec);
        impl_->acceptPause.cancel();
        for (auto& guard : impl_->busy) {
            guard.reset();
        }
        for (auto& context : impl_->contexts) {
            context->stop();
        }
    });
}

} // namespace Server
