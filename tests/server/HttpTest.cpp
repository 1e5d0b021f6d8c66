// What the HTTP layer decides before anything acts on a request: the page's files (a list made
// at start, so that no request names anything else), the target and its query, the client's
// address, another site's Origin, and the log's escaping.
#include "server/http/Requests.h"
#include "server/http/WebFiles.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using namespace Server;

void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string Gunzip(const std::string& data) {
    z_stream z{};
    inflateInit2(&z, 15 + 16);
    std::string out(1 << 20, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    inflate(&z, Z_FINISH);
    out.resize(z.total_out);
    inflateEnd(&z);
    return out;
}

// A page folder beside a secret, with the store's database inside it, links in and out and a
// hidden file.
class WebFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(WADAMOKU_TEST_TMP) / "webfiles";
        fs::remove_all(dir_);
        Write(dir_ / "secret.txt", "secret");
        Write(web() / "index.html", "<html><head><title>t</title></head></html>");
        Write(web() / "index.js", std::string(5000, 'a'));
        Write(web() / "icon.png", "\x89PNG");
        Write(web() / "sub" / "a b.js", "b");
        Write(web() / ".env", "KEY=1");
        Write(web() / ".git" / "config", "x");
        Write(web() / "runs.sqlite", "SQLite format 3");
        Write(web() / "runs.sqlite-wal", "wal");
        fs::create_symlink(dir_ / "secret.txt", web() / "out.txt");
        fs::create_symlink(dir_, web() / "up");
        fs::create_symlink(web() / "index.js", web() / "game.js");
    }
    fs::path web() const { return dir_ / "web"; }
    fs::path dir_;
};

