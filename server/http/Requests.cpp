#include "server/http/Requests.h"

#include <algorithm>
#include <cctype>

namespace Server {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// "host:port", "[v6]:port" or without the port: the host (lower case) and the port, or the
// scheme's when none is given. nullopt when the port is not a number.
std::optional<std::pair<std::string, std::string>> HostAndPort(std::string_view text, std::string_view scheme) {
    const std::size_t close = text.starts_with('[') ? text.find(']') : 0;
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    const std::size_t colon = text.find(':', close);
    std::string host = Lower(text.substr(0, colon));
    std::string port = colon == std::string_view::npos ? "" : std::string(text.substr(colon + 1));
    if (port.empty()) {
        port = scheme == "https" ? "443" : "80";
    }
    if (host.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    port.erase(0, std::min(port.find_first_not_of('0'), port.size() - 1));
    return std::pair(std::move(host), std::move(port));
}

} // namespace

std::optional<std::string> PercentDecode(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%') {
            if (i + 2 >= text.size()) {
                return std::nullopt;
            }
            const int a = HexDigit(text[i + 1]);
            const int b = HexDigit(text[i + 2]);
            if (a < 0 || b < 0) {
                return std::nullopt;
            }
            out += static_cast<char>(a * 16 + b);
            i += 2;
        } else {
            out += plusIsSpace && text[i] == '+' ? ' ' : text[i];
        }
    }
    return out;
}

std::optional<Target> ParseTarget(std::string_view target) {
    Target parsed;
    const std::size_t question = target.find('?');
    parsed.path = std::string(target.substr(0, question));
    if (question == std::string_view::npos) {
        return parsed;
    }
    std::string_view query = target.substr(question + 1);
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (pair.empty()) {
            continue;
        }
        const std::size_t eq = pair.find('=');
        auto name = PercentDecode(pair.substr(0, eq), true);
        auto value = PercentDecode(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1), true);
        if (!name || !value) {
            return std::nullopt;
        }
        parsed.params.emplace(std::move(*name), std::move(*value));
    }
    return parsed;
}

std::string ClientAddress(const std::string& peer, const std::string& trustedProxy, std::string_view forwardedFor) {
    if (trustedProxy.empty() || peer != trustedProxy || forwardedFor.empty()) {
        return peer;
    }
    std::string_view last =
        forwardedFor.substr(forwardedFor.rfind(',') == std::string_view::npos ? 0 : forwardedFor.rfind(',') + 1);
    const auto first = last.find_first_not_of(' ');
    const auto end = last.find_last_not_of(' ');
    last = first == std::string_view::npos ? std::string_view() : last.substr(first, end - first + 1);
    // An IPv4 or IPv6 address, or the proxy's own.
    const bool address = !last.empty() && last.size() <= 45 &&
                         last.find_first_not_of("0123456789abcdefABCDEF.:") == std::string_view::npos;
    return address ? std::string(last) : peer;
}

bool SameOrigin(std::string_view origin, std::string_view scheme, std::string_view host) {
    if (origin.empty()) {
        return true;
    }
    const std::size_t sep = origin.find("://");
    if (sep == std::string_view::npos) {
        return false; // "null", or not an origin
    }
    const std::string originScheme = Lower(origin.substr(0, sep));
    const std::string_view rest = origin.substr(sep + 3);
    if (originScheme != scheme || rest.find('/') != std::string_view::npos) {
        return false;
    }
    const auto from = HostAndPort(rest, originScheme);
    const auto to = HostAndPort(host, scheme);
    return from && to && *from == *to;
}

std::string LogEscape(std::string_view text) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7f || c == '"' || c == '\\') {
            out += "\\x";
            out += hex[byte >> 4];
            out += hex[byte & 15];
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace Server
