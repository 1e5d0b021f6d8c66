// The browser build served at /: a list of the files in the --web folder made once at start, each
// held in memory with its type, ETag and gzipped form. A request names a file of the list or
// nothing: no path is ever opened on its behalf.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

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
    struct File {
        std::string type;
        std::string body;
        std::string gzipped; // empty when gzip would not make it smaller
        std::string etag;
    };

    // Lists the regular files under `root` (empty or missing: none), in memory. Left out: names
    // starting with '.', anything under a folder so named, and files whose real path starts with
    // one of `excluded` (the server's own database). A symlink is kept when it leads to a regular
    // file inside `root`; one leading out of it, and every symlinked folder, is left out.
    explicit WebFiles(const std::string& root, const std::vector<std::string>& excluded = {});

    bool HasPage() const { return hasPage_; }
    // The file a request's path (as sent, before its '?') names, or nullptr. "/" and paths ending
    // in '/' name the folder's index.html.
    const File* Find(std::string_view path) const;
    std::size_t Count() const { return files_.size(); }
    std::size_t Bytes() const; // held, plain and gzipped

private:
    std::unordered_map<std::string, File> files_; // by URL path: "/index.html"
    bool hasPage_ = false;
};

} // namespace Server
