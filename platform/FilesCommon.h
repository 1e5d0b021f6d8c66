// What platform/Files.cpp and the system's own Files*.cpp share. Only they include this header.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Platform::FilesCommon {

// The start of the names of `target`'s temporary files: "<file name of target>.tmp.".
std::string TempPrefix(const std::string& target);

// The pid of a temporary file name's tail "<pid>.<n>" (after TempPrefix) as CreateTemp writes it,
// both decimal with no sign and no other character; nothing when the tail is not of that form.
std::optional<long> TempOwnerPid(std::string_view tail);

} // namespace Platform::FilesCommon
