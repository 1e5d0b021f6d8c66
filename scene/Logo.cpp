#include "scene/Logo.h"

#include "framework/Application.h"
#include "game/PlayField.h"
#include "platform/Kit.h"
#include "resource/Catalogue.h"
#include "resource/DrawRoutines.h"
#include "scene/Title.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Scene {

namespace {

// Tile size when the picture has not been loaded (the catalogue's frame size).
constexpr std::int32_t DefaultTileSize = 32;

// The logo world's origin is the screen's top-left corner, so metres map to pixels directly.
float Metres(std::int32_t pixels) {
    return Game::PixelsToMetres(pixels);
}
int Pixels(float metres) {
    return Game::MetresToPixels(metres);
}

b2Body* CreateBody(b2World& world, const b2Vec2& position, float density) {
    b2BodyDef def;
    def.position = position;
    // A density of 0 makes the body immovable.
    def.type = density == 0.0f ? b2_staticBody : b2_dynamicBody;
    return world.CreateBody(&def);
}

void AddShape(b2Body* body, const b2Shape& shape, float friction, float restitution, float density) {
    b2FixtureDef def;
    def.shape = &shape;
    def.friction = friction;
    def.restitution = restitution;
    def.density = density;
    body->CreateFixture(&def);
    body->ResetMassData();
}

// Box2D keeps a skin of b2_polygonRadius around every polygon and collides the skins, so a box's
// polygon is made smaller than the box it stands for. By the skin alone, boxes set edge to edge
// would overlap by two skins, more than the overlap the solver tolerates (b2_linearSlop), and
// push each other apart. Less a quarter of the slop, they overlap by half of it: in contact from
// the first step, yet never pushed. So the ground meets the bottom row, and each tile the one it
// stands on (gravity is never more than 8 degrees from the vertical).
constexpr float ContactShrink = b2_polygonRadius - 0.25f * b2_linearSlop;
// Side by side, tiles stand half a slop apart instead (a twentieth of a pixel): boxes that merely
// meet press on nothing, but skins in contact would tie each column to the next by friction, and
// the solver's settling of one column would tip its neighbours, so that the picture shifted
// sideways by most of a pixel under straight-down gravity. A push closes the gap at once.
constexpr float SideShrink = b2_polygonRadius + 0.25f * b2_linearSlop;

float Shrunk(float halfSize, float by) {
    return std::max(halfSize - by, b2_linearSlop);
}

// A box whose polygon has the given half sizes (the skin comes on top).
b2Body* CreateBox(b2World& world, const b2Vec2& position, float polygonHalfWidth, float polygonHalfHeight,
                  float friction, float restitution, float density) {
    b2Body* body = CreateBody(world, position, density);
    b2PolygonShape box;
    box.SetAsBox(polygonHalfWidth, polygonHalfHeight);
    AddShape(body, box, friction, restitution, density);
    return body;
}

b2Body* CreateCircle(b2World& world, const b2Vec2& position, float radius, float friction, float restitution,
                     float density) {
    b2Body* body = CreateBody(world, position, density);
    b2CircleShape circle;
    circle.m_radius = radius;
    AddShape(body, circle, friction, restitution, density);
    return body;
}

// Where a released tile is drawn: its body's position to the nearest whole pixel, and its body's
// angle, or upright while that turn moves no corner by half a pixel. So the picture stays whole
// until a tile has really moved away: truncated, the solver's settling by a hundredth of a pixel
// up or to the left would show as a whole-pixel step with a grey seam beside the tile, and the
// kit's rotated draw, given a turn of a few thousandths of a degree, drops a row or column of the
// picture.
struct TilePlace {
    int x;
    int y;
    double angle;
};

int NearestPixel(float metres) {
    return Game::Trunc(std::floor(static_cast<double>(metres * Game::PixelsPerMetre) + 0.5));
}

TilePlace PlaceOf(const b2Body& tile, std::int32_t w, std::int32_t h) {
    const b2Vec2 p = tile.GetPosition();
    const double angle = tile.GetAngle();
    const double halfDiagonal = 0.5 * std::hypot(static_cast<double>(w), static_cast<double>(h));
    const bool upright = std::fabs(std::remainder(angle, 2.0 * std::numbers::pi)) * halfDiagonal < 0.5;
    return {NearestPixel(p.x), NearestPixel(p.y), upright ? 0.0 : angle};
}

int Random(int max) {
    return Platform::GetKit().GetRandom(max);
}

void TileSize(std::int32_t* w, std::int32_t* h) {
    *w = Resource::logo[0].width > 0 ? Resource::logo[0].width : DefaultTileSize;
    *h = Resource::logo[0].height > 0 ? Resource::logo[0].height : DefaultTileSize;
}

} // namespace

