#include "framework/settings/IniFile.h"

#include "replay/Text.h"

#include <cerrno>
#include <string>

namespace Framework {

namespace {

// Does not depend on the C locale, as std::tolower does; bytes outside A-Z, UTF-8 ones included,
// pass unchanged.
char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool NamesMatch(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) {
            return false;
        }
    }
    return true;
}

// Set refuses such text, because Serialize writes lines out raw and the next Parse would split one
// line into two.
bool HasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

enum class LineKind { Other, Comment, Section, Key };

// The views point into the text given to Classify, so they are good only while that string lives
// unchanged.
struct LineInfo {
    LineKind kind = LineKind::Other;
    std::string_view name;  // section or key name, trimmed
    std::string_view value; // key value, trimmed, quotes not yet stripped
};

// The order of the tests decides the kind: ";A=1" is a comment and "[a=b]" a header, because both
// are settled before the search for '='.
LineInfo Classify(std::string_view text) {
    LineInfo info;
    std::size_t first = 0;
    while (first < text.size() && IsBlank(text[first])) {
        ++first;
    }
    if (first == text.size()) {
        return info;
    }
    if (text[first] == ';') {
        info.kind = LineKind::Comment;
        return info;
    }
    if (text[first] == '[') {
        std::size_t close = text.find(']', first + 1);
        if (close == std::string_view::npos) {
            // The end of the text stands in for the bracket: "[Sound" has size 6, so the name is
            // substr(1, 5), "Sound".
            close = text.size();
        }
        info.kind = LineKind::Section;
        info.name = TrimBlanks(text.substr(first + 1, close - first - 1));
        return info;
    }
    std::size_t eq = text.find('=');
    if (eq == std::string_view::npos) {
        return info;
    }
    info.kind = LineKind::Key;
    // Only the first '=' splits the line: "a=b=c" gives the name "a" and the value "b=c".
    info.name = TrimBlanks(text.substr(0, eq));
    info.value = TrimBlanks(text.substr(eq + 1));
    return info;
}

std::string_view StripQuotes(std::string_view value) {
    // The size test matters for a lone quote, which is its own front and back: size() - 2 would
    // wrap around and the value would come out empty.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// The -1 for any other character also ends the hex loop in ParseInt.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

} // namespace

// ---- Lines ----------------------------------------------------------------------------------

IniFile IniFile::Parse(std::string_view bytes) {
    IniFile file;
    std::size_t start = 0;
    while (start < bytes.size()) {
        // "\r\n" (Windows), "\n" (Unix) and a lone "\r" (old Mac files) each end a line.
        const std::size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            // Only text after the last line break gets here. Bytes that end in a break leave the
            // loop through its condition, so no extra empty line is added.
            file.lines_.push_back({std::string(bytes.substr(start)), ""});
            break;
        }
        std::size_t length = 1;
        // A pair must be taken as one ending, or "a\r\nb" would gain an empty line in the middle.
        // Here end is 1 and length 2, so the next line starts at 3.
        if (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n') {
            length = 2;
        }
        file.lines_.push_back({std::string(bytes.substr(start, end - start)), std::string(bytes.substr(end, length))});
        start = end + length;
    }
    return file;
}

std::string IniFile::Serialize() const {
    std::string out;
    for (const Line& line : lines_) {
        out += line.text;
        out += line.ending;
    }
    return out;
}

bool IniFile::Load(const std::string& path, Platform::FileOps& ops) {
    // Clearing before the read means that both early returns leave no lines from an earlier load.
    lines_.clear();
    std::string bytes;
    int err = ops.ReadAll(path, MaxFileBytes, &bytes);
    if (err == ENOENT) {
        return true;
    }
    if (err != 0) {
        errno = err;
        return false;
    }
    *this = Parse(bytes);
    return true;
}

bool IniFile::Save(const std::string& path, Platform::FileOps& ops) const {
    return Platform::SaveFile(path, Serialize(), ops);
}

// ---- Lookup ---------------------------------------------------------------------------------

std::size_t IniFile::FindSection(std::string_view section) const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        LineInfo info = Classify(lines_[i].text);
        if (info.kind == LineKind::Section && NamesMatch(info.name, section)) {
            return i;
        }
    }
    return std::string::npos;
}

std::size_t IniFile::FindKey(std::size_t sectionLine, std::string_view key) const {
    // sectionLine must be a real index: npos + 1 wraps to 0, and keys above the first header would
    // be searched. Both callers test for npos first.
    for (std::size_t i = sectionLine + 1; i < lines_.size(); ++i) {
        LineInfo info = Classify(lines_[i].text);
        if (info.kind == LineKind::Section) {
            break;
        }
        if (info.kind == LineKind::Key && NamesMatch(info.name, key)) {
            return i;
        }
    }
    return std::string::npos;
}

std::string IniFile::NewLineEnding() const {
    for (const Line& line : lines_) {
        if (!line.ending.empty()) {
            return line.ending;
        }
    }
    return "\n";
}

std::optional<std::string> IniFile::GetString(std::string_view section, std::string_view key) const {
    section = TrimBlanks(section);
    key = TrimBlanks(key);
    std::size_t sectionLine = FindSection(section);
    if (sectionLine == std::string::npos) {
        return std::nullopt;
    }
    std::size_t keyLine = FindKey(sectionLine, key);
    if (keyLine == std::string::npos) {
        return std::nullopt;
    }
    // Returned as a copy, since the views point into lines_ and a later Set may change or move
    // that text.
    return std::string(StripQuotes(Classify(lines_[keyLine].text).value));
}

