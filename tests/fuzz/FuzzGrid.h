// How the image fuzz target reads its input: an .img file whose first two bytes (replaced by
// the bitmap signature when decoded) choose the frame grid instead. The seed writer uses the
// same rule so that every seed starts with a grid that fits its picture.
#pragma once

#include <cstdint>

namespace Fuzz {

struct Grid {
    int columns; // 1..8
    int rows;    // 1..8
    int width;   // 1..16 pixels
    int height;  // 1..16 pixels
};

inline Grid GridFromBytes(std::uint8_t first, std::uint8_t second) {
    return {1 + (first & 7), 1 + ((first >> 3) & 7), 1 + (second & 15), 1 + (second >> 4)};
}

inline void GridToBytes(const Grid& g, std::uint8_t& first, std::uint8_t& second) {
    first = static_cast<std::uint8_t>((g.columns - 1) | ((g.rows - 1) << 3));
    second = static_cast<std::uint8_t>((g.width - 1) | ((g.height - 1) << 4));
}

} // namespace Fuzz