Logo::Logo() {
    Resource::ChangeBgm(nullptr);

    const Framework::Application& app = Framework::Application::Instance();
    const std::int32_t W = app.screenWidth;
    const std::int32_t H = app.screenHeight;

    // Gravity: x from -2.0 to 2.0 in steps of 0.2, strength 15..35, upward 1 time in 256.
    const int r1 = Random(10);
    const int r2 = Random(10);
    const float gx = static_cast<float>(r1 - 10 + r2) * 0.2f;
    const int r3 = Random(10);
    const int r4 = Random(10);
    const float g = static_cast<float>(r3 + r4 + 15);
    const int r5 = Random(255);
    const float gy = r5 != 0 ? g : -g;

    world = std::make_unique<b2World>(b2Vec2(gx, gy));
    world->SetAllowSleeping(true);

    // The ground's top edge lies at (H + 256) / 2 pixels, right under the bottom row of tiles.
    ground = CreateBox(*world, b2Vec2(Metres(W / 2), Metres(H)), Shrunk(Metres(W / 2), ContactShrink),
                       Shrunk(Metres((H - 256) / 2), ContactShrink), 0.5f, 0.8f, 0.0f);
    anchor = CreateCircle(*world, b2Vec2(Metres(W / 2), -3.0f), 3.0f, 1.0f, 2.0f, 0.0f);

    // The ball starts 30 pixels above the top edge, H / 2 - 64 .. H / 2 + 128 right of the anchor.
    const int r6 = Random(128);
    const int r7 = Random(64);
    const b2Vec2 ballPosition(Metres(r6 + r7 + (W + H) / 2 - 64), -3.0f);
    const int r8 = Random(10);
    const int r9 = Random(10);
    ball = CreateCircle(*world, ballPosition, 1.0f, 0.0f, 0.8f, static_cast<float>((r8 + r9 + 1) * 10));

    b2DistanceJointDef lineDef;
    lineDef.Initialize(anchor, ball, anchor->GetPosition(), ball->GetPosition() - b2Vec2(0.0f, 2.0f));
    line = static_cast<b2DistanceJoint*>(world->CreateJoint(&lineDef));

    // Very heavy tiles 1 time in 256.
    const int r10 = Random(255);
    const float tileDensity = r10 != 0 ? 0.1f : 1000.0f;

    std::int32_t w = 0;
    std::int32_t h = 0;
    TileSize(&w, &h);
    for (int j = 0; j < TileRows; ++j) {
        for (int i = 0; i < TileColumns; ++i) {
            const b2Vec2 position(Metres((W - 192) / 2 + i * w + w / 2), Metres((H - 256) / 2 + j * h + h / 2));
            const int p1 = Random(4);
            const int p2 = Random(4);
            const float restitution = 1.0f - static_cast<float>(p1 + p2) * 0.1f;
            const int q1 = Random(6);
            const int q2 = Random(6);
            const float friction = static_cast<float>(q1 + q2) * 0.1f;
            tiles[TileColumns * j + i] =
                CreateBox(*world, position, Shrunk(Metres(w / 2), SideShrink), Shrunk(Metres(h / 2), ContactShrink),
                          friction, restitution, tileDensity);
        }
    }

    fade = FadeStart;
}

Logo::~Logo() = default;

Framework::SceneBase* Logo::Update() {
    if (frame > ShowFrames) {
        closing = true;
    }

    Framework::SceneBase* next = this;
    if ((frame > 0 && fade <= 0) || Framework::Pressed(Framework::Button1)) {
        next = Framework::MakeScene<Title>();
    }

    if (closing) {
        fade = std::max(0, fade - 1);
        world->Step(Game::WorldTimeStep, Game::WorldVelocityIterations, Game::WorldPositionIterations);
        // The old library froze bodies that left its world box; they are far off the screen.
        Game::FreezeBodiesOutsideWorldBox(*world);
    }

    if (next == this && EscapePressed()) {
        next = nullptr;
    }
    return next;
}

void Logo::Draw() {
    Platform::Kit& kit = Platform::GetKit();
    const Framework::Application& app = Framework::Application::Instance();
    const std::int32_t W = app.screenWidth;
    const std::int32_t H = app.screenHeight;
    std::int32_t w = 0;
    std::int32_t h = 0;
    TileSize(&w, &h);

    // Fades in over the first 64 frames; after the release it fades out as `fade` drops
    // below 255 (the kit clamps the brightness).
    const int b = closing ? fade : frame * 4;
    kit.SetDrawBright(b, b, b);

    kit.DrawBox(0, 0, W, H, kit.GetColor(255, 255, 255), true);
    // The picture's place, which shows once the tiles have moved away.
    const int left = (W - 6 * w) / 2;
    const int top = (H - 8 * h) / 2;
    kit.DrawBox(left, top, left + 6 * w, top + 8 * h, kit.GetColor(223, 223, 223), true);

    const Platform::Color green = kit.GetColor(0, 255, 0);
    for (int j = 0; j < TileRows; ++j) {
        for (int i = 0; i < TileColumns; ++i) {
            const int k = TileColumns * j + i;
            if (closing) {
                const TilePlace at = PlaceOf(*tiles[k], w, h);
                kit.DrawRotatedImage(at.x, at.y, 1.0, at.angle, Resource::logo[k].handle, false, false);
                if (app.debugInfo) {
                    Resource::DrawRotatedBox(at.x, at.y, w, h, green, at.angle, false);
                }
            } else {
                // Edge to edge over the grey rectangle, at the bodies' starting positions.
                kit.DrawRotatedImage((W - 5 * w) / 2 + i * w, (H - 7 * h) / 2 + j * h, 1.0, 0.0,
                                     Resource::logo[k].handle, false, false);
            }
        }
    }

    const b2Vec2 a = line->GetAnchorA();
    const b2Vec2 c = line->GetAnchorB();
    kit.DrawLine(Pixels(a.x), Pixels(a.y), Pixels(c.x), Pixels(c.y), kit.GetColor(255, 0, 0), 2);

    const b2Vec2 hook = world->GetJointList()->GetAnchorB();
    kit.DrawRotatedImage(Pixels(hook.x), Pixels(hook.y), 1.0, ball->GetAngle(), Resource::fishhook[0].handle, true,
                         false);

    if (app.debugInfo) {
        const b2Vec2 p = ball->GetPosition();
        kit.DrawCircle(Pixels(p.x), Pixels(p.y), 10, kit.GetColor(255, 0, 0), false);
    }
}

} // namespace Scene
