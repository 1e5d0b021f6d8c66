/*
 * Simulates a hook hanging from a rod tip by a rigid line and publishes the hook's centre in
 * play-field pixels for the hit test. Init builds the tip, then the hook, then the joint between
 * them. After that the caller moves the tip body and sets the line length before Update steps the
 * world, so that one step carries both changes into the hook's swing. Kick only queues a force and
 * a torque, which show in the following step. Draw reads the bodies and the joint directly, not
 * the published position.
 */
#include "game/FishingRod.h"

#include "framework/Application.h"
#include "framework/Trace.h"
#include "game/PlayField.h"
#include "platform/Kit.h"
#include "platform/PortableMath.h"
#include "resource/Catalogue.h"

#include <cmath>

namespace Game {

namespace {

constexpr float Gravity = 20.0f;     // m/s^2, down the screen
constexpr std::int32_t HookBox = 24; // px: hook box and hook diameter

} // namespace

FishingRod::FishingRod(std::int32_t length, std::int32_t tipXPixels, std::int32_t tipYPixels)
    : tipX(tipXPixels), tipY(tipYPixels), lineLength(ToFixed(length)) {
    world = std::make_unique<b2World>(b2Vec2(0.0f, Gravity));
    // A static body moved with SetTransform does not wake the body joined to it, so a sleeping
    // hook would stay behind when the tip moves.
    world->SetAllowSleeping(false);
    Init();
}

FishingRod::~FishingRod() = default;

// Leaves lineLength, tipX and tipY alone: a second call keeps the last applied length, but puts
// the tip back at its constructor position even if the tip body has been moved since.
std::int32_t FishingRod::Init() {
    // Must be set before the hook is built, because the radius of its circle is derived from
    // hitWidth.
    hitWidth = HookBox;
    hitHeight = HookBox;
    fishIndex = -1;
    touchFrames = 0;
    power = 0;
    charging = false;
    hooked = false;
    reeledIn = false;

    // Destroying a body also destroys the joint attached to it.
    if (tipBody != nullptr) {
        world->DestroyBody(tipBody);
        tipBody = nullptr;
        // The joint went with the body; a stale pointer here would make RebuildLine destroy it a
        // second time.
        line = nullptr;
    }
    b2BodyDef tipDef;
    tipDef.type = b2_staticBody;
    tipDef.position.Set(PixelsToMetres(tipX), PixelsToMetres(tipY));
    tipBody = world->CreateBody(&tipDef);
    b2CircleShape tipShape;
    tipShape.m_radius = TipRadius;
    b2FixtureDef tipFixture;
    tipFixture.shape = &tipShape;
    tipFixture.density = 0.0f;
    tipFixture.friction = 0.0f;
    tipFixture.restitution = 0.0f;
    tipBody->CreateFixture(&tipFixture);

    if (hookBody != nullptr) {
        world->DestroyBody(hookBody);
        hookBody = nullptr;
        line = nullptr;
    }
    const std::int32_t length = WholePixels(lineLength);
    b2BodyDef hookDef;
    hookDef.type = b2_dynamicBody;
    // Offsets are truncated to whole pixels: a length of 100 gives 25 right (25.88) and 96 down
    // (96.59).
    hookDef.position.Set(PixelsToMetres(tipX + Trunc(Platform::Cos(FirstLineAngle) * length)),
                         PixelsToMetres(tipY + Trunc(Platform::Sin(FirstLineAngle) * length)));
    hookBody = world->CreateBody(&hookDef);
    b2CircleShape hookShape;
    hookShape.m_radius = static_cast<float>(hitWidth / 10.0 * 0.5); // 1.2 m
    b2FixtureDef hookFixture;
    hookFixture.shape = &hookShape;
    hookFixture.density = HookDensity;
    hookFixture.friction = 0.0f;
    hookFixture.restitution = HookRestitution;
    hookBody->CreateFixture(&hookFixture);

    RebuildLine();

    // Publish the hook's first position so that x, y name the hook's centre from the start.
    const b2Vec2 hook = hookBody->GetPosition();
    x = ToFixed(MetresToPixels(hook.x));
    y = ToFixed(MetresToPixels(hook.y));
    return 0;
}

void FishingRod::RebuildLine() {
    if (line != nullptr) {
        world->DestroyJoint(line);
        line = nullptr;
    }
    if (tipBody == nullptr || hookBody == nullptr) {
        return;
    }
    // Initialize sets minLength == maxLength == the anchors' distance and leaves the stiffness
    // at 0: a rigid rod.
    b2DistanceJointDef def;
    // The rest length runs to the anchor, not to the hook's centre: with the hook straight below
    // the tip at 50 px (5 m), the joint is 3 m long.
    def.Initialize(tipBody, hookBody, tipBody->GetPosition(), hookBody->GetPosition() - b2Vec2(0.0f, HookAnchorAbove));
    line = world->CreateJoint(&def);
}

void FishingRod::SetLineLength(std::int32_t& length) {
    reeledIn = false;
    if (length >= LongestLine) {
        length = LongestLine;
    } else if (length <= ShortestLine) {
        length = ShortestLine;
        reeledIn = true;
    }
    // Changes below a pixel only accumulate in lineLength: going from 13000 to 13055 stays at 50
    // px and leaves the bodies alone, which spares a rebuild.
    if (WholePixels(length) != WholePixels(lineLength) && tipBody != nullptr && hookBody != nullptr) {
        const b2Vec2 tip = tipBody->GetPosition();
        const b2Vec2 hook = hookBody->GetPosition();
        const float angle = hookBody->GetAngle();
        const double direction = Platform::Atan2(hook.y - tip.y, hook.x - tip.x);
        const float metres = PixelsToMetres(WholePixels(length));
        const b2Vec2 placed(static_cast<float>(tip.x + Platform::Cos(direction) * metres),
                            static_cast<float>(tip.y + Platform::Sin(direction) * metres));
        // The line is built with the hook unrotated, so that its anchor is straight above the
        // centre in the hook's own frame; then the hook gets its angle back. Velocities stay.
        if (line != nullptr) {
            hookBody->SetTransform(placed, 0.0f);
            RebuildLine();
        }
        hookBody->SetTransform(placed, angle);
    }
    lineLength = length;
}

void FishingRod::Kick(std::int32_t strength) {
    Platform::Kit& kit = Platform::GetKit();
    // Drawn before the null check, so a call uses up three random numbers whether or not there is
    // a hook.
    const std::int32_t r1 = kit.GetRandom(strength * 2) - strength;
    const std::int32_t r2 = kit.GetRandom(strength * 2) - strength;
    const std::int32_t r3 = kit.GetRandom(strength * 2) - strength;
    if (hookBody == nullptr) {
        return;
    }
    // At the hook's own position, so the force adds no torque.
    hookBody->ApplyForce(b2Vec2(r1 * KickForceUnit, r2 * KickForceUnit), hookBody->GetPosition(), true);
    hookBody->ApplyTorque(r3 * KickTorqueUnit, true);
}

std::int32_t FishingRod::Update() {
    world->Step(WorldTimeStep, WorldVelocityIterations, WorldPositionIterations);
    // A hook frozen here keeps its last position, which is still published below; Init replaces it
    // with a fresh, enabled body.
    FreezeBodiesOutsideWorldBox(*world);
    if (hookBody != nullptr) {
        const b2Vec2 hook = hookBody->GetPosition();
        // Truncated to a whole pixel first: 12.37 m becomes 123 px, stored as 31488.
        x = ToFixed(MetresToPixels(hook.x));
        y = ToFixed(MetresToPixels(hook.y));
    }
    if (Framework::Application::Instance().options.traceHook) {
        Framework::TraceEvent("hook").Int("x", WholePixels(x)).Int("y", WholePixels(y));
    }
    return 0;
}

std::int32_t FishingRod::Draw() {
    Platform::Kit& kit = Platform::GetKit();
    const Framework::Application& app = Framework::Application::Instance();
    const Platform::Color white = kit.GetColor(255, 255, 255);
    const Platform::Color red = kit.GetColor(255, 0, 0);

    if (app.debugInfo && tipBody != nullptr) {
        const b2Vec2 tip = tipBody->GetPosition();
        const float b = tipBody->GetAngle();
        const std::int32_t tx = ScreenXOfMetres(tip.x);
        const std::int32_t ty = ScreenYOfMetres(tip.y);
        kit.DrawCircle(tx, ty, 5, white, false);
        // At angle 0 the tick points straight down, from the centre to (0, 5).
        kit.DrawLine(tx, ty, tx + Trunc(5.0 * -Platform::Sin(b)), ty + Trunc(5.0 * Platform::Cos(b)), white, 1);
    }
    if (line == nullptr) {
        return 0;
    }
    const b2Vec2 anchorTip = line->GetAnchorA();
    const b2Vec2 anchorHook = line->GetAnchorB();
    kit.DrawLine(ScreenXOfMetres(anchorTip.x), ScreenYOfMetres(anchorTip.y), ScreenXOfMetres(anchorHook.x),
                 ScreenYOfMetres(anchorHook.y), white, 1);
    if (hookBody == nullptr) {
        return 0;
    }
    // Pinned at the line's end, 2 m above the body's centre at angle 0, so picture and line stay
    // joined as the hook turns; the marker below uses the centre.
    kit.DrawRotatedImage(ScreenXOfMetres(anchorHook.x), ScreenYOfMetres(anchorHook.y), 1.0, hookBody->GetAngle(),
                         Resource::fishhook[0].handle, true, false);

    const b2Vec2 centre = hookBody->GetPosition();
    const std::int32_t cx = ScreenXOfMetres(centre.x);
    const std::int32_t cy = ScreenYOfMetres(centre.y);
    if (charging) {
        if (touchFrames != 0) {
            kit.SetDrawBright(255, 0, 0);
        }
        // The double modulo keeps the index in 0..7 for a negative power too: -1 gives 7.
        kit.DrawRotatedImage(cx, cy, 1.0, 0.0, Resource::marker[((power % 8) + 8) % 8].handle, true, false);
    }
    // Brightness is kit state that outlasts this call, so the red tint has to be undone before
    // anything else is drawn.
    kit.SetDrawBright(255, 255, 255);
    kit.SetDrawBlendMode(Platform::BlendNone, 0);

    if (app.debugInfo) {
        const float h = hookBody->GetAngle();
        const std::int32_t radius = hitWidth / 2;
        const Platform::Color colour = touchFrames != 0 ? red : white;
        kit.DrawCircle(cx, cy, radius, colour, false);
        kit.DrawLine(cx, cy, cx + Trunc(radius * -Platform::Sin(h)), cy + Trunc(radius * Platform::Cos(h)), colour, 1);
    }
    return 0;
}

} // namespace Game
