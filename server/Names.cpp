/*
 * Decides whether a run's name and replay text are acceptable, returning a message for the first
 * problem found or nullopt. Both checks walk the text through NextCodePoint, which moves the index
 * only on success, so a caller must stop at the first nullopt.
 */
#include "server/Names.h"

#include <cstdint>

namespace Server {

namespace {

// The code point at `i`, advancing `i`; nullopt for a malformed, overlong or surrogate
// sequence or one past U+10FFFF.
std::optional<std::uint32_t> NextCodePoint(std::string_view text, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
    const std::uint8_t lead = byte(i);
    int length = 0;
    std::uint32_t cp = 0;
    std::uint32_t least = 0;
    if (lead < 0x80) {
        ++i;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        // least is the smallest value that needs this many bytes, used below to refuse overlong
        // forms. The bytes C3 A9 give 3 from the lead, then 3 << 6 | 0x29 = 0xE9.
        length = 2, cp = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, cp = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, cp = lead & 0x07, least = 0x10000;
    } else {
        return std::nullopt;
    }
    // Checked before the loop, which would otherwise read past the end of a sequence cut short.
    if (i + length > text.size()) {
        return std::nullopt;
    }
    for (int k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            return std::nullopt;
        }
        cp = cp << 6 | (byte(i + k) & 0x3F);
    }
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return std::nullopt;
    }
    i += length;
    return cp;
}

// C0 and C1 controls, DEL, and the line and paragraph separators and bidirectional controls that
// would reorder or break a table row.
bool IsControl(std::uint32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029 || (cp >= 0x202A && cp <= 0x202E) ||
           (cp >= 0x2066 && cp <= 0x2069) || cp == 0xFEFF;
}

} // namespace

std::optional<std::string> NameProblem(std::string_view name) {
    if (name.empty()) {
        return "the name is empty";
    }
    std::size_t count = 0;
    for (std::size_t i = 0; i < name.size();) {
        const auto cp = NextCodePoint(name, i);
        if (!cp) {
            return "the name is not UTF-8";
        }
        if (IsControl(*cp)) {
            return "the name holds a control character";
        }
        // Counts code points, not bytes, so a two-byte letter uses up one character of the limit.
        ++count;
    }
    if (count > MaxNameCodePoints) {
        return "the name is longer than " + std::to_string(MaxNameCodePoints) + " characters";
    }
    if (name.find_first_not_of(' ') == std::string_view::npos) {
        return "the name is blank";
    }
    return std::nullopt;
}

std::optional<std::string> TextProblem(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        // Remembered because NextCodePoint moves i past the character, and the message has to name
        // the byte where it starts.
        const std::size_t at = i;
        const auto cp = NextCodePoint(text, i);
        if (!cp) {
            return "the replay is not UTF-8 text (byte " + std::to_string(at) + ")";
        }
        if (*cp < 0x20 && *cp != '\t' && *cp != '\r' && *cp != '\n') {
            return "the replay holds a control character (byte " + std::to_string(at) + ")";
        }
    }
    return std::nullopt;
}

} // namespace Server
