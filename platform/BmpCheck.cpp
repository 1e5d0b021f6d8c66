#include "platform/BmpCheck.h"

#include <cstdint>
#include <cstdlib>

namespace Platform {

namespace {

std::uint32_t ReadU16(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8;
}
std::uint32_t ReadU32(const unsigned char* p) {
    return ReadU16(p) | ReadU16(p + 2) << 16;
}
std::int32_t ReadS32(const unsigned char* p) {
    return static_cast<std::int32_t>(ReadU32(p));
}
std::int32_t ReadS16(const unsigned char* p) {
    return static_cast<std::int16_t>(ReadU16(p));
}

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kCompressionNone = 0;
constexpr std::uint32_t kCompressionRle8 = 1;
constexpr std::uint32_t kCompressionRle4 = 2;
constexpr std::uint32_t kCompressionBitFields = 3;
constexpr std::uint32_t kCompressionAlphaBitFields = 6;

} // namespace

bool IsWellFormedBmp(const void* data, std::size_t size) {
    if (data == nullptr || size < kFileHeaderSize + 12) {
        return false;
    }
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (bytes[0] != 'B' || bytes[1] != 'M') {
        return false;
    }
    const std::uint64_t pixelOffset = ReadU32(bytes + 10);
    const std::uint32_t infoSize = ReadU32(bytes + 14);
    const unsigned char* info = bytes + kFileHeaderSize;

    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint32_t bitCount = 0;
    std::uint32_t compression = kCompressionNone;
    std::uint32_t colorsUsed = 0;
    if (infoSize == 12) { // OS/2 core header: 16-bit sizes
        width = ReadS16(info + 4);
        height = ReadS16(info + 6);
        bitCount = ReadU16(info + 10);
    } else if (infoSize == 40 || infoSize == 52 || infoSize == 56 || infoSize == 64 || infoSize == 108 ||
               infoSize == 124) {
        if (size < kFileHeaderSize + infoSize) {
            return false;
        }
        width = ReadS32(info + 4);
        height = ReadS32(info + 8);
        bitCount = ReadU16(info + 14);
        compression = ReadU32(info + 16);
        colorsUsed = ReadU32(info + 32);
    } else {
        return false;
    }
    if (size < kFileHeaderSize + infoSize) {
        return false;
    }
    const std::int64_t rows = height < 0 ? -height : height;
    if (width < 1 || width > kBmpMaxSide || rows < 1 || rows > kBmpMaxSide) {
        return false;
    }
    switch (bitCount) {
    case 1:
    case 24:
        if (compression != kCompressionNone) {
            return false;
        }
        break;
    case 4:
        if (compression != kCompressionNone && compression != kCompressionRle4) {
            return false;
        }
        break;
    case 8:
        if (compression != kCompressionNone && compression != kCompressionRle8) {
            return false;
        }
        break;
    case 16:
    case 32:
        if (compression != kCompressionNone && compression != kCompressionBitFields &&
            compression != kCompressionAlphaBitFields) {
            return false;
        }
        break;
    default:
        return false;
    }
    // Compressed files are stored bottom-up only.
    if ((compression == kCompressionRle4 || compression == kCompressionRle8) && height < 0) {
        return false;
    }
    if (bitCount <= 8 && colorsUsed > (1u << bitCount)) {
        return false;
    }
    if (pixelOffset < kFileHeaderSize + infoSize || pixelOffset >= size) {
        return false;
    }
    if (compression == kCompressionNone || compression == kCompressionBitFields ||
        compression == kCompressionAlphaBitFields) {
        const std::uint64_t stride = ((static_cast<std::uint64_t>(width) * bitCount + 31) / 32) * 4;
        if (pixelOffset + stride * static_cast<std::uint64_t>(rows) > size) {
            return false;
        }
    }
    return true;
}

} // namespace Platform
