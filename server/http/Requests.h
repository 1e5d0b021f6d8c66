// What the HTTP layer reads off a request before anything acts on it: the target's path and
// query, the client's address, whether a browser page of another site sent it, and the request as
// it may be written into the log.
#pragma once

#include "server/Submissions.h"

#include <optional>
#include <string>
#include <string_view>

namespace Server {

// A request target ("/api/runs?name=a%20b") split at '?': the path as sent, and the query's
// parameters percent-decoded ('+' is a space). nullopt when an escape is not two hex digits.
struct Target {
    std::string path;
    Params params;
};
std::optional<Target> ParseTarget(std::string_view target);

// `text` with its %XX escapes decoded (and '+' as a space when `plusIsSpace`), or nullopt for a
// '%' not followed by two hex digits.
std::optional<std::string> PercentDecode(std::string_view text, bool plusIsSpace);

// The client's address: the peer, or for requests from the trusted proxy the last address of
// X-Forwarded-For (the one the proxy itself appended) when it is an address.
std::string ClientAddress(const std::string& peer, const std::string& trustedProxy, std::string_view forwardedFor);

// True unless `origin` (the Origin field; empty: none) names another scheme, host or port than
// `scheme`://`host` (the Host field) the request was sent to. A request without Origin is not from
// another site's page (browsers send it on every cross-site POST); "null" is an opaque origin.
bool SameOrigin(std::string_view origin, std::string_view scheme, std::string_view host);

// `text` as one line of the log: printable ASCII as it is, every other byte, '"' and '\' as \xHH.
std::string LogEscape(std::string_view text);

} // namespace Server
