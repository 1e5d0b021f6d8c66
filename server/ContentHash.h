// The identity of a submitted run: the same replay posted again, under another name, with a
// comment added or its spacing changed, is the same run.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace Server {

// The replay's meaningful text: each line without its '#' comment, its words joined by one
// space, blank lines dropped, lines joined by '\n'.
std::string NormalizeReplayText(std::string_view text);

// SHA-256 of NormalizeReplayText(text), as 64 lower-case hex digits.
std::string ContentHash(std::string_view text);

// SHA-256 of `bytes` (OpenSSL's libcrypto).
std::array<std::uint8_t, 32> Sha256(std::string_view bytes);
std::string Hex(const std::uint8_t* bytes, std::size_t size);

} // namespace Server
