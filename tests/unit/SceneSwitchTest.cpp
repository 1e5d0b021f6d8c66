// Handing over between scenes in the main loop: who draws in the frame of a switch, when the old
// scene is deleted, what ending the program without a successor does, and the input across it.
#include "FrameworkFixture.h"

#include "framework/InputControl.h"
#include "platform/Kit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace FrameworkTest {
namespace {

using SceneSwitchTest = FrameworkFixture;

TEST_F(SceneSwitchTest, OldSceneDrawsItsLastFrameAndTheNewOneStartsNextPassAtFrameZero) {
    SpyScene* a = UseFirstScene("A");
    a->next = [this](SpyScene& self) -> Framework::SceneBase* {
        return self.frame == 2 ? new SpyScene("B", log) : &self;
    };
    Start();
    ASSERT_TRUE(RunFrames(5));
    EXPECT_EQ(log,
              (std::vector<std::string>{"A.update 0", "A.draw 0", "A.update 1", "A.draw 1", "A.update 2", "A.draw 2",
                                        "A.deleted", "B.update 0", "B.draw 0", "B.update 1", "B.draw 1"}));
    EXPECT_EQ(kit.presents, 5);
    EXPECT_STREQ(app.scene->SceneName(), "B");
    EXPECT_EQ(app.scene->frame, 2);
    // The switch is traced in the pass whose Update returned the successor.
    EXPECT_EQ(trace.back(), "{\"frame\":2,\"event\":\"scene\",\"name\":\"B\"}");
}

TEST_F(SceneSwitchTest, ReturningItselfNeverDeletes) {
    SpyScene* a = UseFirstScene("A");
    Start();
    ASSERT_TRUE(RunFrames(10));
    EXPECT_EQ(app.scene.get(), a);
    EXPECT_EQ(a->frame, 10);
    for (const std::string& entry : log) {
        EXPECT_EQ(entry.find("deleted"), std::string::npos) << entry;
    }
    EXPECT_EQ(trace.size(), 2u); // settings, the first scene
}

TEST_F(SceneSwitchTest, ReturningNoSceneEndsWithoutPresentingAndKeepsTheScene) {
    SpyScene* a = UseFirstScene("A");
    a->next = [](SpyScene& self) -> Framework::SceneBase* { return self.frame == 3 ? nullptr : &self; };
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(kit.presents, 3);
    EXPECT_EQ(app.frameCount, 3);
    EXPECT_FALSE(app.running);
    EXPECT_EQ(kit.calls.back().op, "Shutdown");
    // Its last frame was drawn but never shown; the scene is still owned by the application.
    EXPECT_EQ(log.back(), "A.draw 3");
    EXPECT_EQ(app.scene.get(), a);
}

TEST_F(SceneSwitchTest, AChainOfSwitchesEndsInOrder) {
    // Each scene hands over at once: A -> B -> C -> end, one frame each.
    SpyScene* a = UseFirstScene("A");
    a->next = [this](SpyScene&) -> Framework::SceneBase* {
        auto* b = new SpyScene("B", log);
        b->next = [this](SpyScene&) -> Framework::SceneBase* {
            auto* c = new SpyScene("C", log);
            c->next = [](SpyScene&) -> Framework::SceneBase* { return nullptr; };
            return c;
        };
        return b;
    };
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"A.update 0", "A.draw 0", "A.deleted", "B.update 0", "B.draw 0",
                                             "B.deleted", "C.update 0", "C.draw 0"}));
    EXPECT_EQ(kit.presents, 2);
    EXPECT_EQ(trace, (std::vector<std::string>{trace[0], "{\"frame\":0,\"event\":\"scene\",\"name\":\"A\"}",
                                               "{\"frame\":0,\"event\":\"scene\",\"name\":\"B\"}",
                                               "{\"frame\":1,\"event\":\"scene\",\"name\":\"C\"}"}));
}

TEST_F(SceneSwitchTest, AButtonHeldAcrossASwitchReadsHeldInTheNewScene) {
    std::vector<int> states;
    auto noteButton1 = [this, &states](SpyScene&) { states.push_back(app.input->buttons[Framework::Button1].state); };
    SpyScene* a = UseFirstScene("A");
    a->onUpdate = noteButton1;
    a->next = [this, noteButton1](SpyScene& self) -> Framework::SceneBase* {
        if (self.frame < 1) {
            return &self;
        }
        auto* b = new SpyScene("B", log);
        b->onUpdate = noteButton1;
        return b;
    };
    kit.buttonBits = Platform::BitButton1;
    Start();
    ASSERT_TRUE(RunFrames(3));
    EXPECT_EQ(states, (std::vector<int>{Framework::ButtonPressed, Framework::ButtonHeld, Framework::ButtonHeld}));
    EXPECT_EQ(app.input->buttons[Framework::Button1].heldFrames, 3);
}

} // namespace
} // namespace FrameworkTest
