// Player names as the board shows them: checked on submission and stored in Unicode's composed
// form (NFC), beside a look-alike key that keeps one name from passing for another.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Server {

// The most code points a name may have, counted in its NFC form.
constexpr std::size_t MaxNameCodePoints = 32;
// The most combining marks one letter may carry (in NFC, where the accents of European letters
// are part of the letter): enough for a Hebrew letter with its points or a Vietnamese one written
// decomposed, not for a tower of marks over the next rows of the table.
constexpr int MaxCombiningMarks = 3;

// Why `name` cannot be a player's name, as one sentence, or nullopt when it can. Refused: empty,
// not UTF-8, a control, line-breaking or bidirectional control character, longer than
// MaxNameCodePoints, nothing to see (only white space, U+2800 and default-ignorable characters
// such as U+200B or the Hangul filler), more than MaxCombiningMarks marks on a letter, and what
// ICU's spoof checker refuses at the moderately restrictive level: scripts mixed but for Latin
// with one other that cannot pass for it (so "太郎 Taro" passes, a Latin name with a Cyrillic
// letter does not), a repeated mark on one letter, digits of two scripts, a dot over a dotted
// letter. Markup is allowed: it is text (the server renders no HTML; the JSON library escapes it
// in answers).
std::optional<std::string> NameProblem(std::string_view name);

// The form stored and shown: `name` in NFC. Call only on a name NameProblem passed.
std::string NormalName(std::string_view name);

// The look-alike key of a name NameProblem passed: ICU's confusable skeleton of its case-folded
// NFC form, with default-ignorable characters dropped and each run of white space (U+2800 too)
// one space, none at the ends. "Taro", "TARO", "Tаro" with a Cyrillic а and "Taro " share one.
// Skeletons can change with ICU's data: keep NameSkeletonVersion() beside a stored one.
std::string NameSkeleton(std::string_view name);

// The ICU version that makes NameSkeleton(), e.g. "72.1".
std::string NameSkeletonVersion();

// Why a replay body cannot be stored as text (not UTF-8, a NUL or another control character but
// tab, CR and LF), or nullopt. The game's reader skips comments, so it would not see them.
std::optional<std::string> TextProblem(std::string_view text);

} // namespace Server
