// The browser build served at /: the right types, gzip when the client takes it, the page
// marked as served by this server, and the page's Content-Security-Policy.
#pragma once

#include <httplib.h>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace Server {

// The policy of every page this server sends: the game's code from this origin only (its
// WebAssembly compiled by the browser), its requests to this origin only, no plug-ins, no
// framing. The page has no inline script or handler: its scripts are files of the site.
constexpr const char* PageCsp = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; "
                                "style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; "
                                "media-src 'self' blob:; connect-src 'self'; worker-src 'self' blob:; "
                                "object-src 'none'; base-uri 'none'; form-action 'self'; frame-ancestors 'none'";
// The policy of the API's answers: nothing in them may load or run anything.
constexpr const char* ApiCsp = "default-src 'none'; frame-ancestors 'none'";

// The marker put into every HTML page served, right after <head>: the page can tell it is on
// the leaderboard server without asking the API.
constexpr const char* ServedMarker = "<meta name=\"wadamoku-server\" content=\"1\">";

// The Content-Type for a file name.
std::string ContentTypeFor(const std::string& path);

class WebFiles {
public:
    // `root` empty or missing: no page (404 at /).
    explicit WebFiles(std::string root);
    bool HasPage() const { return hasPage_; }
    // Answers a GET of `req.path`.
    void Serve(const httplib::Request& req, httplib::Response& res);

private:
    struct File {
        std::string type;
        std::string body;
        std::string gzipped; // for the types this server compresses itself
        std::string etag;
        std::filesystem::file_time_type modified; // a rebuilt page is read again
        std::uintmax_t size = 0;
    };
    // The file for a URL path, read again only when it changed; nullptr when there is none.
    std::shared_ptr<const File> Load(const std::string& urlPath);

    std::string root_;
    bool hasPage_ = false;
    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<const File>> cache_;
};

} // namespace Server