TEST_F(WebFilesTest, OnlyTheListedFilesCanBeNamed) {
    const WebFiles files(web().string(), {fs::canonical(web()).string() + "/runs.sqlite"});
    EXPECT_TRUE(files.HasPage());
    struct Case {
        const char* path;
        const char* body; // nullptr: nothing
    };
    const Case cases[] = {
        {"/", "<html><head><meta name=\"wadamoku-server\" content=\"1\"><title>t</title></head></html>"},
        {"/index.html", "<html><head><meta name=\"wadamoku-server\" content=\"1\"><title>t</title></head></html>"},
        {"/sub/a%20b.js", "b"},
        {"/game.js", nullptr}, // checked below: a link to a file inside is kept
        {"/out.txt", nullptr}, // a link out of the folder
        {"/up/secret.txt", nullptr},
        {"/up/web/index.html", nullptr},
        {"//etc/passwd", nullptr},
        {"/%2Fetc%2Fpasswd", nullptr},
        {"/../secret.txt", nullptr},
        {"/%2e%2e/secret.txt", nullptr},
        {"/sub/../index.html", nullptr},
        {"/sub/..%2Findex.html", nullptr},
        {"/./index.html", nullptr},
        {"/proc/self/environ", nullptr},
        {"/.env", nullptr},
        {"/.git/config", nullptr},
        {"/runs.sqlite", nullptr},
        {"/runs.sqlite-wal", nullptr},
        {"/sub", nullptr},
        {"/sub/", nullptr},
        {"/index.html%00", nullptr},
        {"/%zz", nullptr},
        {"index.html", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        const WebFiles::File* file = files.Find(c.path);
        if (std::string(c.path) == "/game.js") {
            ASSERT_NE(file, nullptr);
            EXPECT_EQ(file->body, std::string(5000, 'a'));
        } else if (c.body == nullptr) {
            EXPECT_EQ(file, nullptr) << c.path;
        } else {
            ASSERT_NE(file, nullptr) << c.path;
            EXPECT_EQ(file->body, c.body) << c.path;
        }
    }
    // Files made after the list are not served.
    Write(web() / "later.js", "x");
    EXPECT_EQ(files.Find("/later.js"), nullptr);
}

TEST_F(WebFilesTest, EachFileHasItsTypeETagAndGzipWhenThatIsSmaller) {
    const WebFiles files(web().string());
    const WebFiles::File* js = files.Find("/index.js");
    ASSERT_NE(js, nullptr);
    EXPECT_EQ(js->type, "application/javascript");
    ASSERT_FALSE(js->gzipped.empty());
    EXPECT_LT(js->gzipped.size(), js->body.size());
    EXPECT_EQ(Gunzip(js->gzipped), js->body);
    const WebFiles::File* png = files.Find("/icon.png");
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(png->type, "image/png");
    EXPECT_TRUE(png->gzipped.empty());
    EXPECT_NE(js->etag, png->etag);
    EXPECT_EQ(js->etag, files.Find("/game.js")->etag);
    EXPECT_FALSE(WebFiles("").HasPage());
    EXPECT_FALSE(WebFiles((dir_ / "missing").string()).HasPage());
}

TEST(HttpRequests, TargetsSplitIntoThePathAndTheDecodedQuery) {
    auto target = ParseTarget("/api/runs?name=a%20b+c&score=5&&name=second&flag");
    ASSERT_TRUE(target.has_value());
    EXPECT_EQ(target->path, "/api/runs");
    EXPECT_EQ(target->params, (Params{{"name", "a b c"}, {"score", "5"}, {"flag", ""}}));
    target = ParseTarget("/%0A?x=%0a");
    ASSERT_TRUE(target.has_value());
    EXPECT_EQ(target->path, "/%0A"); // as sent
    EXPECT_EQ(target->params.at("x"), "\n");
    for (const char* bad : {"/?name=%", "/?name=%4", "/?name=%g0", "/?%zz=1"}) {
        EXPECT_FALSE(ParseTarget(bad).has_value()) << bad;
    }
}

TEST(HttpRequests, ForwardedForCountsOnlyFromTheTrustedProxy) {
    struct Case {
        const char* peer;
        const char* proxy;
        const char* forwarded;
        const char* client;
    };
    const Case cases[] = {
        {"10.0.0.9", "", "1.2.3.4", "10.0.0.9"},
        {"10.0.0.9", "127.0.0.1", "1.2.3.4", "10.0.0.9"},
        {"127.0.0.1", "127.0.0.1", "1.2.3.4", "1.2.3.4"},
        {"127.0.0.1", "127.0.0.1", "6.6.6.6, 1.2.3.4", "1.2.3.4"}, // the one the proxy appended
        {"127.0.0.1", "127.0.0.1", " 2001:db8::1 ", "2001:db8::1"},
        {"127.0.0.1", "127.0.0.1", "", "127.0.0.1"},
        {"127.0.0.1", "127.0.0.1", "1.2.3.4, evil\nhost", "127.0.0.1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClientAddress(c.peer, c.proxy, c.forwarded), c.client) << c.forwarded;
    }
}

TEST(HttpRequests, APostFromAnotherOriginIsTold) {
    struct Case {
        const char* origin;
        const char* scheme;
        const char* host;
        bool same;
    };
    const Case cases[] = {
        {"", "http", "game.example:8080", true}, // no Origin: not a browser page
        {"http://game.example:8080", "http", "game.example:8080", true},
        {"http://GAME.example:8080", "http", "game.example:8080", true},
        {"http://game.example", "http", "game.example:80", true},
        {"https://game.example", "https", "game.example", true},
        {"http://[::1]:8080", "http", "[::1]:8080", true},
        {"http://evil.example:8080", "http", "game.example:8080", false},
        {"http://game.example:8081", "http", "game.example:8080", false},
        {"https://game.example:8080", "http", "game.example:8080", false},
        {"http://game.example", "http", "game.example:8080", false},
        {"http://game.example.evil:8080", "http", "game.example:8080", false},
        {"null", "http", "game.example", false},
        {"http://game.example/path", "http", "game.example", false},
        {"http://game.example", "http", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SameOrigin(c.origin, c.scheme, c.host), c.same) << c.origin << " to " << c.host;
    }
}

TEST(HttpRequests, TheLogGetsOneLineWhateverTheRequestHolds) {
    EXPECT_EQ(LogEscape("/api/runs"), "/api/runs");
    EXPECT_EQ(LogEscape("/a\nwadamoku-server: forged"), "/a\\x0awadamoku-server: forged");
    EXPECT_EQ(LogEscape("\"\\\r\x7f\xff"), "\\x22\\x5c\\x0d\\x7f\\xff");
}

} // namespace
