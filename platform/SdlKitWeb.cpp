// SdlKit in a web page (Emscripten): the window is the page's canvas, and the page, not the kit,
// takes it to full screen and paces the frames. Built in place of SdlKitDesktop.cpp.
#include "platform/SdlKitState.h"

#include <emscripten.h>

#include <cstddef>
#include <cstdint>

namespace Platform {

namespace {

// The off-screen surface's pixels (0xAARRGGBB words) as the canvas's bytes R, G, B, 255, in one
// pass that WebAssembly's SIMD runs four pixels at a time.
void ToCanvasBytes(const std::uint32_t* from, std::uint32_t* to, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t p = from[i];
        to[i] = 0xFF000000u | (p & 0x0000FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
    }
}

} // namespace

Uint32 TargetWindowFlags(bool /*windowed*/) {
    // The canvas keeps the picture's own size: the page scales it and takes it to full screen.
    return 0;
}

bool TargetTakesFullScreen() {
    return true; // the page switches to full screen itself (the browser allows it only there)
}

bool TargetShowsAtRefresh() {
    return true; // the page's display callback is the refresh; a wait would only block the browser
}

void SdlKit::State::PresentFrame() {
    // The page's benchmark reads the time spent showing frames (Module.presentMs).
    const double start = emscripten_get_now();
    PresentToWindow();
    EM_ASM({ Module['presentMs'] = (Module['presentMs'] || 0) + $0; }, emscripten_get_now() - start);
}

bool SdlKit::State::PresentToCanvas() {
    // The page's canvas is the picture's size. SDL's window surface would take a second copy and
    // a loop in JavaScript over every pixel; here the bytes in the right order go to the canvas
    // straight from the program's memory, in one putImageData.
    const int w = offscreen->w;
    const int h = offscreen->h;
    canvasBytes.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(offscreen->pixels) +
                                                                 static_cast<std::ptrdiff_t>(y) * offscreen->pitch);
        ToCanvasBytes(row, canvasBytes.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w),
                      static_cast<std::size_t>(w));
    }
    // clang-format off
    EM_ASM({
        var canvas = Module['canvas'];
        if (canvas.width !== $1 || canvas.height !== $2) { canvas.width = $1; canvas.height = $2; }
        var c = Module['wadamokuCanvas'] || (Module['wadamokuCanvas'] = {});
        if (c.ctx === undefined || c.canvas !== canvas) { c.ctx = canvas.getContext('2d'); c.canvas = canvas; }
        // A new view when the memory has grown (its buffer is then another).
        if (c.image === undefined || c.buffer !== HEAPU8.buffer || c.at !== $0 || c.image.width !== $1 ||
            c.image.height !== $2) {
            c.image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, $0, $1 * $2 * 4), $1, $2);
            c.buffer = HEAPU8.buffer; c.at = $0;
        }
        c.ctx.putImageData(c.image, 0, 0);
    }, canvasBytes.data(), w, h);
    // clang-format on
    return true;
}

} // namespace Platform
