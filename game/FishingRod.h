// The rod tip, the line and the hook. The rod owns its own physics world, which holds exactly
// two bodies - a static circle at the rod tip and the dynamic hook - joined by one rigid distance
// joint, the line. Changing the line's whole-pixel length rebuilds that joint.
//
// Through its MovingObject position the rod publishes the hook's centre in whole play-field
// pixels (x, y; the low 8 bits are 0 after every Update). hitWidth x hitHeight (24 x 24) around
// that centre is the hook box the angler tests against the fish.
#pragma once

#include "game/MovingObject.h"

#include <box2d/box2d.h>

#include <cstdint>
#include <memory>

namespace Game {

class FishingRod : public MovingObject {
public:
    static constexpr std::int32_t ShortestLine = 12800;          // 50 px in 24.8
    static constexpr std::int32_t LongestLine = 89600;           // 350 px in 24.8
    static constexpr double FirstLineAngle = 1.3089966666666666; // radians from +x toward +y
    static constexpr float TipRadius = 0.5f;                     // metres
    static constexpr float HookRestitution = 0.5f;
    static constexpr float HookDensity = 1.0f;
    static constexpr float HookAnchorAbove = 2.0f; // metres above the hook's centre, in the hook's frame
    static constexpr float KickForceUnit = 500.0f;
    static constexpr float KickTorqueUnit = 5000.0f;

    // `length` in whole pixels, tip in play-field pixels. Creates the world (gravity (0, 20) m/s^2,
    // no sleeping) and runs Init.
    FishingRod(std::int32_t length, std::int32_t tipX, std::int32_t tipY);
    // Destroys the world with every body and joint in it.
    ~FishingRod() override;

    // (Re)builds the tip body at (tipX, tipY), the hook at `lineLength` along FirstLineAngle from
    // it, and the line. Resets the flags. 0.
    std::int32_t Init() override;
    // One world step; then x, y = the hook's centre in whole pixels (24.8 with zero fraction).
    // With the --trace-hook option emits {"event":"hook","x":X,"y":Y}. 0.
    std::int32_t Update() override;
    // Line, hook picture, power marker (while charging), debug marks (debugInfo). 0.
    std::int32_t Draw() override;

    // Clamps `length` (24.8 px) in place to ShortestLine..LongestLine and sets reeledIn when it
    // reached the shortest line. When its whole-pixel part differs from lineLength's, the hook is
    // moved along the tip-to-hook direction to the new distance (its angle and velocities kept)
    // and the line is rebuilt. lineLength always takes the clamped value.
    void SetLineLength(std::int32_t& length);
    // A random jolt of strength a: three kit draws r1, r2, r3 in 0..2a shifted by -a, in that
    // order; force (r1, r2) x 500 N at the hook's position and torque r3 x 5000 N m. Both wake the
    // hook and act in the next step.
    void Kick(std::int32_t strength);
    // Replaces the line by a joint from the tip's position to the point 2 m above the hook's
    // centre, its rest length their present distance. Expects an unrotated hook.
    void RebuildLine();

    std::int32_t fishIndex = -1;  // fish the hook box overlapped at the last test, -1 for none
    std::int32_t touchFrames = 0; // consecutive updates with an overlap
    std::int32_t power = 0;       // strike power 0..7, selects the marker frame
    bool charging = false;        // the angler holds button 1: the power marker shows
    bool hooked = false;          // a fish is on the line
    bool reeledIn = false;        // the last SetLineLength ended at the shortest line
    std::int32_t tipX = 0;        // play-field pixels, where Init places the tip body
    std::int32_t tipY = 0;
    std::int32_t lineLength = 0; // 24.8 px, the length last applied

    std::unique_ptr<b2World> world; // owns the bodies and the joint below
    b2Body* tipBody = nullptr;
    b2Body* hookBody = nullptr;
    b2Joint* line = nullptr;
};

} // namespace Game
