#include "scene/Logo.h"

#include "platform/SdlKit.h"

#include "ResourceFixture.h"
#include "ScreenFixture.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <memory>
#include <numbers>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// A kit with scripted random draws: queued values first, then `fallback` (clamped to the asked
// maximum). Every draw's maximum is noted.
template <typename Base> class ScriptedRandom : public Base {
public:
    using Base::Base;

    int GetRandom(int max) override {
        maxima.push_back(max);
        int value = fallback;
        if (!queued.empty()) {
            value = queued.front();
            queued.pop_front();
        }
        return std::min(value, max);
    }

    std::deque<int> queued;
    int fallback = 1;
    std::vector<int> maxima;
};

using ScriptedRandomKit = ScriptedRandom<Platform::FakeKit>;
using Scene::Logo;

// Every random draw of a logo: r1..r5 as given (gravity), r6..r10 = 1, and for each tile
// p1 = p2 = 1 and q1 = q2 = `frictionDraw` (friction 0.2 x frictionDraw), except that the tiles
// listed in `frictionless` get q1 = q2 = 0.
std::deque<int> LogoDraws(const std::vector<int>& gravity, int frictionDraw,
                          const std::vector<int>& frictionless = {}) {
    std::deque<int> draws(gravity.begin(), gravity.end());
    draws.resize(10, 1);
    for (int tile = 0; tile < Logo::TileCount; ++tile) {
        const bool none = std::find(frictionless.begin(), frictionless.end(), tile) != frictionless.end();
        const int q = none ? 0 : frictionDraw;
        draws.insert(draws.end(), {1, 1, q, q});
    }
    return draws;
}

// Has the ball touched a tile yet?
bool BallTouchesATile(const Logo& logo) {
    for (const b2ContactEdge* edge = logo.ball->GetContactList(); edge != nullptr; edge = edge->next) {
        if (edge->contact->IsTouching() && edge->other != logo.anchor && edge->other != logo.ground) {
            return true;
        }
    }
    return false;
}

constexpr std::int32_t Button1 = Platform::BitButton1;
constexpr std::int32_t Escape = Platform::BitEscape;

class LogoTest : public ScreenTest::ScreenFixtureOf<ScriptedRandomKit> {
protected:
    void Use640x480() {
        Framework::Application::Instance().screenWidth = 640;
        Framework::Application::Instance().screenHeight = 480;
    }

    static std::vector<b2Vec2> Positions(const Logo& logo) {
        std::vector<b2Vec2> out;
        for (b2Body* tile : logo.tiles) {
            out.push_back(tile->GetPosition());
        }
        out.push_back(logo.ball->GetPosition());
        return out;
    }
};

// ---- Random draws and what they build -----------------------------------------------------------

TEST_F(LogoTest, DrawsItsRandomNumbersInAFixedOrder) {
    Logo logo;
    std::vector<int> expected = {10, 10, 10, 10, 255, 128, 64, 10, 10, 255};
    for (int tile = 0; tile < Logo::TileCount; ++tile) {
        expected.insert(expected.end(), {4, 4, 6, 6});
    }
    EXPECT_EQ(kit.maxima, expected);
}

struct WorldCase {
    const char* name;
    std::vector<int> draws; // r1..r10, then the first tile's p1, p2, q1, q2
    float gx;
    float gy;
    float ballX; // metres, 512x384
    float ballDensity;
    float tileDensity;
    float tileRestitution;
    float tileFriction;
};

class LogoWorldTest : public LogoTest, public ::testing::WithParamInterface<WorldCase> {};

