#include "server/http/WebFiles.h"

#include "server/ContentHash.h"
#include "server/http/Requests.h"

#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace Server {

namespace {

namespace fs = std::filesystem;

// Worth compressing: text and code, not already compressed pictures or fonts.
bool Compressible(const std::string& type) {
    return type.starts_with("text/") || type == "image/svg+xml" || type == "application/javascript" ||
           type == "application/json" || type == "application/wasm" || type == "application/octet-stream" ||
           type == "application/manifest+json" || type == "font/ttf";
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

bool Inside(const fs::path& path, const fs::path& folder) {
    const auto [end, _] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return end == folder.end();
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

WebFiles::WebFiles(const std::string& root, const std::vector<std::string>& excluded) {
    std::error_code error;
    if (root.empty() || !fs::is_directory(root, error)) {
        return;
    }
    const fs::path base = fs::canonical(root, error);
    if (error) {
        return;
    }
    for (auto it = fs::recursive_directory_iterator(base, fs::directory_options::skip_permission_denied, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        const fs::path& path = it->path();
        const std::string name = path.filename().string();
        if (name.starts_with('.')) {
            if (it->is_directory(error)) {
                it.disable_recursion_pending();
            }
            continue;
        }
        const fs::path real = fs::canonical(path, error);
        if (error || !Inside(real, base) || !fs::is_regular_file(real, error)) {
            error.clear();
            continue;
        }
        if (std::any_of(excluded.begin(), excluded.end(),
                        [&](const std::string& prefix) { return real.string().starts_with(prefix); })) {
            continue;
        }
        File file;
        file.type = ContentTypeFor(name);
        file.body = ReadFile(real);
        if (file.type.starts_with("text/html")) {
            const auto head = file.body.find("<head>");
            file.body.insert(head == std::string::npos ? 0 : head + 6, ServedMarker);
        }
        if (Compressible(file.type)) {
            file.gzipped = Gzip(file.body);
            if (file.gzipped.size() >= file.body.size()) {
                file.gzipped.clear();
            }
        }
        const auto digest = Sha256(file.body);
        file.etag = "\"" + Hex(digest.data(), 12) + "\"";
        files_.emplace("/" + path.lexically_relative(base).generic_string(), std::move(file));
    }
    hasPage_ = files_.contains("/index.html");
}

const WebFiles::File* WebFiles::Find(std::string_view path) const {
    auto decoded = PercentDecode(path, false);
    if (!decoded || !decoded->starts_with('/')) {
        return nullptr;
    }
    if (decoded->ends_with('/')) {
        *decoded += "index.html";
    }
    const auto it = files_.find(*decoded);
    return it == files_.end() ? nullptr : &it->second;
}

std::size_t WebFiles::Bytes() const {
    std::size_t bytes = 0;
    for (const auto& [_, file] : files_) {
        bytes += file.body.size() + file.gzipped.size();
    }
    return bytes;
}

} // namespace Server
