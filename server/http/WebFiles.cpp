#include "server/http/WebFiles.h"

#include "server/ContentHash.h"

#include <zlib.h>

#include <filesystem>
#include <fstream>

namespace Server {

namespace {

namespace fs = std::filesystem;

// The types cpp-httplib compresses by itself when the client accepts it (its own list); the
// others are gzipped here.
bool LibraryCompresses(const std::string& type) {
    return (type.starts_with("text/") && type != "text/event-stream") || type == "image/svg+xml" ||
           type == "application/javascript" || type == "application/json" || type == "application/xml" ||
           type == "application/xhtml+xml";
}

// Worth compressing: not already compressed pictures or fonts.
bool Compressible(const std::string& type) {
    return type == "application/wasm" || type == "application/octet-stream" || type == "application/manifest+json" ||
           type == "font/ttf";
}

std::string Gzip(const std::string& data) {
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        return {};
    }
    std::string out(deflateBound(&z, data.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return rc == Z_STREAM_END ? out : std::string();
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

std::string ContentTypeFor(const std::string& path) {
    static const std::map<std::string, std::string> types = {{".html", "text/html; charset=utf-8"},
                                                             {".js", "application/javascript"},
                                                             {".wasm", "application/wasm"},
                                                             {".data", "application/octet-stream"},
                                                             {".webmanifest", "application/manifest+json"},
                                                             {".json", "application/json"},
                                                             {".css", "text/css; charset=utf-8"},
                                                             {".png", "image/png"},
                                                             {".svg", "image/svg+xml"},
                                                             {".ico", "image/x-icon"},
                                                             {".txt", "text/plain; charset=utf-8"},
                                                             {".ttf", "font/ttf"},
                                                             {".woff2", "font/woff2"}};
    const auto it = types.find(fs::path(path).extension().string());
    return it == types.end() ? "application/octet-stream" : it->second;
}

WebFiles::WebFiles(std::string root) : root_(std::move(root)) {
    std::error_code error;
    hasPage_ = !root_.empty() && fs::is_regular_file(fs::path(root_) / "index.html", error);
}

std::shared_ptr<const WebFiles::File> WebFiles::Load(const std::string& urlPath) {
    std::string relative = urlPath == "/" ? "index.html" : urlPath.substr(1);
    if (relative.empty() || relative.back() == '/') {
        relative += "index.html";
    }
    // Only names in the folder and its subfolders: no "..", no hidden files.
    for (const auto& part : fs::path(relative)) {
        if (part.string().empty() || part.string().front() == '.') {
            return nullptr;
        }
    }
    const fs::path path = fs::path(root_) / relative;
    std::error_code error;
    if (!hasPage_ || !fs::is_regular_file(path, error)) {
        return nullptr;
    }
    const auto modified = fs::last_write_time(path, error);
    const auto size = fs::file_size(path, error);
    std::lock_guard lock(mutex_);
    if (const auto it = cache_.find(relative);
        it != cache_.end() && it->second->modified == modified && it->second->size == size) {
        return it->second;
    }
    auto loaded = std::make_shared<File>();
    File& file = *loaded;
    file.modified = modified;
    file.size = size;
    file.type = ContentTypeFor(relative);
    file.body = ReadFile(path);
    if (file.type.starts_with("text/html")) {
        const auto head = file.body.find("<head>");
        file.body.insert(head == std::string::npos ? 0 : head + 6, ServedMarker);
    }
    if (Compressible(file.type) && !LibraryCompresses(file.type)) {
        file.gzipped = fs::exists(path.string() + ".gz", error) ? ReadFile(path.string() + ".gz") : Gzip(file.body);
    }
    const auto digest = Sha256(file.body);
    file.etag = "\"" + Hex(digest.data(), 12) + "\"";
    return cache_[relative] = loaded;
}

void WebFiles::Serve(const httplib::Request& req, httplib::Response& res) {
    const std::shared_ptr<const File> file = Load(req.path);
    if (file == nullptr) {
        res.status = 404;
        res.set_content("not found\n", "text/plain; charset=utf-8");
        return;
    }
    res.set_header("X-Wadamoku-Server", "1");
    res.set_header("Content-Security-Policy", PageCsp);
    res.set_header("Vary", "Accept-Encoding");
    res.set_header("ETag", file->etag);
    res.set_header("Cache-Control", "no-cache");
    if (req.get_header_value("If-None-Match") == file->etag) {
        res.status = 304;
        return;
    }
    const bool gzip = req.get_header_value("Accept-Encoding").find("gzip") != std::string::npos;
    if (gzip && !file->gzipped.empty()) {
        res.set_header("Content-Encoding", "gzip");
        res.set_content(file->gzipped, file->type.c_str());
    } else {
        res.set_content(file->body, file->type.c_str());
    }
}

} // namespace Server
