#include "game/FishingRod.h"
#include "game/PlayField.h"
#include "platform/PortableMath.h"

#include "GameFixture.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

namespace GameTest {
namespace {

using Game::FishingRod;
using Game::MetresToPixels;
using Game::WholePixels;

// The angler's rod: tip 32 px right of and 96 px above its feet at (-208, 100), 200 px of line.
class FishingRodTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        rod = std::make_unique<FishingRod>(200, -176, 4);
    }

    void Step(int updates = 1) {
        for (int i = 0; i < updates; ++i) {
            rod->Update();
        }
    }

    b2DistanceJoint* Line() const { return static_cast<b2DistanceJoint*>(rod->line); }

    std::unique_ptr<FishingRod> rod;
};

TEST_F(FishingRodTest, ConstructionHangsTheHookAtItsFirstPosition) {
    const b2Vec2 hook = rod->hookBody->GetPosition();
    EXPECT_EQ(MetresToPixels(hook.x), -125); // 51 px right of the tip
    EXPECT_EQ(MetresToPixels(hook.y), 197);  // 193 px below it
    EXPECT_EQ(rod->x, -125 * 256);
    EXPECT_EQ(rod->y, 197 * 256);
    EXPECT_EQ(rod->lineLength, 200 * 256);
    EXPECT_EQ(rod->hitWidth, 24);
    EXPECT_EQ(rod->hitHeight, 24);
    EXPECT_EQ(rod->fishIndex, -1);
    EXPECT_FALSE(rod->hooked || rod->reeledIn || rod->charging);

    EXPECT_EQ(rod->tipBody->GetType(), b2_staticBody);
    EXPECT_EQ(rod->hookBody->GetType(), b2_dynamicBody);
    EXPECT_NEAR(rod->hookBody->GetMass(), 3.14159265f * 1.2f * 1.2f, 1e-3f);
    EXPECT_EQ(rod->world->GetJointList(), rod->line);
    EXPECT_EQ(rod->world->GetBodyCount(), 2);
    EXPECT_EQ(rod->world->GetJointCount(), 1);
}

TEST_F(FishingRodTest, TheLineIsARigidRodToTheAnchorAboveTheHook) {
    b2DistanceJoint* line = Line();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->GetMinLength(), line->GetLength());
    EXPECT_EQ(line->GetMaxLength(), line->GetLength());
    EXPECT_EQ(line->GetStiffness(), 0.0f);
    const b2Vec2 anchor = line->GetAnchorB();
    const b2Vec2 hook = rod->hookBody->GetPosition();
    EXPECT_NEAR(anchor.x, hook.x, 1e-5f);
    EXPECT_NEAR(anchor.y, hook.y - 2.0f, 1e-5f);
    EXPECT_NEAR(line->GetLength(), (anchor - rod->tipBody->GetPosition()).Length(), 1e-4f);
}

TEST_F(FishingRodTest, GravitySwingsTheHookLeftTowardTheVerticalBelowTheTip) {
    int previous = WholePixels(rod->x);
    for (int i = 0; i < 20; ++i) {
        Step();
        EXPECT_LE(WholePixels(rod->x), previous) << "update " << i;
        previous = WholePixels(rod->x);
    }
    EXPECT_LT(previous, -125);
    // It keeps swinging with nobody at the rod.
    Step(40);
    EXPECT_NE(WholePixels(rod->x), previous);
}

TEST_F(FishingRodTest, UpdatePublishesTheHookCentreInWholePixels) {
    for (int i = 0; i < 30; ++i) {
        Step();
        const b2Vec2 hook = rod->hookBody->GetPosition();
        ASSERT_EQ(rod->x & 0xFF, 0);
        ASSERT_EQ(rod->y & 0xFF, 0);
        ASSERT_EQ(WholePixels(rod->x), MetresToPixels(hook.x));
        ASSERT_EQ(WholePixels(rod->y), MetresToPixels(hook.y));
    }
}

TEST_F(FishingRodTest, TraceHookReportsEveryUpdateOnlyWhenAsked) {
    Step(3);
    EXPECT_TRUE(TraceOf("hook").empty());

    Framework::Application::Instance().options.traceHook = true;
    Step();
    const std::vector<std::string> lines = TraceOf("hook");
    ASSERT_EQ(lines.size(), 1u);
    const std::string expected = "\"event\":\"hook\",\"x\":" + std::to_string(WholePixels(rod->x)) +
                                 ",\"y\":" + std::to_string(WholePixels(rod->y)) + "}";
    EXPECT_NE(lines[0].find(expected), std::string::npos) << lines[0];
}

