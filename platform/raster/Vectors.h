// Pixels four at a time in 16-byte vectors, and the per-channel products the kit's pixel loops share.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

// The processor's own saturating byte add, where there is one.
#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Platform::Raster {

// ---- Pixels four at a time ----
//
// 16-byte vectors of the compilers' generic vector extension: SSE2 on x86-64 (which every x86-64
// has), SIMD128 in the web page.

using U32x4 = std::uint32_t __attribute__((vector_size(16)));
using U16x8 = std::uint16_t __attribute__((vector_size(16)));
using U8x16 = std::uint8_t __attribute__((vector_size(16)));

inline U32x4 Load4(const std::uint32_t* p) {
    U32x4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void Store4(std::uint32_t* p, U32x4 v) {
    std::memcpy(p, &v, sizeof v);
}

// v / 255 rounded down, exact for every v up to 255 * 255 (and the sum stays below 2^16).
inline U16x8 Div255(U16x8 v) {
    return (v + 1 + (v >> 8)) >> 8;
}

// Factors of one per-channel product: channel c becomes c * factor / 255 (rounded down). Masked
// with 0x00FF00FF, a pixel holds blue and red each in a 16-bit lane; shifted down by 8 and masked,
// green and alpha. The lanes' order in memory follows the machine's byte order.
struct ChannelFactors {
    U16x8 blueRed{};
    U16x8 greenAlpha{};

    ChannelFactors() = default;
    ChannelFactors(std::uint16_t r, std::uint16_t g, std::uint16_t b, std::uint16_t a) {
        constexpr bool little = std::endian::native == std::endian::little;
        const std::uint16_t low = little ? b : r;
        const std::uint16_t high = little ? r : b;
        const std::uint16_t lowGA = little ? g : a;
        const std::uint16_t highGA = little ? a : g;
        blueRed = U16x8{low, high, low, high, low, high, low, high};
        greenAlpha = U16x8{lowGA, highGA, lowGA, highGA, lowGA, highGA, lowGA, highGA};
    }
};

inline U32x4 MultiplyChannels(U32x4 p, const ChannelFactors& f) {
    const U16x8 br = Div255(std::bit_cast<U16x8>(p & 0x00FF00FFu) * f.blueRed);
    const U16x8 ga = Div255(std::bit_cast<U16x8>((p >> 8) & 0x00FF00FFu) * f.greenAlpha);
    return std::bit_cast<U32x4>(br) | (std::bit_cast<U32x4>(ga) << 8);
}

// The same product with factors of each pixel's own: `blueRed` holds blue's factor in bits 0-15
// and red's in bits 16-31 of each pixel's element, `greenAlpha` green's and alpha's.
inline U32x4 MultiplyEach(U32x4 p, U32x4 blueRed, U32x4 greenAlpha) {
    const U16x8 br = Div255(std::bit_cast<U16x8>(p & 0x00FF00FFu) * std::bit_cast<U16x8>(blueRed));
    const U16x8 ga = Div255(std::bit_cast<U16x8>((p >> 8) & 0x00FF00FFu) * std::bit_cast<U16x8>(greenAlpha));
    return std::bit_cast<U32x4>(br) | (std::bit_cast<U32x4>(ga) << 8);
}

inline U32x4 Splat(std::uint32_t v) {
    return U32x4{v, v, v, v};
}

using I32x4 = std::int32_t __attribute__((vector_size(16)));

// Each byte min(d + s, 255).
inline U32x4 AddSaturated(U32x4 d, U32x4 s) {
#if defined(__wasm_simd128__)
    return std::bit_cast<U32x4>(wasm_u8x16_add_sat(std::bit_cast<v128_t>(d), std::bit_cast<v128_t>(s)));
#elif defined(__SSE2__)
    return std::bit_cast<U32x4>(_mm_adds_epu8(std::bit_cast<__m128i>(d), std::bit_cast<__m128i>(s)));
#else
    const U8x16 d8 = std::bit_cast<U8x16>(d);
    const U8x16 sum = d8 + std::bit_cast<U8x16>(s);
    return std::bit_cast<U32x4>(sum | std::bit_cast<U8x16>(sum < d8));
#endif
}

// True when some bit of v is set.
inline bool AnySet(U32x4 v) {
#if defined(__wasm_simd128__)
    return wasm_v128_any_true(std::bit_cast<v128_t>(v));
#elif defined(__SSE2__)
    const __m128i bits = std::bit_cast<__m128i>(v);
    return _mm_movemask_epi8(_mm_cmpeq_epi8(bits, _mm_setzero_si128())) != 0xFFFF;
#else
    return (v[0] | v[1] | v[2] | v[3]) != 0;
#endif
}

} // namespace Platform::Raster
