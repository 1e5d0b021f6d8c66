// The game's icon for the desktop menu, the task bar and the window: the logo's round badge with
// its leaping fish, alone on a transparent ground, written as PNG.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace assetgen {

// Straight (not premultiplied) RGBA, rows top to bottom.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

// The icon at size x size pixels (size >= 1), painted at four times the size and averaged down,
// so that the badge's edge is smooth at every size.
RgbaImage PaintIcon(int size);

// Writes `image` as an 8-bit RGBA PNG. False (with a message on stderr) when it cannot.
bool WritePng(const std::filesystem::path& path, const RgbaImage& image);

// Writes "<resourceDir>/icon.png" (64 x 64, the window's icon) and, when iconsDir is not empty,
// "<iconsDir>/<N>x<N>/apps/wadamoku.png" for N = 32, 64, 256 (a hicolor icon theme folder).
bool WriteIcons(const std::filesystem::path& resourceDir, const std::filesystem::path& iconsDir);

} // namespace assetgen
