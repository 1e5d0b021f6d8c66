// The game's pictures, drawn from text sources (pixel maps, palettes and drawing code).
#pragma once

#include <filesystem>

namespace assetgen {

// Writes every image of the catalogue as a 24-bit BMP into `dir`. False (with a message on
// stderr) when a file cannot be written.
bool WriteImages(const std::filesystem::path& dir);

} // namespace assetgen