TEST_P(LogoWorldTest, BuildsTheWorldFromTheDraws) {
    const WorldCase& c = GetParam();
    kit.queued.assign(c.draws.begin(), c.draws.end());
    Logo logo;

    const b2Vec2 gravity = logo.world->GetGravity();
    EXPECT_FLOAT_EQ(gravity.x, c.gx);
    EXPECT_FLOAT_EQ(gravity.y, c.gy);

    EXPECT_FLOAT_EQ(logo.ball->GetPosition().x, c.ballX);
    EXPECT_FLOAT_EQ(logo.ball->GetPosition().y, -3.0f);
    EXPECT_EQ(logo.ball->GetType(), b2_dynamicBody);
    EXPECT_FLOAT_EQ(logo.ball->GetFixtureList()->GetDensity(), c.ballDensity);

    const b2Fixture* tile = logo.tiles[0]->GetFixtureList();
    EXPECT_FLOAT_EQ(tile->GetDensity(), c.tileDensity);
    EXPECT_FLOAT_EQ(tile->GetRestitution(), c.tileRestitution);
    EXPECT_FLOAT_EQ(tile->GetFriction(), c.tileFriction);
    EXPECT_EQ(logo.tiles[0]->GetType(), b2_dynamicBody);
    EXPECT_EQ(logo.fade, 512);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LogoWorldTest,
    ::testing::Values(
        // (W + H) / 2 - 64 = 384 pixels: the ball sits r6 + r7 pixels further right.
        WorldCase{"Lowest", {0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0}, -2.0f, 15.0f, 38.4f, 10.0f, 0.1f, 1.0f, 0.0f},
        WorldCase{"Highest",
                  {10, 10, 10, 10, 255, 128, 64, 10, 10, 255, 4, 4, 6, 6},
                  2.0f,
                  35.0f,
                  57.6f,
                  210.0f,
                  0.1f,
                  0.2f,
                  1.2f},
        WorldCase{"Upward", {5, 5, 3, 2, 0, 6, 10, 1, 2, 7, 1, 2, 3, 4}, 0.0f, -20.0f, 40.0f, 40.0f, 0.1f, 0.7f, 0.7f},
        WorldCase{
            "HeavyTiles", {3, 4, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0}, -0.6f, 15.0f, 38.4f, 10.0f, 1000.0f, 1.0f, 0.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LogoTest, StaticBodiesAndTheRigidLine) {
    Logo logo;
    EXPECT_EQ(logo.ground->GetType(), b2_staticBody);
    EXPECT_EQ(logo.anchor->GetType(), b2_staticBody);
    EXPECT_EQ(logo.world->GetJointList(), logo.line);
    EXPECT_EQ(logo.line->GetBodyA(), logo.anchor);
    EXPECT_EQ(logo.line->GetBodyB(), logo.ball);
    const b2Vec2 anchorB = logo.line->GetAnchorB();
    EXPECT_FLOAT_EQ(anchorB.x, logo.ball->GetPosition().x);
    EXPECT_FLOAT_EQ(anchorB.y, -5.0f) << "2 m above the ball's centre";
    EXPECT_FLOAT_EQ(logo.line->GetMinLength(), logo.line->GetMaxLength()) << "a rigid rod";
}

// ---- Timing -------------------------------------------------------------------------------------

TEST_F(LogoTest, NothingMovesBeforeFrame241) {
    for (int draw : {1, 0}) { // downward and upward gravity
        SCOPED_TRACE(draw);
        kit.queued.assign({5, 5, 5, 5, draw});
        Logo logo;
        const auto start = Positions(logo);
        RunTo(logo, 241);
        EXPECT_FALSE(logo.closing);
        EXPECT_EQ(logo.fade, 512);
        const auto held = Positions(logo);
        for (std::size_t i = 0; i < start.size(); ++i) {
            EXPECT_EQ(held[i].x, start[i].x) << i;
            EXPECT_EQ(held[i].y, start[i].y) << i;
        }

        ASSERT_EQ(Frame(logo), &logo); // frame 241: released, first step
        EXPECT_TRUE(logo.closing);
        EXPECT_EQ(logo.fade, 511);
        const float ballMoved = logo.ball->GetPosition().y - start.back().y;
        // The ball falls with the gravity: down the screen, or up with the upward draw.
        EXPECT_EQ(ballMoved > 0.0f, draw != 0);
        EXPECT_NE(ballMoved, 0.0f);
    }
}

TEST_F(LogoTest, UpwardGravityCarriesTheTilesOffTheTopAndFreezesThem) {
    kit.queued.assign({5, 5, 10, 10, 0}); // gx = 0, gy = -35
    Logo logo;
    const float startY = logo.tiles[0]->GetPosition().y;
    RunTo(logo, 241 + 300);
    int frozen = 0;
    for (b2Body* tile : logo.tiles) {
        const b2Vec2 p = tile->GetPosition();
        EXPECT_LT(p.y, startY);
        // A tile wholly beyond an edge of the world box (+-100 m) stops where it crossed it.
        const float beyond = std::max(std::fabs(p.x), std::fabs(p.y));
        if (!tile->IsEnabled()) {
            ++frozen;
            EXPECT_GT(beyond, 100.0f);
            EXPECT_LT(beyond, 106.0f);
            EXPECT_EQ(tile->GetLinearVelocity().Length(), 0.0f);
        } else {
            EXPECT_LT(beyond, 102.0f);
        }
    }
    EXPECT_GT(frozen, 0);
}

TEST_F(LogoTest, FadeRunsOutThenTheTitleComes) {
    Logo logo;
    Framework::SceneBase* next = &logo;
    std::int32_t zeroAt = -1;
    while (next == &logo && logo.frame < 2000) {
        const std::int32_t f = logo.frame;
        next = Frame(logo);
        if (zeroAt < 0 && logo.fade == 0) {
            zeroAt = f;
        }
    }
    auto owned = Adopt(next, logo);
    EXPECT_EQ(zeroAt, 752);
    EXPECT_EQ(logo.frame - 1, 753) << "the update after the fade ran out";
    ASSERT_NE(owned, nullptr);
    EXPECT_STREQ(owned->SceneName(), "Title");
}

TEST_F(LogoTest, Button1AndEscape) {
    struct Case {
        const char* name;
        std::int32_t heldBefore; // bits already down in the frame before the scene's first
        std::int32_t atFrame;
        std::int32_t bits;
        const char* next; // nullptr: the program ends; "" : stays
    };
    const Case cases[] = {
        {"button 1 in the first update", 0, 0, Button1, "Title"},
        {"button 1 during the collapse", 0, 300, Button1, "Title"},
        {"button 1 held from before does not skip", Button1, 0, Button1, ""},
        {"escape while showing", 0, 10, Escape, nullptr},
        {"escape during the collapse", 0, 300, Escape, nullptr},
        {"button 1 wins over escape", 0, 300, Escape | Button1, "Title"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& app = Framework::Application::Instance();
        app.input = std::make_unique<Framework::InputControl>();
        app.input->Update(c.heldBefore);
        Logo logo;
        RunTo(logo, c.atFrame);
        kit.ClearCalls();
        Framework::SceneBase* next = Frame(logo, c.bits);
        if (c.next != nullptr && c.next[0] == '\0') {
            EXPECT_EQ(next, &logo);
            continue;
        }
        auto owned = Adopt(next, logo);
        if (c.next == nullptr) {
            EXPECT_EQ(next, nullptr);
        } else {
            ASSERT_NE(owned, nullptr);
            EXPECT_STREQ(owned->SceneName(), c.next);
        }
        if (c.atFrame == 0) {
            // The leaving frame is still drawn, at brightness 0.
            const auto bright = kit.CallsOf("SetDrawBright");
            ASSERT_FALSE(bright.empty());
            EXPECT_EQ(bright[0].ints, (std::vector<long long>{0, 0, 0}));
        }
    }
}

// ---- Drawing ------------------------------------------------------------------------------------

struct LayoutCase {
    std::int32_t width;
    std::int32_t height;
    int pictureLeft;
    int pictureTop;
    int groundTop;
};

class LogoLayoutTest : public LogoTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(LogoLayoutTest, PictureTilesAndGroundLineUp) {
    const LayoutCase& c = GetParam();
    Framework::Application::Instance().screenWidth = c.width;
    Framework::Application::Instance().screenHeight = c.height;
    Logo logo;

    const b2Body* ground = logo.ground;
    b2AABB box;
    ground->GetFixtureList()->GetShape()->ComputeAABB(&box, ground->GetTransform(), 0);
    EXPECT_NEAR(box.lowerBound.y * 10.0f, static_cast<float>(c.groundTop), 0.2f);
    EXPECT_NEAR(box.lowerBound.x, 0.0f, 0.1f);
    EXPECT_NEAR(box.upperBound.x * 10.0f, static_cast<float>(c.width), 0.2f);

    RunTo(logo, 100);
    kit.ClearCalls();
    ASSERT_EQ(Frame(logo), &logo);
    const auto boxes = kit.CallsOf("DrawBox");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].ints, (std::vector<long long>{0, 0, c.width, c.height, 0xFFFFFF, 1}));
    EXPECT_EQ(boxes[1].ints, (std::vector<long long>{c.pictureLeft, c.pictureTop, c.pictureLeft + 192,
                                                     c.pictureTop + 256, 0xDFDFDF, 1}));

    // Held tiles are drawn edge to edge over the grey place, on their bodies' starting points.
    for (int k = 0; k < Logo::TileCount; ++k) {
        SCOPED_TRACE(k);
        const auto draws = RotatedDrawsOf(Resource::logo[k].handle);
        ASSERT_EQ(draws.size(), 1u);
        const int x = c.pictureLeft + 32 * (k % 6) + 16;
        const int y = c.pictureTop + 32 * (k / 6) + 16;
        EXPECT_EQ(draws[0].ints[0], x);
        EXPECT_EQ(draws[0].ints[1], y);
        EXPECT_EQ(draws[0].reals[1], 0.0);
        const b2Vec2 p = logo.tiles[k]->GetPosition();
        EXPECT_EQ(static_cast<int>(p.x * 10.0f), x);
        EXPECT_EQ(static_cast<int>(p.y * 10.0f), y);
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, LogoLayoutTest,
                         ::testing::Values(LayoutCase{640, 480, 224, 112, 368}, LayoutCase{512, 384, 160, 64, 320},
                                           LayoutCase{640, 384, 224, 64, 320}));

// ---- Before the ball strikes -------------------------------------------------------------------

// The tiles are free from the release on: under a sideways pull a tile without friction slides
// away before the ball comes near, and the tiles standing on it go with it, leaving the rest of
// the pile behind. With friction, the same column stays with its neighbour.
TEST_F(LogoTest, ASidewaysPullSlidesAFrictionlessTileBeforeTheBallArrives) {
    struct Case {
        const char* name;
        std::int32_t width;
        std::int32_t height;
        std::vector<int> frictionless;
        float apartAtLeast; // pixels between the left column and the next, just before the ball strikes
        float apartAtMost;
    };
    const Case cases[] = {
        {"bottom-left tile without friction, 640x480", 640, 480, {42}, 4.0f, 1000.0f},
        {"bottom-left tile without friction, 512x384", 512, 384, {42}, 4.0f, 1000.0f},
        {"every tile with friction 0.6", 640, 480, {}, -1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Framework::Application::Instance().screenWidth = c.width;
        Framework::Application::Instance().screenHeight = c.height;
        kit.queued = LogoDraws({0, 0, 0, 0, 1}, 3, c.frictionless); // gx = -2, gy = 15
        Logo logo;
        RunTo(logo, 241);
        std::vector<b2Vec2> beforeTheStrike;
        for (int update = 0; !BallTouchesATile(logo); ++update) {
            ASSERT_LT(update, 600) << "the ball never struck";
            beforeTheStrike = Positions(logo);
            ASSERT_EQ(Frame(logo), &logo);
        }
        ASSERT_FALSE(beforeTheStrike.empty());
        for (int row = 0; row < Logo::TileRows; ++row) {
            const int k = Logo::TileColumns * row;
            const float apart = (beforeTheStrike[k + 1].x - beforeTheStrike[k].x) * 10.0f - 32.0f;
            EXPECT_GE(apart, c.apartAtLeast) << "row " << row;
            EXPECT_LE(apart, c.apartAtMost) << "row " << row;
        }
    }
}

struct RestCase {
    const char* name;
    std::int32_t width;
    std::int32_t height;
    std::vector<int> gravityDraws; // r1..r5
    int frictionDraw;              // q1 = q2 of every tile, as in LogoDraws
    std::vector<int> frictionless; // tiles with q1 = q2 = 0
};

void PrintTo(const RestCase& c, std::ostream* os) {
    *os << c.name;
}

// The logo on the headless SDL kit, whose picture is read back pixel by pixel.
class LogoPixelsTest : public ::testing::TestWithParam<RestCase> {
protected:
    void SetUp() override {
        const RestCase& c = GetParam();
        TestSupport::InstallApplication(application_, c.width, c.height, TestSupport::InputState::Fresh);
        Platform::SdlKitOptions options;
        options.headless = true;
        options.sound = false;
        kit = std::make_unique<ScriptedRandom<Platform::SdlKit>>(options);
        kit->SetScreenMode(c.width, c.height, 32, 60);
        ASSERT_EQ(kit->Init(), 0);
        kit->SetDrawTargetBackBuffer();
        Platform::SetKit(kit.get());
        // The logo sheet in greens and blues, none of them the grey of the picture's place.
        const std::vector<unsigned char> sheet =
            ResourceTest::MakeBmp(192, 256, [](int x, int y) { return static_cast<std::uint32_t>(x << 8 | y / 2); });
        int handles[Logo::TileCount] = {};
        ASSERT_EQ(kit->CreateDividedImageFromMemory(sheet.data(), sheet.size(), Logo::TileCount, Logo::TileColumns,
                                                    Logo::TileRows, 32, 32, false, handles),
                  0);
        for (int k = 0; k < Logo::TileCount; ++k) {
            Resource::logo[k] = Resource::ImageFrame{handles[k], 32, 32};
        }
    }

    void TearDown() override {
        for (Resource::ImageFrame& frame : Resource::logo) {
            frame = Resource::ImageFrame{};
        }
        application_.reset();
        Platform::SetKit(nullptr);
        if (kit) {
            kit->Shutdown();
        }
    }

    // One frame as the main loop runs it.
    static Framework::SceneBase* Frame(Logo& logo) {
        Framework::SceneBase* next = logo.RunFrame();
        Framework::Application::Instance().frameCount += 1;
        return next;
    }

    // Pixels of the grey (223, 223, 223) in the picture's place, as last drawn.
    int GreyPixels() {
        const RestCase& c = GetParam();
        const std::vector<Platform::Color> picture = kit->ReadPicture();
        const int left = (c.width - 192) / 2;
        const int top = (c.height - 256) / 2;
        int grey = 0;
        for (int y = top; y < top + 256; ++y) {
            for (int x = left; x < left + 192; ++x) {
                grey += picture[static_cast<std::size_t>(y * c.width + x)] == 0xDFDFDFu ? 1 : 0;
            }
        }
        return grey;
    }

    std::unique_ptr<ScriptedRandom<Platform::SdlKit>> kit;

private:
    std::optional<TestSupport::InstalledApplication> application_;
};

// Pulled straight down, no tile has anywhere to go: from the release until the ball strikes, the
// tiles are simulated (and settle by fractions of a pixel) but the picture stays whole, without a
// single grey pixel between them, whatever their friction.
TEST_P(LogoPixelsTest, ARestingPictureShowsNoGreyBeforeTheBallStrikes) {
    const RestCase& c = GetParam();
    kit->queued = LogoDraws(c.gravityDraws, c.frictionDraw, c.frictionless);
    Logo logo;
    // The held picture is not read, nor drawn: its updates alone run.
    while (logo.frame <= Logo::ShowFrames) {
        ASSERT_EQ(logo.Update(), &logo);
        ++logo.frame;
    }
    int restingUpdates = 0;
    for (;;) {
        ASSERT_LT(restingUpdates, 600) << "the ball never struck";
        ASSERT_EQ(Frame(logo), &logo);
        ASSERT_TRUE(logo.closing);
        if (restingUpdates == 0) {
            for (int k = 0; k < Logo::TileCount; ++k) {
                ASSERT_TRUE(logo.tiles[k]->IsAwake()) << "tile " << k << " is simulated from the release on";
            }
        }
        if (BallTouchesATile(logo)) {
            break;
        }
        ++restingUpdates;
        ASSERT_EQ(GreyPixels(), 0) << "update " << restingUpdates << " after the release";
    }
    EXPECT_GT(restingUpdates, 30) << "the ball swings in from off the screen";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LogoPixelsTest,
    ::testing::Values(RestCase{"Mid640x480", 640, 480, {5, 5, 5, 5, 1}, 1, {}},
                      RestCase{"WeakNoFriction640x480", 640, 480, {10, 0, 0, 0, 1}, 0, {}},
                      RestCase{"Mid512x384", 512, 384, {5, 5, 5, 5, 1}, 1, {}},
                      RestCase{"StrongSomeFrictionless512x384", 512, 384, {3, 7, 10, 10, 1}, 6, {0, 20, 42, 47}}),
    [](const auto& info) { return std::string(info.param.name); });

// A released tile is drawn at its body's position to the nearest pixel, and turned by its body's
// angle unless that turn moves no corner of the 32 x 32 picture by half a pixel (a corner lies
// 22.6 pixels from the middle).
TEST_F(LogoTest, ReleasedTilesAreDrawnToTheNearestPixelAndUprightWithinHalfAPixel) {
    struct Case {
        const char* name;
        b2Vec2 position; // metres
        float angle;
        int x;
        int y;
        double drawnAngle;
    };
    const Case cases[] = {
        {"on its pixel", {22.4f, 13.0f}, 0.0f, 224, 130, 0.0},
        {"a hair up and to the left", {22.3999f, 12.9999f}, 0.0f, 224, 130, 0.0},
        {"just under half a pixel down and right", {22.449f, 13.049f}, 0.0f, 224, 130, 0.0},
        {"half a pixel on", {22.451f, 13.051f}, 0.0f, 225, 131, 0.0},
        {"left of the screen", {-2.26f, -0.44f}, 0.0f, -23, -4, 0.0},
        {"turned 0.02 rad: corners 0.45 px", {22.4f, 13.0f}, 0.02f, 224, 130, 0.0},
        {"turned -0.02 rad", {22.4f, 13.0f}, -0.02f, 224, 130, 0.0},
        {"turned 0.023 rad: corners 0.52 px", {22.4f, 13.0f}, 0.023f, 224, 130, 0.023},
        {"turned -0.5 rad", {22.4f, 13.0f}, -0.5f, 224, 130, -0.5},
        {"a whole turn and a hair", {22.4f, 13.0f}, 2.0f * std::numbers::pi_v<float> + 0.01f, 224, 130, 0.0},
    };
    Logo logo;
    RunTo(logo, 242);
    ASSERT_TRUE(logo.closing);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logo.tiles[7]->SetTransform(c.position, c.angle);
        kit.ClearCalls();
        logo.Draw();
        const auto draws = RotatedDrawsOf(Resource::logo[7].handle);
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].ints[0], c.x);
        EXPECT_EQ(draws[0].ints[1], c.y);
        EXPECT_NEAR(draws[0].reals[1], c.drawnAngle, 1e-6);
    }
}

