// One fish: it circles the pond on an ellipse, bobs at the water line, now and then leaps with a
// splash, and hangs on the hook once struck.
//
// Placement: `x` is the orbit radius r and `heading` the angle on the pond ellipse centred at
// play-field (0, 336) with radii r and r/4; `y` is the height of the fish's centre below the water
// line (negative above it). The water point, the surface above or below the centre, is at screen
// (W/2 + trunc(r cos heading), H/2 + 144 + trunc(0.25 r sin heading)).
#pragma once

#include "game/MovingObject.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace Game {

class EffectPool;
class FishingRod;
class FishManager;

// A box in play-field whole pixels.
struct PixelBox {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

class FishObj : public MovingObject {
public:
    static constexpr std::int32_t FrameSize = 32;    // one `fish` frame is 32 x 32
    static constexpr std::int32_t MinRadius = 16384; // 64 px: the first update pushes fish out to it
    static constexpr std::int32_t MaxRadius = 61440; // 240 px

    // Inactive until Init; owns a pool of two splash effects.
    FishObj();
    ~FishObj() override;

    // Random radius 16..240 px, depth 66..322 px, heading 0..6, turn rate 0.010..0.020; type 1,
    // points 0 (the scene sets both right after); active, in the water. 0.
    std::int32_t Init() override;
    // One frame of motion (a hooked fish only runs its splashes out). 0.
    std::int32_t Update() override;
    // An active, unhooked fish: the part above the water line (whole in the air), its ripple
    // ring, its marker and its splashes. 0.
    std::int32_t Draw() override;

    // The shadow on the water of a leaping fish.
    void DrawShadow();
    // A fish on the hook, hanging from the hook's centre, with its name and the points it brings.
    void DrawHooked();
    // The blinking target marker (only for the manager's target type).
    void DrawMarker();

    // Whole pixels of the water point in the play field, at the fish's heading or at another
    // `at` (radians) on the same orbit, for looking ahead.
    std::int32_t WaterPointX() const { return WaterPointX(heading); }
    std::int32_t WaterPointY() const { return WaterPointY(heading); }
    std::int32_t WaterPointX(double at) const;
    std::int32_t WaterPointY(double at) const;
    // The part of the hit box above the water line, which alone can be hooked, with the water
    // point at heading `at`; none while the whole box is under water (or it has no width).
    std::optional<PixelBox> HookableBox(double at) const;

    std::int32_t age = 0;                // updates since Init
    std::int32_t points = 0;             // the type's points
    double heading = 0.0;                // angle on the pond, radians
    std::int32_t depthKey = 0;           // trunc(sin heading x r): draw order, far fish first
    std::int32_t type = 0;               // row of FishTypeTable
    double turnRate = 0.0;               // radians per update, always positive
    std::int32_t maxSwimSpeed = 0;       // vertical speed limit in the water (24.8 per update)
    FishManager* manager = nullptr;      // the container, set once by it
    FishingRod* hook = nullptr;          // the rod that hooked the fish, or none
    std::unique_ptr<EffectPool> effects; // two splash slots
};

} // namespace Game