std::int32_t IniFile::GetInt(std::string_view section, std::string_view key, std::int32_t defaultValue) const {
    // Quotes are already gone here, so Volume="80" reads as 80.
    std::optional<std::string> value = GetString(section, key);
    if (!value) {
        return defaultValue;
    }
    return ParseInt(*value, defaultValue);
}

std::int32_t IniFile::ParseInt(std::string_view value, std::int32_t defaultValue) {
    value = TrimBlanks(value);
    if (value.empty()) {
        return defaultValue;
    }
    std::size_t i = 0;
    bool negative = false;
    if (value[i] == '+' || value[i] == '-') {
        negative = value[i] == '-';
        ++i;
    }
    // Unsigned arithmetic wraps modulo 2^32, which is the documented overflow rule.
    std::uint32_t result = 0;
    // The bounds test requires a character after the '0', so a plain "0" takes the decimal branch.
    // "0x1F" gives 1, then 1 * 16 + 15 = 31; "0x" without digits gives 0.
    if (i + 1 < value.size() && value[i] == '0' && (value[i + 1] == 'x' || value[i + 1] == 'X')) {
        for (i += 2; i < value.size() && HexDigit(value[i]) >= 0; ++i) {
            result = result * 16u + static_cast<std::uint32_t>(HexDigit(value[i]));
        }
    } else {
        for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
            result = result * 10u + static_cast<std::uint32_t>(value[i] - '0');
        }
    }
    if (negative) {
        // Negating while unsigned avoids signed overflow: "-5" becomes 4294967291, which the cast
        // turns into -5, and "-2147483648" works the same way.
        result = 0u - result;
    }
    return static_cast<std::int32_t>(result); // modular since C++20
}

// ---- Writing --------------------------------------------------------------------------------

bool IniFile::Set(std::string_view section, std::string_view key, std::string_view value) {
    section = TrimBlanks(section);
    key = TrimBlanks(key);
    // Each refused form would read back as something else: a key starting with '[' as a header,
    // one with '=' cut short, a section name ended early by its ']'. key.empty() has to come
    // before the calls to key.front(), which need a character.
    if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value) ||
        section.find(']') != std::string_view::npos || key.empty() || key.find('=') != std::string_view::npos ||
        key.front() == '[' || key.front() == ';') {
        return false;
    }
    const std::string ending = NewLineEnding();
    std::string keyLine = std::string(key) + "=" + std::string(value);

    std::size_t sectionLine = FindSection(section);
    if (sectionLine == std::string::npos) {
        // An unended last line must be closed first, or "A=1" and "[Game]" would run together as
        // "A=1[Game]", a key line instead of a header.
        if (!lines_.empty() && lines_.back().ending.empty()) {
            lines_.back().ending = ending;
        }
        lines_.push_back({"[" + std::string(section) + "]", ending});
        lines_.push_back({keyLine, ending});
        return true;
    }

    std::size_t existing = FindKey(sectionLine, key);
    if (existing != std::string::npos) {
        std::string& text = lines_[existing].text;
        // FindKey returns only lines that have an '=', so find can't fail here. For "Bgm = 0" the
        // '=' is at 4 and valueStart moves from 5 to 6; the text is cut to "Bgm = " and the new
        // value added. Old quotes and trailing blanks go with the old value.
        std::size_t valueStart = text.find('=') + 1;
        while (valueStart < text.size() && IsBlank(text[valueStart])) {
            ++valueStart;
        }
        text.resize(valueStart);
        text += value;
        return true;
    }

    // Starting at the header covers a section without keys. With the header at 0, keys at 1 and 3,
    // a blank line at 4 and the next header at 5, this ends as 3 and the new line becomes index 4,
    // ahead of the blank line.
    std::size_t insertAfter = sectionLine;
    for (std::size_t i = sectionLine + 1; i < lines_.size(); ++i) {
        LineKind kind = Classify(lines_[i].text).kind;
        if (kind == LineKind::Section) {
            break;
        }
        if (kind == LineKind::Key) {
            insertAfter = i;
        }
    }
    // Only the file's last line can lack an ending, and once a line follows it, it needs one to
    // stay separate.
    if (lines_[insertAfter].ending.empty()) {
        lines_[insertAfter].ending = ending;
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAfter + 1), Line{keyLine, ending});
    return true;
}

std::int32_t IniFile::ReadInt(const std::string& path, std::string_view section, std::string_view key,
                              std::int32_t defaultValue, Platform::FileOps& ops) {
    IniFile file;
    // The result can be ignored, because a failed Load leaves no lines and GetInt then returns
    // defaultValue.
    file.Load(path, ops);
    return file.GetInt(section, key, defaultValue);
}

bool IniFile::WriteString(const std::string& path, std::string_view section, std::string_view key,
                          std::string_view value, Platform::FileOps& ops) {
    // A settings file reached through a symbolic link is updated where it lives.
    const std::string target = Platform::ResolveLink(path);
    IniFile file;
    // A file that exists but cannot be read is never replaced: its content would be lost.
    if (!file.Load(target, ops)) {
        return false;
    }
    // Set gives no error number of its own, so one is supplied here for callers that report errno.
    if (!file.Set(section, key, value)) {
        errno = EINVAL;
        return false;
    }
    return file.Save(target, ops);
}

} // namespace Framework
