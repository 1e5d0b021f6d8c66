// Player names as the board shows them: checked on submission, stored as the text given.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Server {

// The most code points a name may have.
constexpr std::size_t MaxNameCodePoints = 32;

// Why `name` cannot be a player's name (empty, too long, not UTF-8, a control character), or
// nullopt when it can. Markup is allowed: it is text (the server renders no HTML; the JSON
// library escapes it in answers).
std::optional<std::string> NameProblem(std::string_view name);

// Why a replay body cannot be stored as text (not UTF-8, a NUL or another control character but
// tab, CR and LF), or nullopt. The game's reader skips comments, so it would not see them.
std::optional<std::string> TextProblem(std::string_view text);

} // namespace Server
