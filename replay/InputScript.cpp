#include "replay/InputScript.h"

#include "platform/Files.h"
#include "replay/Text.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>

namespace Framework {

namespace {

constexpr std::int32_t MaxBits = 0x3FFF; // bits 0..13: directions, buttons 1..8, Escape, Space

// The script is a regular file or a FIFO (fed by another program); a folder, a device or a
// socket is refused with a one-line message, as is a path that cannot be looked at.
bool IsScriptFile(const std::string& path, std::string& error) {
    const char* why = nullptr;
    switch (Platform::KindOf(path)) {
    case Platform::FileKind::None:
        why = std::strerror(errno);
        break;
    case Platform::FileKind::Folder:
        why = "it is a folder";
        break;
    case Platform::FileKind::Other:
        why = "it is neither a regular file nor a FIFO";
        break;
    case Platform::FileKind::Regular:
    case Platform::FileKind::Fifo:
        break;
    }
    if (why != nullptr) {
        error = path + ": cannot read the input script: " + why;
        return false;
    }
    return true;
}

} // namespace

bool InputScript::Load(const std::string& path, std::string& error) {
    entries_.clear();
    if (!IsScriptFile(path, error)) {
        return false;
    }
    // The player's own script, of any length (a FIFO's is up to its writer): read to its end.
    std::string text;
    if (const int failure = Platform::ReadWholeFile(path, Platform::NoSizeLimit, Platform::ReadKind::Stream, text);
        failure != 0) {
        error = path + ": cannot read the input script: " + std::strerror(failure);
        return false;
    }
    return Parse(text, path, error);
}

bool InputScript::Parse(std::string_view text, const std::string& source, std::string& error) {
    entries_.clear();
    int lineNumber = 0;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t newline = text.find('\n', start);
        const std::size_t end = newline == std::string_view::npos ? text.size() : newline;
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        line = WithoutComment(line);
        auto fail = [&](const std::string& what) {
            error = source + ":" + std::to_string(lineNumber) + ": " + what;
            entries_.clear();
            return false;
        };
        std::string_view rest = line;
        const std::string_view frameWord = NextWord(rest);
        if (frameWord.empty()) {
            continue;
        }
        const std::string_view bitsWord = NextWord(rest);
        if (bitsWord.empty()) {
            return fail("expected FRAME BITS");
        }
        if (!NextWord(rest).empty()) {
            return fail("unexpected text after FRAME BITS");
        }
        const auto frame = ParseNumberIn<std::int32_t>(frameWord, 0, std::numeric_limits<std::int32_t>::max());
        if (!frame) {
            return fail("bad frame number '" + std::string(frameWord) + "'");
        }
        const auto bits = ParseNumberIn<std::int32_t>(bitsWord, 0, MaxBits);
        if (!bits) {
            return fail("bad button bits '" + std::string(bitsWord) + "' (0..0x3FFF)");
        }
        if (!entries_.empty() && *frame <= entries_.back().first) {
            return fail("frame " + std::to_string(*frame) + " does not come after frame " +
                        std::to_string(entries_.back().first));
        }
        entries_.emplace_back(*frame, *bits);
    }
    return true;
}

std::int32_t InputScript::BitsAt(std::int32_t frame) const {
    auto after =
        std::upper_bound(entries_.begin(), entries_.end(), frame,
                         [](std::int32_t f, const std::pair<std::int32_t, std::int32_t>& e) { return f < e.first; });
    if (after == entries_.begin()) {
        return 0;
    }
    return std::prev(after)->second;
}

} // namespace Framework