TEST_F(LogoTest, ReleasedTilesFollowTheirBodiesAndTheLineReachesTheHook) {
    Use640x480();
    Framework::Application::Instance().debugInfo = true;
    Logo logo;
    RunTo(logo, 300);
    kit.ClearCalls();
    ASSERT_EQ(Frame(logo), &logo);

    for (int k : {0, 17, 47}) {
        SCOPED_TRACE(k);
        const auto draws = RotatedDrawsOf(Resource::logo[k].handle);
        ASSERT_EQ(draws.size(), 1u);
        const b2Vec2 p = logo.tiles[k]->GetPosition();
        EXPECT_LE(std::fabs(static_cast<float>(draws[0].ints[0]) - p.x * 10.0f), 0.5f);
        EXPECT_LE(std::fabs(static_cast<float>(draws[0].ints[1]) - p.y * 10.0f), 0.5f);
        EXPECT_NEAR(draws[0].reals[1], logo.tiles[k]->GetAngle(), 0.03);
    }
    const auto hook = RotatedDrawsOf(Resource::fishhook[0].handle);
    ASSERT_EQ(hook.size(), 1u);
    const b2Vec2 end = logo.line->GetAnchorB();
    EXPECT_EQ(hook[0].ints[0], static_cast<int>(end.x * 10.0f));
    EXPECT_EQ(hook[0].ints[1], static_cast<int>(end.y * 10.0f));
    EXPECT_EQ(hook[0].ints[3], 1) << "the hook is drawn with transparency";
    const auto lines = kit.CallsOf("DrawLine");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].ints[2], hook[0].ints[0]);
    EXPECT_EQ(lines[0].ints[3], hook[0].ints[1]);
    EXPECT_EQ(lines[0].ints[5], 2);
    // Debug outlines: one rotated box per tile, and the ball's circle.
    EXPECT_EQ(kit.CountOf("DrawCircle"), 1);
    // The line keeps its length: it is a rigid rod.
    const b2Vec2 a = logo.line->GetAnchorA();
    EXPECT_NEAR((end - a).Length(), logo.line->GetLength(), 0.05f);
}

TEST_F(LogoTest, BrightnessRisesThenFollowsTheFade) {
    struct Case {
        std::int32_t frame;
        int bright; // passed on as it is; the kit clamps it to 255
    };
    // 4 x frame while showing; after the release the fade level, 512 - (frame - 240).
    const Case cases[] = {{0, 0}, {10, 40}, {63, 252}, {100, 400}, {240, 960}, {241, 511}, {600, 152}, {752, 0}};
    Logo logo;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        RunTo(logo, c.frame);
        kit.ClearCalls();
        ASSERT_EQ(Frame(logo), &logo);
        const auto bright = kit.CallsOf("SetDrawBright");
        ASSERT_EQ(bright.size(), 1u);
        EXPECT_EQ(bright[0].ints, (std::vector<long long>{c.bright, c.bright, c.bright}));
        // Set before anything is drawn.
        EXPECT_EQ(kit.calls.front().op, "SetDrawBright");
    }
}

} // namespace
