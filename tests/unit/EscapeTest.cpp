// Escape on every screen: one press leaves exactly one screen, however long it is held. A press
// that made the screen before leave (held through the update that created this one) is not seen
// again; a new press, or a press that begins in the screen's very first frame, leaves it.
#include "scene/Config.h"
#include "scene/Credit.h"
#include "scene/GamePlay.h"
#include "scene/Logo.h"
#include "scene/StageSelect.h"
#include "scene/Title.h"

#include "PlayFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace PlayTest {
namespace {

constexpr std::int32_t Escape = Platform::BitEscape;

struct EscapeCase {
    const char* name;
    std::function<Framework::SceneBase*()> make;
    const char* leadsTo; // nullptr: the program ends
};

void PrintTo(const EscapeCase& c, std::ostream* os) {
    *os << c.name;
}

class EscapeTest : public PlayFixture, public ::testing::WithParamInterface<EscapeCase> {
protected:
    // The screen, made while the input state shows Escape `held` (as in the update of the screen
    // before that returned it).
    std::unique_ptr<Framework::SceneBase> Make(bool held) {
        Input(held ? Escape : 0);
        return std::unique_ptr<Framework::SceneBase>(GetParam().make());
    }

    // Checks that `next` is the screen Escape leads to (or the end), and takes it.
    void ExpectLeft(Framework::SceneBase* next, const Framework::SceneBase& from) {
        ASSERT_NE(next, &from);
        std::unique_ptr<Framework::SceneBase> owned(next);
        if (GetParam().leadsTo == nullptr) {
            EXPECT_EQ(next, nullptr);
        } else {
            ASSERT_NE(next, nullptr);
            EXPECT_STREQ(next->SceneName(), GetParam().leadsTo);
        }
    }
};

TEST_P(EscapeTest, APressHeldFromTheScreenBeforeIsNotSeenAgainButTheNextPressLeaves) {
    auto scene = Make(true);
    // 60 updates: long for a key press, and short of every screen's own way out.
    for (int i = 0; i < 60; ++i) {
        ASSERT_EQ(Frame(*scene, Escape), scene.get()) << "update " << i;
    }
    ASSERT_EQ(Frame(*scene, 0), scene.get());
    ExpectLeft(Frame(*scene, Escape), *scene);
}

TEST_P(EscapeTest, APressThatBeginsInTheFirstUpdateLeavesAtOnce) {
    auto scene = Make(false);
    ExpectLeft(Frame(*scene, Escape), *scene);
}

TEST_P(EscapeTest, APressThatBeginsLaterLeavesInItsFirstUpdate) {
    auto scene = Make(false);
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(Frame(*scene, 0), scene.get());
    }
    ExpectLeft(Frame(*scene, Escape), *scene);
}

INSTANTIATE_TEST_SUITE_P(
    EveryScreen, EscapeTest,
    ::testing::Values(EscapeCase{"Logo", [] { return new Scene::Logo(); }, nullptr},
                      EscapeCase{"Title", [] { return new Scene::Title(); }, nullptr},
                      EscapeCase{"StageSelect", [] { return new Scene::StageSelect(); }, "Title"},
                      EscapeCase{"Config", [] { return new Scene::Config(); }, "Title"},
                      EscapeCase{"GamePlay", [] { return new Scene::GamePlay(0, 0); }, "StageSelect"},
                      EscapeCase{"Credit", [] { return new Scene::Credit(1234, false, false); }, "StageSelect"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace PlayTest
