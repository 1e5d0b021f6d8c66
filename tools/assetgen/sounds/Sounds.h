// The game's music and sound effects, synthesised from note lists and recipes.
#pragma once

#include <filesystem>

namespace assetgen {

// Writes the four .mp3 pieces (LAME) and the eleven 16-bit PCM .wav effects into `dir`.
// False (with a message on stderr) when a file cannot be written.
bool WriteSounds(const std::filesystem::path& dir);

} // namespace assetgen
