// Units and mappings shared by every play-field object and by the physics worlds.
//
//  - Play-field pixels: x grows to the right from the screen's horizontal centre, y grows down.
//    The play-field point (x, y) is drawn at screen (W/2 + x, H/2 - 192 + y).
//  - Fixed point: positions and speeds of MovingObjects are int32 in 24.8 (pixels x 256). The
//    whole pixel is an arithmetic shift right by 8 (rounds toward minus infinity), so moving by
//    whole pixels keeps the fraction: 1.5 px - 3 px = -1.5 px, whose whole pixel is -2.
//  - Physics: 10 pixels a metre, y down (so body angles go to the rotated draw unchanged). Pixels
//    become metres in floating point; metres become pixels truncated toward zero.
#pragma once

#include "framework/Application.h"
#include "resource/Trunc.h"

#include <cstdint>

class b2World;

namespace Game {

// ---- 24.8 fixed point ---------------------------------------------------------------------------
constexpr std::int32_t FixedShift = 8;
constexpr std::int32_t FixedOne = 1 << FixedShift; // one pixel

constexpr std::int32_t ToFixed(std::int32_t pixels) {
    return pixels * FixedOne;
}
// Whole pixels of a fixed-point value (arithmetic shift: -384 gives -2).
constexpr std::int32_t WholePixels(std::int32_t fixed) {
    return fixed >> FixedShift;
}
// `fixed` with its whole-pixel part replaced by `pixels`; the low 8 bits stay.
constexpr std::int32_t WithWholePixels(std::int32_t fixed, std::int32_t pixels) {
    return pixels * FixedOne + (fixed & (FixedOne - 1));
}

// Truncation toward zero, the rule for every screen position computed in floating point.
using Resource::Trunc;

// ---- Physics units ------------------------------------------------------------------------------
constexpr float PixelsPerMetre = 10.0f;

constexpr float PixelsToMetres(std::int32_t pixels) {
    return static_cast<float>(pixels) / PixelsPerMetre;
}
// Truncated toward zero: -0.05 m is pixel 0. The product is formed in single precision, as the
// physics works in it, so that a pixel turned into metres comes back as the same pixel.
constexpr std::int32_t MetresToPixels(float metres) {
    return Trunc(metres * PixelsPerMetre);
}

// World parameters shared by the play world and the logo world.
constexpr float WorldTimeStep = 0.016666668f; // seconds per step, one step per update
constexpr std::int32_t WorldVelocityIterations = 10;
constexpr std::int32_t WorldPositionIterations = 10;
constexpr float WorldHalfExtent = 100.0f; // the bounding box is (-100, -100)..(100, 100) m

// The play world's bounding box: after a step, every enabled dynamic body that has a fixture
// whose box lies wholly outside (-100, -100)..(100, 100) m (touching the edge counts as outside)
// is stopped and disabled, and stays frozen. Call after every Step; never during one.
void FreezeBodiesOutsideWorldBox(b2World& world);

// ---- Screen mapping -----------------------------------------------------------------------------
// The play field's origin sits this many pixels above the screen's vertical centre.
constexpr std::int32_t PlayFieldOriginAboveCentre = 192;
// Play-field y of the pond's centre (screen H/2 + 144).
constexpr std::int32_t PondCentreY = 336;

// Screen pixel of a play-field pixel, with the current surface size.
inline std::int32_t ScreenX(std::int32_t playX) {
    return Framework::Application::Instance().screenWidth / 2 + playX;
}
inline std::int32_t ScreenY(std::int32_t playY) {
    return Framework::Application::Instance().screenHeight / 2 - PlayFieldOriginAboveCentre + playY;
}
// Screen pixel of a play-world point given in metres.
inline std::int32_t ScreenXOfMetres(float mx) {
    return ScreenX(MetresToPixels(mx));
}
inline std::int32_t ScreenYOfMetres(float my) {
    return ScreenY(MetresToPixels(my));
}

} // namespace Game
