// The menu cursor the stage select and the config screen share, on menus of their shape and on
// the cases neither screen reaches: a skipped row at either end, skipped rows side by side, and a
// menu with nowhere else to go.
#include "scene/MenuParts.h"

#include "ScreenFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

using ScreenTest::ScreenFixture;

constexpr std::int32_t Up = Platform::BitUp;
constexpr std::int32_t Down = Platform::BitDown;

class MenuCursorTest : public ScreenFixture {};

TEST_F(MenuCursorTest, StepsOverSkippedRowsAndComesRound) {
    const struct {
        const char* what;
        std::set<std::int32_t> skipped; // of five rows
        std::int32_t from;
        std::int32_t bits;
        std::int32_t to;
    } cases[] = {
        {"down", {}, 1, Down, 2},
        {"up past the top", {}, 0, Up, 4},
        {"down past the bottom", {}, 4, Down, 0},
        {"up wins over down", {}, 2, Up | Down, 1},
        {"a skipped last row, up past the top", {4}, 0, Up, 3},
        {"a skipped last row, down to it", {4}, 3, Down, 0},
        {"a skipped first row, up to it", {0}, 1, Up, 4},
        {"two skipped rows side by side", {2, 3}, 1, Down, 4},
        {"every other row skipped", {0, 1, 3, 4}, 2, Down, 2},
        {"every row skipped", {0, 1, 2, 3, 4}, 2, Up, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClearTrace();
        Framework::Application::Instance().input = std::make_unique<Framework::InputControl>();
        Framework::Application::Instance().input->Update(c.bits);
        const auto skipped = [&c](std::int32_t row) { return c.skipped.count(row) != 0; };
        EXPECT_EQ(Scene::MoveMenuCursor(c.from, 5, skipped), c.to);
        EXPECT_EQ(Effects(), std::vector<std::string>{"on10.wav"});
    }
}

} // namespace