// ---- Line length --------------------------------------------------------------------------------

struct LengthCase {
    int requested; // 24.8 px
    int clamped;
    bool reeledIn;
};

class LineLengthTest : public FishingRodTest, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(LineLengthTest, ClampsInPlaceAndFlagsTheShortestLine) {
    const LengthCase& c = GetParam();
    int length = c.requested;
    rod->reeledIn = !c.reeledIn; // must be recomputed
    rod->SetLineLength(length);
    EXPECT_EQ(length, c.clamped);
    EXPECT_EQ(rod->lineLength, c.clamped);
    EXPECT_EQ(rod->reeledIn, c.reeledIn);
    // The hook now hangs the whole-pixel length from the tip.
    const b2Vec2 offset = rod->hookBody->GetPosition() - rod->tipBody->GetPosition();
    EXPECT_NEAR(offset.Length(), (c.clamped >> 8) / 10.0f, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Lengths, LineLengthTest,
                         ::testing::Values(LengthCase{12799, 12800, true}, LengthCase{12800, 12800, true},
                                           LengthCase{12801, 12801, false}, LengthCase{-5000, 12800, true},
                                           LengthCase{89599, 89599, false}, LengthCase{89600, 89600, false},
                                           LengthCase{89601, 89600, false}, LengthCase{INT_MAX, 89600, false},
                                           LengthCase{25600, 25600, false}));

TEST_F(FishingRodTest, AChangeInsideOneWholePixelNeitherMovesTheHookNorRebuildsTheLine) {
    Step(5);
    rod->line->GetUserData().pointer = 42; // a rebuilt joint would come without this mark
    const b2Vec2 before = rod->hookBody->GetPosition();
    const float angle = rod->hookBody->GetAngle();

    for (int length : {200 * 256 + 100, 200 * 256 + 255, 200 * 256}) {
        int requested = length;
        rod->SetLineLength(requested);
        EXPECT_EQ(rod->lineLength, length);
        EXPECT_EQ(rod->line->GetUserData().pointer, 42u);
        EXPECT_EQ(rod->hookBody->GetPosition().x, before.x);
        EXPECT_EQ(rod->hookBody->GetPosition().y, before.y);
        EXPECT_EQ(rod->hookBody->GetAngle(), angle);
    }
    int longer = 201 * 256;
    rod->SetLineLength(longer);
    EXPECT_NE(rod->line->GetUserData().pointer, 42u);
}

struct ShortenCase {
    int fromPx;
    int toPx;
};

class LineChangeTest : public FishingRodTest, public ::testing::WithParamInterface<ShortenCase> {};

TEST_P(LineChangeTest, KeepsTheDirectionSpinAndVelocityOfTheHook) {
    const ShortenCase& c = GetParam();
    int from = c.fromPx * 256;
    rod->SetLineLength(from);
    // Set the hook moving and spinning.
    kit.randomScript = {20, 3, 15};
    rod->Kick(10);
    Step(7);

    const b2Vec2 tip = rod->tipBody->GetPosition();
    const b2Vec2 hook = rod->hookBody->GetPosition();
    const float angle = rod->hookBody->GetAngle();
    const b2Vec2 velocity = rod->hookBody->GetLinearVelocity();
    const float spin = rod->hookBody->GetAngularVelocity();
    ASSERT_NE(spin, 0.0f);
    ASSERT_GT(velocity.Length(), 0.0f);

    int to = c.toPx * 256;
    rod->SetLineLength(to);

    const b2Vec2 moved = rod->hookBody->GetPosition();
    const float metres = c.toPx / 10.0f;
    EXPECT_NEAR((moved - tip).Length(), metres, 1e-4f);
    EXPECT_NEAR(std::atan2(moved.y - tip.y, moved.x - tip.x), std::atan2(hook.y - tip.y, hook.x - tip.x), 1e-5);
    EXPECT_EQ(rod->hookBody->GetAngle(), angle);
    EXPECT_EQ(rod->hookBody->GetLinearVelocity().x, velocity.x);
    EXPECT_EQ(rod->hookBody->GetLinearVelocity().y, velocity.y);
    EXPECT_EQ(rod->hookBody->GetAngularVelocity(), spin);

    // The new rest length runs to the point 2 m above the hook's centre as placed unrotated, not
    // to the centre; that anchor then turns with the hook.
    const b2Vec2 unrotatedAnchor = moved - b2Vec2(0.0f, 2.0f);
    EXPECT_NEAR(Line()->GetLength(), (unrotatedAnchor - tip).Length(), 1e-4f);
    EXPECT_GT(std::fabs(Line()->GetLength() - metres), 0.1f);
    const b2Vec2 anchor = Line()->GetAnchorB();
    EXPECT_NEAR(anchor.x, moved.x + 2.0f * std::sin(angle), 1e-4f);
    EXPECT_NEAR(anchor.y, moved.y - 2.0f * std::cos(angle), 1e-4f);
    EXPECT_EQ(rod->world->GetJointCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Changes, LineChangeTest,
                         ::testing::Values(ShortenCase{200, 100}, ShortenCase{200, 199}, ShortenCase{350, 50},
                                           ShortenCase{60, 350}));

// ---- Kick ---------------------------------------------------------------------------------------

struct KickCase {
    int strength;
    int r1, r2, r3; // the three draws, 0..2a
};

class KickTest : public FishingRodTest, public ::testing::WithParamInterface<KickCase> {};

TEST_P(KickTest, DrawsThreeRandomsInOrderForForceXForceYAndTorque) {
    const KickCase& c = GetParam();
    // Free the hook from the line and gravity so that one step shows the kick alone.
    rod->world->DestroyJoint(rod->line);
    rod->line = nullptr;
    rod->world->SetGravity(b2Vec2(0.0f, 0.0f));
    kit.ClearCalls();
    kit.randomScript = {c.r1, c.r2, c.r3};

    rod->Kick(c.strength);

    const long long range = 2LL * c.strength;
    EXPECT_EQ(kit.RandomMaxima(), (std::vector<long long>{range, range, range}));
    EXPECT_TRUE(rod->hookBody->IsAwake());
    Step();
    const float mass = rod->hookBody->GetMass();
    const float inertia = rod->hookBody->GetInertia();
    const float dt = Game::WorldTimeStep;
    const b2Vec2 v = rod->hookBody->GetLinearVelocity();
    EXPECT_NEAR(v.x, (c.r1 - c.strength) * 500.0f / mass * dt, 1e-3f);
    EXPECT_NEAR(v.y, (c.r2 - c.strength) * 500.0f / mass * dt, 1e-3f);
    EXPECT_NEAR(rod->hookBody->GetAngularVelocity(), (c.r3 - c.strength) * 5000.0f / inertia * dt, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Draws, KickTest,
                         ::testing::Values(KickCase{2, 0, 4, 3}, KickCase{2, 4, 1, 0}, KickCase{2, 2, 2, 2},
                                           KickCase{10, 20, 0, 12}, KickCase{10, 3, 17, 8}, KickCase{1, 0, 2, 1}));

TEST_F(FishingRodTest, AKickWakesASleepingHook) {
    rod->hookBody->SetAwake(false);
    const b2Vec2 before = rod->hookBody->GetPosition();
    Step(5);
    ASSERT_EQ(rod->hookBody->GetPosition().x, before.x); // asleep: even gravity leaves it be
    kit.randomScript = {10, 10, 10};                     // no force, no torque: the wake-up alone
    rod->Kick(10);
    Step();
    EXPECT_TRUE(rod->hookBody->IsAwake());
    EXPECT_NE(rod->hookBody->GetPosition().x, before.x);
}

TEST_F(FishingRodTest, AHookHangingStillKeepsFollowingTheWalkingAngler) {
    // Hang the hook at rest straight below the tip and leave it for two seconds: a world that let
    // resting bodies sleep would put it to sleep, and the tip placed by the walking angler would
    // then drag the line without moving the hook.
    const b2Vec2 tip = rod->tipBody->GetPosition();
    rod->hookBody->SetTransform(b2Vec2(tip.x, tip.y + 22.0f), 0.0f);
    rod->RebuildLine();
    rod->hookBody->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
    rod->hookBody->SetAngularVelocity(0.0f);
    Step(120);
    ASSERT_EQ(WholePixels(rod->x), -176);
    for (int i = 1; i <= 10; ++i) {
        rod->tipBody->SetTransform(b2Vec2(tip.x + 0.3f * i, tip.y), 0.0f);
        Step();
    }
    EXPECT_TRUE(rod->hookBody->IsAwake());
    EXPECT_GT(WholePixels(rod->x), -176);
}

TEST_F(FishingRodTest, TheHookStaysWithinTheLinesReachOverALongSession) {
    // 100,000 updates (about 28 minutes of play) with a kick every 30 updates and the line let
    // out and hauled in now and then. A hard kick spins the hook, and the spin pulls at the line
    // for a few steps; the line must never let the hook go, and while its length is left alone it
    // must have settled back to its rest length by the next kick (no drift), without NaN and
    // without freezing the hook. (While the length changes, every rebuild measures the anchor of
    // the unrotated hook, so a spinning hook is off its rest length until the line is left alone.)
    kit.SeedRandom(2024);
    int length = 200 * 256;
    int direction = 4 * 256;
    float farthest = 0.0f;
    float worstSettled = 0.0f;
    for (int i = 1; i <= 100000; ++i) {
        if (i % 30 == 0) {
            rod->Kick(i % 60 == 0 ? 10 : 2);
        }
        const bool reeling = (i / 1000) % 3 == 1;
        if (reeling) {
            length += direction;
            rod->SetLineLength(length);
            if (length == Game::FishingRod::LongestLine || length == Game::FishingRod::ShortestLine) {
                direction = -direction;
            }
        }
        Step();
        const b2Vec2 hook = rod->hookBody->GetPosition();
        ASSERT_TRUE(std::isfinite(hook.x) && std::isfinite(hook.y)) << "update " << i;
        ASSERT_TRUE(std::isfinite(rod->hookBody->GetAngle())) << "update " << i;
        ASSERT_TRUE(rod->hookBody->IsEnabled()) << "update " << i;
        // The hook's centre is at most the rest length plus the 2 m anchor offset from the tip.
        const float beyond = (hook - rod->tipBody->GetPosition()).Length() - Line()->GetLength() - 2.0f;
        farthest = std::max(farthest, beyond);
        ASSERT_LT(beyond, 0.5f) << "update " << i << ", line " << length / 256 << " px";
        if (!reeling && i % 1000 > 30 && i % 30 == 29) {
            const float stretch =
                std::fabs((Line()->GetAnchorB() - rod->tipBody->GetPosition()).Length() - Line()->GetLength());
            worstSettled = std::max(worstSettled, stretch);
            ASSERT_LT(stretch, 0.05f) << "update " << i << ", line " << length / 256 << " px";
        }
        if (i % 1000 == 0) {
            kit.ClearCalls();
        }
    }
    RecordProperty("farthestBeyondReachMetres", std::to_string(farthest));
    RecordProperty("worstSettledStretchMetres", std::to_string(worstSettled));
}

// ---- Drawing ------------------------------------------------------------------------------------

TEST_F(FishingRodTest, DrawsTheLineThenTheHookAtTheLinesEnd) {
    Step(3);
    kit.ClearCalls();
    rod->Draw();
    const b2Vec2 a = Line()->GetAnchorA();
    const b2Vec2 b = Line()->GetAnchorB();
    const auto lines = kit.CallsOf("DrawLine");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].ints, (std::vector<long long>{Game::ScreenXOfMetres(a.x), Game::ScreenYOfMetres(a.y),
                                                     Game::ScreenXOfMetres(b.x), Game::ScreenYOfMetres(b.y),
                                                     kit.GetColor(255, 255, 255), 1}));
    const auto images = kit.CallsOf("DrawRotatedImage");
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(ImageName(images[0].ints[2]), "fishhook[0]");
    EXPECT_EQ(images[0].ints[0], Game::ScreenXOfMetres(b.x));
    EXPECT_EQ(images[0].ints[1], Game::ScreenYOfMetres(b.y));
    EXPECT_EQ(images[0].ints[3], 1); // transparency on
    EXPECT_EQ(images[0].reals[0], 1.0);
    EXPECT_FLOAT_EQ(static_cast<float>(images[0].reals[1]), rod->hookBody->GetAngle());
    // Leaves brightness and blend as it found them by default.
    EXPECT_EQ(kit.CallsOf("SetDrawBright").back().ints, (std::vector<long long>{255, 255, 255}));
    EXPECT_EQ(kit.CallsOf("SetDrawBlendMode").back().ints, (std::vector<long long>{0, 0}));
    EXPECT_EQ(kit.CountOf("DrawCircle"), 0);
}

struct MarkerCase {
    bool charging;
    int power;
    int touchFrames;
    const char* marker; // nullptr: none drawn
    bool red;
};

class MarkerTest : public FishingRodTest, public ::testing::WithParamInterface<MarkerCase> {};

TEST_P(MarkerTest, ShowsThePowerWhileChargingRedOnlyWhileTouching) {
    const MarkerCase& c = GetParam();
    rod->charging = c.charging;
    rod->power = c.power;
    rod->touchFrames = c.touchFrames;
    kit.ClearCalls();
    rod->Draw();
    const std::vector<std::string> drawn = RotatedImagesDrawn();
    if (c.marker == nullptr) {
        EXPECT_EQ(drawn, (std::vector<std::string>{"fishhook[0]"}));
    } else {
        EXPECT_EQ(drawn, (std::vector<std::string>{"fishhook[0]", c.marker}));
        const auto markerCall = kit.CallsOf("DrawRotatedImage").back();
        const b2Vec2 centre = rod->hookBody->GetPosition();
        EXPECT_EQ(markerCall.ints[0], Game::ScreenXOfMetres(centre.x));
        EXPECT_EQ(markerCall.ints[1], Game::ScreenYOfMetres(centre.y));
    }
    const auto bright = kit.CallsOf("SetDrawBright");
    const bool wentRed = std::any_of(bright.begin(), bright.end(), [](const Platform::FakeCall& call) {
        return call.ints == std::vector<long long>{255, 0, 0};
    });
    EXPECT_EQ(wentRed, c.red);
    EXPECT_EQ(bright.back().ints, (std::vector<long long>{255, 255, 255}));
}

INSTANTIATE_TEST_SUITE_P(States, MarkerTest,
                         ::testing::Values(MarkerCase{false, 7, 1, nullptr, false},
                                           MarkerCase{true, 0, 0, "marker[0]", false},
                                           MarkerCase{true, 7, 0, "marker[7]", false},
                                           MarkerCase{true, 7, 3, "marker[7]", true},
                                           MarkerCase{true, 3, 1, "marker[3]", true}));

TEST_F(FishingRodTest, DebugMarksShowTheTipAndTheHookBox) {
    Framework::Application::Instance().debugInfo = true;
    for (int touching : {0, 1}) {
        rod->touchFrames = touching;
        kit.ClearCalls();
        rod->Draw();
        const auto circles = kit.CallsOf("DrawCircle");
        ASSERT_EQ(circles.size(), 2u);
        // The tip: white outline of radius 5.
        EXPECT_EQ(circles[0].ints, (std::vector<long long>{320 - 176, 48 + 4, 5, kit.GetColor(255, 255, 255), 0}));
        // The hook box: radius 12 at the hook's centre, red while a fish overlaps.
        const b2Vec2 centre = rod->hookBody->GetPosition();
        EXPECT_EQ(circles[1].ints,
                  (std::vector<long long>{Game::ScreenXOfMetres(centre.x), Game::ScreenYOfMetres(centre.y), 12,
                                          touching ? kit.GetColor(255, 0, 0) : kit.GetColor(255, 255, 255), 0}));
    }
}

TEST_F(FishingRodTest, DebugSpokesPointDownTheirBodiesTurnedAxes) {
    // Each spoke runs from a body's centre along its own +y axis turned by the body's angle:
    // (-sin a, cos a) times the radius. The tip never turns, so its spoke points straight down.
    Framework::Application::Instance().debugInfo = true;
    for (float angle : {0.0f, 0.5f, 1.5707964f, -2.0f, 3.0f}) {
        rod->hookBody->SetTransform(rod->hookBody->GetPosition(), angle);
        rod->touchFrames = 0;
        kit.ClearCalls();
        rod->Draw();
        const auto lines = kit.CallsOf("DrawLine");
        ASSERT_EQ(lines.size(), 3u) << angle; // tip spoke, the line, hook spoke
        const long long white = kit.GetColor(255, 255, 255);
        EXPECT_EQ(lines[0].ints, (std::vector<long long>{144, 52, 144, 57, white, 1})) << angle;
        const b2Vec2 centre = rod->hookBody->GetPosition();
        const int cx = Game::ScreenXOfMetres(centre.x);
        const int cy = Game::ScreenYOfMetres(centre.y);
        const int dx = static_cast<int>(12.0 * -Platform::Sin(angle));
        const int dy = static_cast<int>(12.0 * Platform::Cos(angle));
        EXPECT_EQ(lines[2].ints, (std::vector<long long>{cx, cy, cx + dx, cy + dy, white, 1})) << angle;
    }
}

TEST_F(FishingRodTest, InitRebuildsTheBodiesAndTheLine) {
    Step(50);
    rod->hooked = true;
    rod->fishIndex = 4;
    rod->Init();
    EXPECT_EQ(rod->world->GetBodyCount(), 2);
    EXPECT_EQ(rod->world->GetJointCount(), 1);
    EXPECT_EQ(MetresToPixels(rod->hookBody->GetPosition().x), -125);
    EXPECT_EQ(MetresToPixels(rod->hookBody->GetPosition().y), 197);
    EXPECT_FALSE(rod->hooked);
    EXPECT_EQ(rod->fishIndex, -1);
}

} // namespace
} // namespace GameTest
