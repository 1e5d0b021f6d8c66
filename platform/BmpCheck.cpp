/*
 * Judges a bitmap held in memory from its headers, without decoding a pixel. IsWellFormedBmp
 * checks the length and the "BM" mark, has ReadInfoHeader fill a BmpInfo, then tests the sides,
 * the depth with its compression, the colour count and the pixel offset, giving up at the first
 * that fails. The order matters: fields are read after a length test that covers them, and the row
 * arithmetic relies on the ranges tested before it.
 */
#include "platform/BmpCheck.h"

#include <cstdint>
#include <cstdlib>

namespace Platform {

namespace {

std::uint32_t ReadU16(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8;
}
// Joins two little-endian halves whatever the host's byte order or the alignment of `p`: 36 00 00
// 00 gives 54.
std::uint32_t ReadU32(const unsigned char* p) {
    return ReadU16(p) | ReadU16(p + 2) << 16;
}
std::int32_t ReadS32(const unsigned char* p) {
    return static_cast<std::int32_t>(ReadU32(p));
}
std::int32_t ReadS16(const unsigned char* p) {
    return static_cast<std::int16_t>(ReadU16(p));
}

constexpr std::size_t FileHeaderSize = 14;
constexpr std::uint32_t CompressionNone = 0;
constexpr std::uint32_t CompressionRle8 = 1;
constexpr std::uint32_t CompressionRle4 = 2;
constexpr std::uint32_t CompressionBitFields = 3;
constexpr std::uint32_t CompressionAlphaBitFields = 6;

// What the info header says, as far as the check needs it.
struct BmpInfo {
    std::uint32_t size = 0; // of the info header, bytes
    std::int64_t width = 0;
    std::int64_t height = 0; // negative for top-down files
    std::uint32_t bitCount = 0;
    // Keeps this default for the 12-byte header, which has no such field.
    std::uint32_t compression = CompressionNone;
    std::uint32_t colorsUsed = 0;
};

// Reads the info header after the file header; false for a size SDL cannot read or a file too
// short to hold it.
bool ReadInfoHeader(const unsigned char* bytes, std::size_t size, BmpInfo& info) {
    // The caller has made sure of 26 bytes, enough for this field and a whole 12-byte header; the
    // longer headers need the length test below before their fields are read.
    info.size = ReadU32(bytes + 14);
    const unsigned char* header = bytes + FileHeaderSize;
    if (info.size == 12) { // OS/2 core header: 16-bit sizes
        info.width = ReadS16(header + 4);
        info.height = ReadS16(header + 6);
        info.bitCount = ReadU16(header + 10);
    } else if (info.size == 40 || info.size == 52 || info.size == 56 || info.size == 64 || info.size == 108 ||
               info.size == 124) {
        if (size < FileHeaderSize + info.size) {
            return false;
        }
        info.width = ReadS32(header + 4);
        info.height = ReadS32(header + 8);
        info.bitCount = ReadU16(header + 14);
        info.compression = ReadU32(header + 16);
        info.colorsUsed = ReadU32(header + 32);
    } else {
        return false;
    }
    return size >= FileHeaderSize + info.size;
}

// A depth SDL reads, with a compression it supports for that depth.
bool IsReadableDepth(std::uint32_t bitCount, std::uint32_t compression) {
    switch (bitCount) {
    case 1:
    case 24:
        return compression == CompressionNone;
    case 4:
        return compression == CompressionNone || compression == CompressionRle4;
    case 8:
        return compression == CompressionNone || compression == CompressionRle8;
    case 16:
    case 32:
        return compression == CompressionNone || compression == CompressionBitFields ||
               compression == CompressionAlphaBitFields;
    default:
        return false;
    }
}

} // namespace

bool IsWellFormedBmp(const void* data, std::size_t size) {
    if (data == nullptr || size < FileHeaderSize + 12) {
        return false;
    }
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (bytes[0] != 'B' || bytes[1] != 'M') {
        return false;
    }
    BmpInfo info;
    if (!ReadInfoHeader(bytes, size, info)) {
        return false;
    }
    // The height is held in 64 bits, so even -2147483648 can be negated.
    const std::int64_t rows = info.height < 0 ? -info.height : info.height;
    if (info.width < 1 || info.width > BmpMaxSide || rows < 1 || rows > BmpMaxSide) {
        return false;
    }
    if (!IsReadableDepth(info.bitCount, info.compression)) {
        return false;
    }
    const bool runLength = info.compression == CompressionRle4 || info.compression == CompressionRle8;
    // Compressed files are stored bottom-up only.
    if (runLength && info.height < 0) {
        return false;
    }
    // The depth is 1, 4 or 8 here, so the limit is 2, 16 or 256 colours; a count of 0 passes.
    if (info.bitCount <= 8 && info.colorsUsed > (1u << info.bitCount)) {
        return false;
    }
    const std::uint64_t pixelOffset = ReadU32(bytes + 10);
    if (pixelOffset < FileHeaderSize + info.size || pixelOffset >= size) {
        return false;
    }
    // The length of run-length data does not follow from width and height, so only its offset is
    // checked.
    if (!runLength) {
        // Rounds a row up to whole 32-bit words: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 =
        // 3 words, 12 bytes.
        const std::uint64_t stride = ((static_cast<std::uint64_t>(info.width) * info.bitCount + 31) / 32) * 4;
        if (pixelOffset + stride * static_cast<std::uint64_t>(rows) > size) {
            return false;
        }
    }
    return true;
}

} // namespace Platform
