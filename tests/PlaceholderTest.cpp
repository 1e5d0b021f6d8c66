// The plain first scene: it stays until Escape is held and draws the game's name centred.
#include "FrameworkFixture.h"

#include "scene/Placeholder.h"

#include <gtest/gtest.h>

#include <vector>

namespace FrameworkTest {
namespace {

using PlaceholderTest = FrameworkFixture;

// Update returns the scene itself to stay and nullptr to end. Other buttons held together must not
// end it.
TEST_F(PlaceholderTest, StaysUntilEscapeIsHeld) {
    Scene::Placeholder scene;
    EXPECT_EQ(scene.Update(), &scene);
    kit.buttonBits = Platform::BitButton1 | Platform::BitSpace;
    EXPECT_EQ(scene.Update(), &scene);
    kit.buttonBits = Platform::BitEscape;
    EXPECT_EQ(scene.Update(), nullptr);
}

TEST_F(PlaceholderTest, FillsTheSurfaceAndCentresTheName) {
    struct Case {
        int width, height, textX, textY;
    };
    // The expected text corner is half the surface less 32 across and 8 down: 640 / 2 - 32 = 288
    // and 480 / 2 - 8 = 232. The second size shows that the position follows the surface.
    for (const Case& c : std::vector<Case>{{640, 480, 288, 232}, {512, 384, 224, 184}}) {
        SCOPED_TRACE(c.width);
        app.screenWidth = c.width;
        app.screenHeight = c.height;
        // Drops the calls of the previous size, so that one box and one text are counted per case.
        kit.ClearCalls();
        Scene::Placeholder scene;
        scene.Draw();
        const auto boxes = kit.CallsOf("DrawBox");
        ASSERT_EQ(boxes.size(), 1u);
        // Compares just the box's corners; the value at index 4 is left unchecked.
        EXPECT_EQ(std::vector<long long>(boxes[0].ints.begin(), boxes[0].ints.begin() + 4),
                  (std::vector<long long>{0, 0, c.width, c.height}));
        EXPECT_EQ(boxes[0].ints[5], 1); // filled
        const auto texts = kit.CallsOf("DrawText");
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].text, "Wadamoku");
        EXPECT_EQ(texts[0].ints[0], c.textX);
        EXPECT_EQ(texts[0].ints[1], c.textY);
    }
}

} // namespace
} // namespace FrameworkTest
