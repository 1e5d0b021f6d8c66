// Encoding stereo music to MP3 with LAME.
#pragma once

#include <filesystem>
#include <vector>

namespace assetgen {

// Encodes the two channels (-1..1, equal length, SampleRate) as a VBR joint-stereo MPEG-1 layer III file.
// The first frame carries LAME's Info/Xing tag with the encoder delay and padding, so a gapless decoder
// returns exactly the samples given, which lets the game loop the piece without a gap.
// False (with a message on stderr) when encoding or writing fails.
bool WriteMp3File(const std::filesystem::path& path, const std::vector<float>& left, const std::vector<float>& right);

// LAME's VBR quality for the files written from now on: 0 (best, largest) to 9 (smallest); 4 unless
// set. The web page uses a smaller setting than the Linux game to keep its download small.
void SetMp3VbrQuality(float quality);

} // namespace assetgen
