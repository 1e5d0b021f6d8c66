#include "game/PlayField.h"

#include <box2d/box2d.h>

namespace Game {

namespace {

// True when `box` shares no point with the world box; touching its edge counts as outside, as
// the old broad phase treated it.
bool OutsideWorldBox(const b2AABB& box) {
    return box.lowerBound.x >= WorldHalfExtent || box.lowerBound.y >= WorldHalfExtent ||
           box.upperBound.x <= -WorldHalfExtent || box.upperBound.y <= -WorldHalfExtent;
}

} // namespace

void FreezeBodiesOutsideWorldBox(b2World& world) {
    for (b2Body* body = world.GetBodyList(); body != nullptr; body = body->GetNext()) {
        if (body->GetType() != b2_dynamicBody || !body->IsEnabled()) {
            continue;
        }
        bool outside = false;
        for (b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr && !outside;
             fixture = fixture->GetNext()) {
            const b2Shape* shape = fixture->GetShape();
            for (int child = 0; child < shape->GetChildCount(); ++child) {
                b2AABB box;
                shape->ComputeAABB(&box, body->GetTransform(), child);
                if (OutsideWorldBox(box)) {
                    outside = true;
                    break;
                }
            }
        }
        if (outside) {
            body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
            body->SetAngularVelocity(0.0f);
            body->SetEnabled(false);
        }
    }
}

} // namespace Game
