#include "server/ContentHash.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace Server {

std::string NormalizeReplayText(std::string_view text) {
    std::string out;
    while (!text.empty()) {
        const std::size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
        line = line.substr(0, line.find('#'));
        std::string words;
        std::size_t i = 0;
        while (i < line.size()) {
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) {
                ++i;
            }
            const std::size_t start = i;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
                ++i;
            }
            if (i > start) {
                words += (words.empty() ? "" : " ") + std::string(line.substr(start, i - start));
            }
        }
        if (!words.empty()) {
            out += (out.empty() ? "" : "\n") + words;
        }
    }
    return out;
}

std::array<std::uint8_t, 32> Sha256(std::string_view bytes) {
    std::array<std::uint8_t, 32> digest{};
    unsigned int size = 0;
    // EVP_Digest makes and frees its own context: nothing shared between threads.
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, EVP_sha256(), nullptr) != 1 ||
        size != digest.size()) {
        throw std::runtime_error("OpenSSL: SHA-256 failed");
    }
    return digest;
}

std::string Hex(const std::uint8_t* bytes, std::size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < size; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

std::string ContentHash(std::string_view text) {
    const auto digest = Sha256(NormalizeReplayText(text));
    return Hex(digest.data(), digest.size());
}

} // namespace Server
