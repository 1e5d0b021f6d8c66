// The portable trigonometry: within a unit in the last place of the C library's over the angles
// the game meets, exact where the answer is exact, and what the physics library really calls.
#include "platform/PortableMath.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using Platform::Atan2;
using Platform::Cos;
using Platform::Sin;

// Distance of `a` from `b` in units of b's last place.
double Ulps(double a, double b) {
    const double ulp = std::nextafter(std::fabs(b), INFINITY) - std::fabs(b);
    return std::fabs(a - b) / ulp;
}

TEST(PortableMathTest, WithinAUnitInTheLastPlaceOfTheCLibrary) {
    for (double x = -40.0; x <= 40.0; x += 0.0012345) {
        ASSERT_LE(Ulps(Sin(x), std::sin(x)), 1.0) << "sin " << x;
        ASSERT_LE(Ulps(Cos(x), std::cos(x)), 1.0) << "cos " << x;
    }
    for (double y = -5.0; y <= 5.0; y += 0.0137) {
        for (double x = -5.0; x <= 5.0; x += 0.0291) {
            ASSERT_LE(Ulps(Atan2(y, x), std::atan2(y, x)), 1.0) << "atan2 " << y << ", " << x;
        }
    }
}

TEST(PortableMathTest, ExactAnswersAndSigns) {
    constexpr double pi = std::numbers::pi;
    struct Case {
        double got;
        double want;
    };
    const Case cases[] = {
        {Sin(0.0), 0.0},
        {Cos(0.0), 1.0},
        {Atan2(0.0, 1.0), 0.0},
        {Atan2(1.0, 0.0), pi / 2},
        {Atan2(-1.0, 0.0), -pi / 2},
        {Atan2(0.0, -1.0), pi},
        {Atan2(-0.0, -1.0), -pi},
        {Atan2(1.0, 1.0), pi / 4},
        {Atan2(-1.0, -1.0), -3 * pi / 4},
        {Atan2(0.0, -0.0), pi},
        {Atan2(-0.0, -0.0), -pi},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.got, c.want);
    }
    EXPECT_TRUE(std::signbit(Sin(-0.0)));
    EXPECT_TRUE(std::signbit(Atan2(-0.0, 1.0)));
    EXPECT_TRUE(std::isnan(Sin(INFINITY)));
    EXPECT_TRUE(std::isnan(Atan2(NAN, 1.0)));
}

// Box2D turns a body by its sinf and cosf (or a sincosf the compiler made of them): every angle
// must come out as the portable functions give it, or a run would not replay the same elsewhere.
TEST(PortableMathTest, PhysicsRotationsUseThem) {
    b2World world(b2Vec2(0.0f, 0.0f));
    b2BodyDef def;
    def.type = b2_dynamicBody;
    b2Body* body = world.CreateBody(&def);
    for (int i = -3000; i <= 3000; ++i) {
        const float angle = static_cast<float>(i) * 0.00317f;
        body->SetTransform(b2Vec2(0.0f, 0.0f), angle);
        ASSERT_EQ(body->GetTransform().q.s, static_cast<float>(Sin(angle))) << angle;
        ASSERT_EQ(body->GetTransform().q.c, static_cast<float>(Cos(angle))) << angle;
    }
}

} // namespace
