// A line-preserving INI ("profile") file with the Windows profile rules.
//
// The file is kept as its lines, each with its own line ending ("\r\n", "\n", a lone "\r" as in
// old Mac files, or none on the last line), so that writing one key changes only that key's line
// (or inserts one line, or a section at the end) and every other byte stays as it was, comments
// and unknown keys included.
//
// Reading rules:
//  - A section header is a line whose first non-blank character is '['; its name is the text up
//    to the first ']' (the rest of the line when there is none), blanks around it ignored.
//  - A line whose first non-blank character is ';' is a comment. '#' starts no comment: "#A=1"
//    is the key "#A".
//  - Any other line with an '=' is a key: the name is the text before the first '=', the value
//    the text after it, blanks (space, tab, CR, VT, FF) around both ignored. A line without '='
//    is no key.
//  - Section and key names match case-insensitively (ASCII only). The first matching section
//    wins (a later section of the same name is never searched), and within it the first
//    matching key. Key lines before the first header belong to no section.
//  - One pair of matching quotes ("..." or '...') around a value is stripped.
//
// Files on disk are read and saved through the platform's file interface (platform/Files.h): a
// regular file of at most MaxFileBytes is read, and a save is crash-safe (Platform::SaveFile).
#pragma once

#include "platform/Files.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Framework {

class IniFile {
public:
    // The largest file read, in bytes: far above any real settings file. A larger one reads as
    // EFBIG (Load fails, so WriteString never rewrites it), so that a damaged or hostile file of
    // hundreds of megabytes is neither held in memory nor copied on every save.
    static constexpr std::size_t MaxFileBytes = std::size_t{1} << 20;

    struct Line {
        std::string text;   // without its line ending
        std::string ending; // "\r\n", "\n", "\r" or "" (only the last line may have none)
    };

    IniFile() = default;

    // Splits bytes into lines. Serialize() gives the same bytes back.
    static IniFile Parse(std::string_view bytes);
    std::string Serialize() const;

    // Replaces the content with the file at `path`, a regular file of at most MaxFileBytes. A
    // missing file gives an empty file and true; any other read failure gives an empty file and
    // false, with errno set to the reader's result (EISDIR for a folder, EINVAL for anything else
    // that is not a regular file, EFBIG when it is larger than MaxFileBytes).
    bool Load(const std::string& path, Platform::FileOps& ops = Platform::FileOps::Default());
    // Platform::SaveFile of the serialized lines: crash-safe, or in place where no temporary file
    // can be made. False, with errno set by the step that failed.
    bool Save(const std::string& path, Platform::FileOps& ops = Platform::FileOps::Default()) const;

    // The value of `key` in `section` (quotes stripped), or nothing when there is no such key.
    std::optional<std::string> GetString(std::string_view section, std::string_view key) const;
    // The value read as an integer (ParseInt), `defaultValue` for a missing key or empty value.
    std::int32_t GetInt(std::string_view section, std::string_view key, std::int32_t defaultValue) const;

    // Sets one key in memory: replaces the value on the existing key's line (keeping the text up
    // to the '=' and the blanks after it, so the key keeps its spelling), or inserts "key=value"
    // after the last key line of the section (right after its header when it has none), or
    // appends a new section with the key at the end. New lines take the file's first line ending
    // ("\n" for a file without any). Blanks around `section` and `key` are ignored.
    // False (nothing changed) when the names cannot be written as given: an empty key, a key
    // with '=' or starting with '[' or ';', a section with ']', or any line break in the three.
    bool Set(std::string_view section, std::string_view key, std::string_view value);

    const std::vector<Line>& Lines() const { return lines_; }

    // The profile integer: blanks, then an optional sign, then decimal digits or "0x" and hex
    // digits; parsing stops at the first other character ("12abc" is 12, "abc" is 0). An empty
    // value gives `defaultValue`. The result wraps modulo 2^32 to int32 ("4294967297" is 1).
    static std::int32_t ParseInt(std::string_view value, std::int32_t defaultValue);

    // Reads one int from the file at `path` (the default when the file or key is missing).
    static std::int32_t ReadInt(const std::string& path, std::string_view section, std::string_view key,
                                std::int32_t defaultValue, Platform::FileOps& ops = Platform::FileOps::Default());
    // Writes one key: re-reads the file, sets the key, saves crash-safely. The file (and the
    // section) is created when missing; a symbolic link is followed and its target replaced.
    // False when the file exists but cannot be read (errno as Load), the names are not writable
    // (Set; errno EINVAL), or the save fails (errno as Save).
    static bool WriteString(const std::string& path, std::string_view section, std::string_view key,
                            std::string_view value, Platform::FileOps& ops = Platform::FileOps::Default());

private:
    // Index of the first header line of `section`, or npos.
    std::size_t FindSection(std::string_view section) const;
    // Index of the first key line of `key` in the section starting at header `sectionLine`.
    std::size_t FindKey(std::size_t sectionLine, std::string_view key) const;
    // The ending to give new lines.
    std::string NewLineEnding() const;

    std::vector<Line> lines_;
};

} // namespace Framework
