// The game's icon for the desktop menu, the task bar and the window: the logo's round badge with
// its leaping fish, alone on a transparent ground, written as PNG.
#pragma once

#include "images/Canvas.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace assetgen {

// Straight (not premultiplied) RGBA, rows top to bottom.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

// How the badge sits in an icon: its diameter as a share of the icon's side, and the ground
// around it (transparent, or an opaque colour that also shows through the badge's soft edge).
struct IconStyle {
    double badgeShare = 1.0;
    std::optional<Rgb> ground; // none: transparent
};

// The icon at size x size pixels (size >= 1), painted at four times the size and averaged down,
// so that the badge's edge is smooth at every size. By default the badge fills the icon, with
// half a pixel to spare, on a transparent ground.
RgbaImage PaintIcon(int size, const IconStyle& style = {});

// Writes `image` as an 8-bit RGBA PNG. False (with a message on stderr) when it cannot.
bool WritePng(const std::filesystem::path& path, const RgbaImage& image);

// Writes "<resourceDir>/icon.png" (64 x 64, the window's icon) and, when iconsDir is not empty,
// "<iconsDir>/<N>x<N>/apps/wadamoku.png" for N = 32, 64, 256 (a hicolor icon theme folder).
bool WriteIcons(const std::filesystem::path& resourceDir, const std::filesystem::path& iconsDir);

// The web page's icons in `dir`: icon-192.png and icon-512.png (the badge alone, as on the
// desktop), icon-maskable-512.png (the badge within the middle 80 % that a phone's mask always
// keeps, on the page's ground colour) and apple-touch-icon.png (180 x 180, opaque, as iOS wants).
bool WriteWebIcons(const std::filesystem::path& dir);

} // namespace assetgen
