// Base of every object on the play field: the rod, the angler, the fish and the effects.
#pragma once

#include <cstdint>

namespace Game {

class MovingObject {
public:
    // Every int 0, every flag false, `scale` 1.0.
    MovingObject() = default;
    MovingObject(const MovingObject&) = delete;
    MovingObject& operator=(const MovingObject&) = delete;
    virtual ~MovingObject() = default;

    // Puts the object into its initial state. 0.
    virtual std::int32_t Init() = 0;
    // One update's work. 0.
    virtual std::int32_t Update() = 0;
    // Draws the object for the current frame. 0.
    virtual std::int32_t Draw() = 0;

    std::int32_t x = 0;              // position, play-field pixels in 24.8 fixed point
    std::int32_t y = 0;              //
    std::int32_t vx = 0;             // velocity, 24.8 fixed-point pixels per update (fish)
    std::int32_t vy = 0;             //
    std::int32_t maxRadialSpeed = 0; // fish: largest speed along x (24.8 per update)
    std::int32_t jumpSpeed = 0;      // fish: upward speed of a leap (24.8 per update)
    std::int32_t maxFallSpeed = 0;   // fish: largest falling speed (24.8 per update)
    std::int32_t hitWidth = 0;       // hit box, whole pixels
    std::int32_t hitHeight = 0;      //
    bool active = false;             // in play (fish: in the pond; effects: running)
    bool inWater = false;            // fish: in the water
    bool facingLeft = false;         // angler: faces left
    double scale = 1.0;              // drawing magnification
    std::int32_t frame = 0;          // image frame drawn last; set by each Draw that uses it
};

} // namespace Game
