// Reading the game's own text files (settings, input scripts, replays): blanks, words and whole
// numbers, one rule for every reader.
#pragma once

#include <charconv>
#include <concepts>
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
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

// How a number may be written: decimal digits only, or also "0x" (or "0X") and hex digits.
enum class NumberForm { Decimal, DecimalOrHex };

// The whole of `word` as a number of type T within [least, most]; nothing when the word is
// empty, holds anything else, or its number lies outside the range or does not fit T. Decimal is
// digits, with a leading '-' only when the range reaches below 0 (so "-0" is refused where no
// number below 0 is allowed); hex (with NumberForm::DecimalOrHex) is "0x" or "0X" and at least one
// hex digit, either case, never signed. No '+', no blanks, nothing after the digits; leading
// zeros are allowed. The readers of the game's files and options and those of the leaderboard
// server share this one rule. (The settings file reads its numbers by the laxer profile rule of
// IniFile::ParseInt.)
template <std::integral T>
std::optional<T> ParseNumberIn(std::string_view word, std::type_identity_t<T> least, std::type_identity_t<T> most,
                               NumberForm form = NumberForm::DecimalOrHex) {
    int base = 10;
    if (form == NumberForm::DecimalOrHex && word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
        base = 16;
        word.remove_prefix(2);
        if (word[0] == '-') {
            return std::nullopt;
        }
    } else if (!word.empty() && word[0] == '-' && !std::cmp_less(least, 0)) {
        return std::nullopt;
    }
    T value{};
    const char* end = word.data() + word.size();
    const auto [ptr, ec] = std::from_chars(word.data(), end, value, base);
    if (word.empty() || ec != std::errc() || ptr != end || value < least || value > most) {
        return std::nullopt;
    }
    return value;
}

// ParseNumberIn over the whole of T.
template <std::integral T> std::optional<T> ParseNumber(std::string_view word) {
    return ParseNumberIn<T>(word, std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
}

} // namespace Framework
