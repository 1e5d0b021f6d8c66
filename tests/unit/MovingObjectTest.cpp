/*
 * Checks the arithmetic that places moving objects, the state a moving object starts in, and the
 * rule that disables physics bodies outside the world's box. Positions go from metres, at 10
 * pixels each, to play-field pixels and then to surface pixels, whose offset depends on the
 * application's current screen size. Finer positions are 24.8 fixed point, whose whole pixels can
 * be replaced without touching the low 8 bits. The parameterised physics test steps a small Box2D
 * world once before applying the box check, so movement during that step counts.
 */
#include "game/MovingObject.h"
#include "game/PlayField.h"

#include "GameFixture.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>

namespace GameTest {
namespace {

using Game::MetresToPixels;
using Game::WholePixels;

// ---- Play-field to screen ----------------------------------------------------------------------

struct ScreenCase {
    int width, height;
    int playX, playY;
    int screenX, screenY;
};

class PlayFieldScreenTest : public GameFixture, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(PlayFieldScreenTest, MapsPlayFieldPixelsToTheSurface) {
    const ScreenCase& c = GetParam();
    // The mapping reads the size from the application singleton, so both values must be set before
    // the calls below. Play-field x = 0 is the middle of the surface, and the 384-pixel height is
    // centred: at 640 x 480, y = 336 gives 336 + (480 - 384) / 2 = 384.
    Framework::Application::Instance().screenWidth = c.width;
    Framework::Application::Instance().screenHeight = c.height;
    EXPECT_EQ(Game::ScreenX(c.playX), c.screenX);
    EXPECT_EQ(Game::ScreenY(c.playY), c.screenY);
}

INSTANTIATE_TEST_SUITE_P(Layouts, PlayFieldScreenTest,
                         ::testing::Values(ScreenCase{512, 384, 0, 0, 256, 0}, ScreenCase{640, 480, 0, 0, 320, 48},
                                           ScreenCase{640, 384, -176, 4, 144, 4},
                                           ScreenCase{640, 480, 0, 336, 320, 384}));

TEST_F(GameFixture, MetrePointsMapThroughTruncatedPixels) {
    // 640 x 480: origin at (320, 48); -0.05 m is pixel 0, not -1.
    EXPECT_EQ(Game::ScreenXOfMetres(-0.05f), 320);
    // -0.19 m is -1.9 pixels, truncated to -1 before the offset is added: 48 - 1 = 47. Rounding
    // down would give 46.
    EXPECT_EQ(Game::ScreenYOfMetres(-0.19f), 47);
}

// ---- Units --------------------------------------------------------------------------------------

TEST(PlayFieldUnits, MetresBecomePixelsTruncatedTowardZero) {
    struct Case {
        float metres;
        int pixels;
    };
    // The fraction is dropped on both sides of zero: 19.5 becomes 19 and -19.5 becomes -19. Values
    // too large for an int saturate and NaN gives 0.
    const Case cases[] = {
        {-0.05f, 0},    {0.05f, 0}, {-0.15f, -1},     {1.95f, 19},       {-1.95f, -19},      {19.7f, 197},
        {-12.5f, -125}, {0.0f, 0},  {1e10f, INT_MAX}, {-1e10f, INT_MIN}, {std::nanf(""), 0}, // a body gone wild draws
                                                                                             // somewhere, not UB
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MetresToPixels(c.metres), c.pixels) << c.metres << " m";
    }
}

TEST(PlayFieldUnits, WholePixelPixelsSurviveTheRoundTripThroughMetres) {
    // Every pixel the game turns into metres must come back as the same pixel.
    for (int p = -1000; p <= 1000; ++p) {
        // Truncation makes this sensitive to float error: a product just under 3 would come back
        // as 2.
        ASSERT_EQ(MetresToPixels(Game::PixelsToMetres(p)), p);
    }
}

TEST(PlayFieldUnits, FixedPointKeepsTheFractionAcrossWholePixelMoves) {
    struct Case {
        int value;   // 24.8
        int movePx;  // whole pixels added
        int result;  // 24.8
        int wholePx; // arithmetic shift of the result
    };
    constexpr Case cases[] = {
        {384, -3, -384, -2}, // 1.5 px - 3 px = -1.5 px, whose whole pixel is -2
        {0, -1, -256, -1},   {-1, 0, -1, -1}, {255, 1, 511, 1}, {-208 * 256 + 77, 0, -208 * 256 + 77, -208},
    };
    for (const Case& c : cases) {
        const int moved = c.value + Game::ToFixed(c.movePx);
        EXPECT_EQ(moved, c.result);
        EXPECT_EQ(WholePixels(moved), c.wholePx);
        // A second route to the same result: the whole pixel of 384 is 1, so 1 - 3 = -2 is put
        // above the kept low bits 128, and -2 * 256 + 128 = -384.
        EXPECT_EQ(Game::WithWholePixels(c.value, WholePixels(c.value) + c.movePx), c.result);
    }
}

TEST(PlayFieldUnits, ReplacingTheWholePixelsKeepsTheLowBits) {
    EXPECT_EQ(Game::WithWholePixels(-300 * 256 + 200, -208), -208 * 256 + 200);
    EXPECT_EQ(Game::WithWholePixels(210 * 256 + 5, 208), 208 * 256 + 5);
}

TEST(MovingObjectBase, StartsZeroedAndUnscaled) {
    struct Probe : Game::MovingObject {
        std::int32_t Init() override { return 0; }
        std::int32_t Update() override { return 0; }
        std::int32_t Draw() override { return 0; }
    };
    auto probe = std::make_unique<Probe>();
    EXPECT_EQ(probe->x | probe->y | probe->vx | probe->vy | probe->maxRadialSpeed | probe->jumpSpeed |
                  probe->maxFallSpeed | probe->hitWidth | probe->hitHeight,
              0);
    EXPECT_FALSE(probe->active || probe->inWater || probe->facingLeft);
    EXPECT_EQ(probe->scale, 1.0);
}

// ---- The world's bounding box -------------------------------------------------------------------

struct BoxCase {
    const char* what;
    float x, y;   // body position, metres
    float vx, vy; // its velocity
    bool frozen;  // expected after one step
};

class WorldBoxTest : public ::testing::TestWithParam<BoxCase> {};

TEST_P(WorldBoxTest, DynamicBodiesWhollyOutsideAreStoppedAndDisabled) {
    const BoxCase& c = GetParam();
    b2World world(b2Vec2(0.0f, 0.0f));
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.position.Set(c.x, c.y);
    def.linearVelocity.Set(c.vx, c.vy);
    b2Body* body = world.CreateBody(&def);
    b2CircleShape circle;
    circle.m_radius = 1.0f;
    body->CreateFixture(&circle, 1.0f);

    // With zero gravity the body moves only by its own velocity. The step comes first because the
    // check goes by where the body ends up: one flying outwards from -100.5 must be caught, one
    // flying inwards from 101.5 spared.
    world.Step(Game::WorldTimeStep, Game::WorldVelocityIterations, Game::WorldPositionIterations);
    Game::FreezeBodiesOutsideWorldBox(world);
    EXPECT_EQ(!body->IsEnabled(), c.frozen) << c.what;
    if (c.frozen) {
        EXPECT_EQ(body->GetLinearVelocity().LengthSquared(), 0.0f) << c.what;
        // A frozen body stays where it was left.
        const b2Vec2 at = body->GetPosition();
        // `at` has to be a copy, since GetPosition returns a reference into the body. Box2D does
        // not move disabled bodies, so exact float comparison is fine.
        world.Step(Game::WorldTimeStep, Game::WorldVelocityIterations, Game::WorldPositionIterations);
        EXPECT_EQ(body->GetPosition().x, at.x) << c.what;
        EXPECT_EQ(body->GetPosition().y, at.y) << c.what;
    }
}

// The cases fit a box reaching 100 m from the centre and a circle of radius 1: at -100.5 the
// circle spans -101.5 to -99.5 and still overlaps, at 101.5 it begins at 100.5 and is outside.
INSTANTIATE_TEST_SUITE_P(Positions, WorldBoxTest,
                         ::testing::Values(BoxCase{"centre", 0.0f, 0.0f, 0.0f, 0.0f, false},
                                           BoxCase{"edge overlaps the box", 99.5f, 0.0f, 0.0f, 0.0f, false},
                                           BoxCase{"just inside on the left", -100.5f, 0.0f, 0.0f, 0.0f, false},
                                           BoxCase{"past the right side", 101.5f, 0.0f, 0.0f, 0.0f, true},
                                           BoxCase{"past the bottom", 0.0f, 102.0f, 0.0f, 0.0f, true},
                                           BoxCase{"past the top", 0.0f, -102.0f, 0.0f, 0.0f, true},
                                           BoxCase{"flying out to the left", -100.5f, 0.0f, -60.0f, 0.0f, true},
                                           BoxCase{"flying back in", 101.5f, 0.0f, -120.0f, 0.0f, false}));

TEST(WorldBox, StaticBodiesAreNeverFrozen) {
    b2World world(b2Vec2(0.0f, 10.0f));
    b2BodyDef def;
    def.position.Set(500.0f, 0.0f);
    // A default b2BodyDef makes a static body, which the check must leave enabled even at x = 500.
    b2Body* body = world.CreateBody(&def);
    b2CircleShape circle;
    circle.m_radius = 1.0f;
    body->CreateFixture(&circle, 0.0f);
    Game::FreezeBodiesOutsideWorldBox(world);
    EXPECT_TRUE(body->IsEnabled());
}

} // namespace
} // namespace GameTest
