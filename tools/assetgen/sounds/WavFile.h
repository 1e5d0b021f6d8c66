// Writing 16-bit PCM mono WAV files.
#pragma once

#include <filesystem>
#include <vector>

namespace assetgen {

// Writes `samples` (-1..1, clamped) as a 16-bit little-endian PCM mono RIFF/WAVE file at `sampleRate`.
// False (with a message on stderr) when the file cannot be written.
bool WriteWavFile(const std::filesystem::path& path, const std::vector<float>& samples, int sampleRate);

} // namespace assetgen
