// The opening logo: the team's emblem as a grid of 6 x 8 tiles on white. After four seconds
// the tiles become boxes in a physics world of the scene's own and a heavy ball on a line
// swings down from above the top edge and smashes through them while the screen fades to
// black; then the title takes over. Button 1 skips, Escape ends the program.
//
// Physics: 10 pixels per metre, the world's origin at the screen's top-left corner, y down. The
// tiles are free from the release on; each is drawn where its body is, to the nearest pixel and
// upright until its turn moves a corner by half a pixel, so grey shows between tiles only where one
// has moved.
#pragma once

#include "framework/SceneBase.h"
#include "platform/Kit.h"
#include "scene/DrivenScreen.h"

#include <cstdint>
#include <memory>

class b2Body;
class b2DistanceJoint;
class b2World;

namespace Scene {

class Logo : public Framework::SceneBase, public DrivenScreen {
public:
    // Builds the world, drawing every random number from the kit's generator in a fixed order
    // (gravity, ball, tile density, then each tile's restitution and friction), and stops the
    // music.
    Logo();
    // Destroys the world whole, with every body and the joint.
    ~Logo() override;

    // Returns this, a new Title, or nullptr to end the program.
    Framework::SceneBase* Update() override;
    void Draw() override;
    const char* SceneName() const override { return "Logo"; }
    // Button 1 skips the logo.
    std::int32_t TapTowards(std::int32_t) const override { return Platform::BitButton1; }

    static constexpr int TileColumns = 6;
    static constexpr int TileRows = 8;
    static constexpr int TileCount = TileColumns * TileRows;
    // The picture holds still for this many updates; the world steps from the next one on.
    static constexpr std::int32_t ShowFrames = 240;
    // Fade level at the end of construction; it falls by 1 per update once released.
    static constexpr std::int32_t FadeStart = 512;

    std::unique_ptr<b2World> world;
    b2Body* ground = nullptr;        // static box along the bottom of the screen
    b2Body* anchor = nullptr;        // static circle above the top edge, the line's fixed end
    b2Body* ball = nullptr;          // dynamic circle, the swinging weight
    b2DistanceJoint* line = nullptr; // rigid rod from `anchor` to `ball`
    b2Body* tiles[TileCount] = {};   // tile 6 * row + column, row by row
};

} // namespace Scene
