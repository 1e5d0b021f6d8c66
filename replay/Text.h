// Reading the game's own text files (settings, input scripts, replays): blanks, words and whole
// numbers, one rule for every reader.
#pragma once

#include <charconv>
#include <concepts>
#include <optional>
#include <string_view>
#include <vector>

namespace Framework {

// A blank inside a line: space, tab, carriage return, vertical tab or form feed. A line feed is
// no blank: readers split lines first.
constexpr bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// `text` without the blanks at either end.
constexpr std::string_view TrimBlanks(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size() && IsBlank(text[begin])) {
        ++begin;
    }
    std::size_t end = text.size();
    while (end > begin && IsBlank(text[end - 1])) {
        --end;
    }
    return text.substr(begin, end - begin);
}

// Splits off the first blank-separated word of `rest` and returns it ("" when none is left);
// `rest` keeps what follows the word.
constexpr std::string_view NextWord(std::string_view& rest) {
    std::size_t start = 0;
    while (start < rest.size() && IsBlank(rest[start])) {
        ++start;
    }
    std::size_t end = start;
    while (end < rest.size() && !IsBlank(rest[end])) {
        ++end;
    }
    const std::string_view word = rest.substr(start, end - start);
    rest.remove_prefix(end);
    return word;
}

// The line up to its first '#', which starts a comment.
constexpr std::string_view WithoutComment(std::string_view line) {
    const std::size_t hash = line.find('#');
    return hash == std::string_view::npos ? line : line.substr(0, hash);
}

// The blank-separated words of `line`, its comment left out.
inline std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    std::string_view rest = WithoutComment(line);
    for (std::string_view word = NextWord(rest); !word.empty(); word = NextWord(rest)) {
        words.push_back(word);
    }
    return words;
}

// The whole of `word` as a number of type T: decimal (with a '-' for signed types) or "0x" and
// hex digits. Nothing when the word is empty, holds anything else, or does not fit T. (The
// settings file reads its numbers by the laxer profile rule of IniFile::ParseInt.)
template <std::integral T> std::optional<T> ParseNumber(std::string_view word) {
    int base = 10;
    if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
        base = 16;
        word.remove_prefix(2);
    }
    T value{};
    const char* end = word.data() + word.size();
    const auto [ptr, ec] = std::from_chars(word.data(), end, value, base);
    if (word.empty() || ec != std::errc() || ptr != end) {
        return std::nullopt;
    }
    return value;
}

} // namespace Framework
