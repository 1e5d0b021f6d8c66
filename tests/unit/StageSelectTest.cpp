/*
 * Drives the stage select screen one update at a time and checks its cursor, sounds, music
 * changes, drawing and the scene it leads to. A test sets the unlock flags or screen size in the
 * shared Application, builds a StageSelect, and passes button bits to Frame. Frame returns the
 * same screen while it stays open, and another scene once it ends, which Adopt then takes over.
 * Choosing an unlocked grade closes a curtain over 64 updates and starts play in the 65th, while
 * the back row and Escape lead to the title at once.
 */
#include "scene/StageSelect.h"
#include "scene/GamePlay.h"

#include "ScreenFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Scene::StageSelect;
using ScreenTest::ScreenFixture;

constexpr std::int32_t Up = Platform::BitUp;
constexpr std::int32_t Down = Platform::BitDown;
constexpr std::int32_t Button1 = Platform::BitButton1;
constexpr std::int32_t Escape = Platform::BitEscape;

class StageSelectTest : public ScreenFixture {
protected:
    // Writes both flags every time, so that a case never inherits one from the case before. They
    // live in the shared Application, not in the screen.
    void Unlock(bool maniac, bool saint) {
        Framework::Application::Instance().maniacUnlocked = maniac;
        Framework::Application::Instance().saintUnlocked = saint;
    }
};

// ---- Moving between rows ------------------------------------------------------------------------

struct MoveCase {
    // Becomes part of the gtest name, so it must be unique within its suite and contain no spaces.
    const char* name;
    bool maniac;
    bool saint;
    // Rows count from the top: 0 normal, 1 hard, 2 maniac, 3 saint, 4 back.
    std::int32_t from;
    std::int32_t bits;
    std::int32_t to;
};

class StageSelectMoveTest : public StageSelectTest, public ::testing::WithParamInterface<MoveCase> {};

// Each case is a single update from a given row. A locked saint row is stepped over in that same
// update, so Down from row 2 gives 4 when it is locked and 3 when it is not.
TEST_P(StageSelectMoveTest, MovesSkippingTheLockedSaintRow) {
    const MoveCase& c = GetParam();
    Unlock(c.maniac, c.saint);
    StageSelect select;
    select.cursor = c.from;
    // Leaves only the sounds of the update under test for Effects to report.
    ClearTrace();

    ASSERT_EQ(Frame(select, c.bits), &select);

    EXPECT_EQ(select.cursor, c.to);
    // Exactly one sound, even when a locked row is skipped or both directions are pressed
    // together.
    EXPECT_EQ(Effects(), std::vector<std::string>{"on10.wav"});
}

// The two locked rows differ: maniac can be highlighted and refuses only when chosen, while saint
// cannot be reached at all. With Up and Down together from row 2 the result is 1, so the two do
// not cancel out.
INSTANTIATE_TEST_SUITE_P(Cases, StageSelectMoveTest,
                         ::testing::Values(MoveCase{"DownFromManiacSkipsLockedSaint", false, false, 2, Down, 4},
                                           MoveCase{"UpFromBackSkipsLockedSaint", false, false, 4, Up, 2},
                                           MoveCase{"LockedManiacCanBeHighlighted", false, false, 1, Down, 2},
                                           MoveCase{"DownToUnlockedSaint", false, true, 2, Down, 3},
                                           MoveCase{"UpToUnlockedSaint", true, true, 4, Up, 3},
                                           MoveCase{"UpFromFirstWrapsToBack", false, false, 0, Up, 4},
                                           MoveCase{"DownFromBackWrapsToFirst", false, false, 4, Down, 0},
                                           MoveCase{"UpWinsOverDown", true, true, 2, Up | Down, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Choosing a row -----------------------------------------------------------------------------

struct ChoiceCase {
    const char* name;
    bool maniac;
    bool saint;
    // For an unlocked row the grade equals the row number, as the cases below show.
    std::int32_t row;
    std::int32_t grade; // -1: refused
};

class StageSelectChoiceTest : public StageSelectTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(StageSelectChoiceTest, UnlockedGradesStartPlayInThe65thUpdate) {
    const ChoiceCase& c = GetParam();
    Unlock(c.maniac, c.saint);
    StageSelect select;
    select.cursor = c.row;
    ClearTrace();

    // This press counts as update 1, which is why the counter below starts at 1.
    Framework::SceneBase* next = Frame(select, Button1);
    // A refusal ends the case here: the screen stays open with its cursor unmoved and no curtain
    // to wait for.
    if (c.grade < 0) {
        EXPECT_EQ(next, &select);
        EXPECT_EQ(Effects(), std::vector<std::string>{"buble03.wav"});
        EXPECT_TRUE(MusicChanges().empty()) << "a refusal leaves the music playing";
        EXPECT_FALSE(select.closing);
        EXPECT_EQ(select.cursor, c.row);
        return;
    }
    EXPECT_EQ(Effects(), std::vector<std::string>{"on03.wav"});
    EXPECT_EQ(MusicChanges(), std::vector<std::string>{""}) << "the choice stops the music";
    EXPECT_TRUE(select.closing);

    int updates = 1;
    // Button 1 stays pressed throughout to show that it neither shortens nor restarts the curtain.
    // The limit of 200 only keeps a screen that never ends from hanging the test.
    while (next == &select && updates < 200) {
        next = Frame(select, Button1);
        ++updates;
    }
    auto owned = Adopt(next, select);
    // Fade falls from 256 by 4 per update and reaches 0 in update 64; the update after that hands
    // over to play.
    EXPECT_EQ(updates, 65);
    ASSERT_NE(owned, nullptr);
    // Must stay fatal and ahead of the cast: static_cast does not check the type, so reading level
    // and grade from another scene would be undefined behaviour.
    ASSERT_STREQ(owned->SceneName(), "GamePlay");
    const auto& play = static_cast<const Scene::GamePlay&>(*owned);
    EXPECT_EQ(play.level, 0);
    EXPECT_EQ(play.grade, c.grade);
}

// The flags are independent: saint opens without maniac, and an open saint does not open maniac.
INSTANTIATE_TEST_SUITE_P(Cases, StageSelectChoiceTest,
                         ::testing::Values(ChoiceCase{"Normal", false, false, 0, 0},
                                           ChoiceCase{"Hard", false, false, 1, 1},
                                           ChoiceCase{"LockedManiacRefuses", false, false, 2, -1},
                                           ChoiceCase{"UnlockedManiac", true, false, 2, 2},
                                           ChoiceCase{"SaintWithoutManiac", false, true, 3, 3},
                                           ChoiceCase{"ManiacStillLockedBesideSaint", false, true, 2, -1},
                                           ChoiceCase{"SaintBothUnlocked", true, true, 3, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// The soak's menu loop presses what the screen's TapTowards asks for, a tap every 8 frames: from
// any row it reaches the grade played last (all unlocked) and starts it.
TEST_F(StageSelectTest, TapsTowardsAGradeStartIt) {
    // With every row open, each grade can be reached from every starting row.
    Unlock(true, true);
    for (std::int32_t grade = 0; grade < 4; ++grade) {
        for (std::int32_t row = 0; row < StageSelect::RowCount; ++row) {
            SCOPED_TRACE("grade " + std::to_string(grade) + " from row " + std::to_string(row));
            StageSelect select;
            select.cursor = row;
            Framework::SceneBase* next = &select;
            // The limit is generous. Even four moves and a choice need taps at updates 0, 8, 16,
            // 24 and 32, and the curtain started by the last one ends at update 96.
            for (int update = 0; next == &select && update < 400; ++update) {
                // The seven updates between taps pass no buttons, which makes every tap a separate
                // press instead of one long hold.
                next = Frame(select, update % 8 == 0 ? select.TapTowards(grade) : 0);
            }
            auto owned = Adopt(next, select);
            ASSERT_NE(owned, nullptr);
            ASSERT_STREQ(owned->SceneName(), "GamePlay");
            EXPECT_EQ(static_cast<const Scene::GamePlay&>(*owned).grade, grade);
        }
    }
}

TEST_F(StageSelectTest, BackRowReturnsToTheTitleAtOnceWithTheMusicStopped) {
    StageSelect select;
    select.cursor = StageSelect::RowBack;
    ClearTrace();

    // A single update is enough, as this row has no curtain.
    auto owned = Adopt(Frame(select, Button1), select);

    ASSERT_NE(owned, nullptr);
    EXPECT_STREQ(owned->SceneName(), "Title");
    EXPECT_EQ(Effects(), std::vector<std::string>{"on03.wav"});
    // Stopped by the choice, then started from its beginning by the new title.
    EXPECT_EQ(MusicChanges(), (std::vector<std::string>{"", "barado.mp3"}));
}

TEST_F(StageSelectTest, EscapeReturnsToTheTitle) {
    struct Case {
        const char* name;
        int curtainUpdates; // updates of the curtain before Escape (0: still choosing)
        // Music changes expected over the whole case, including those made by the new title.
        std::vector<std::string> music;
    };
    const Case cases[] = {
        // Escape leaves the music alone, so the title's request changes nothing.
        {"while choosing", 0, {}},
        // The choice stopped the music; the title starts it again.
        {"during the curtain", 40, {"", "barado.mp3"}},
        {"in the last curtain update", 63, {"", "barado.mp3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StageSelect select;
        ClearTrace();
        for (int i = 0; i < c.curtainUpdates; ++i) {
            // Only the first update presses button 1, choosing the row the screen opens on. The
            // fatal check makes sure the curtain has not already ended before Escape is sent.
            ASSERT_EQ(Frame(select, i == 0 ? Button1 : 0), &select);
        }
        auto owned = Adopt(Frame(select, Escape), select);
        ASSERT_NE(owned, nullptr);
        EXPECT_STREQ(owned->SceneName(), "Title");
        EXPECT_EQ(MusicChanges(), c.music);
        // Starts the next case with fresh input; otherwise the Escape pressed here would carry
        // over as a button already down.
        Framework::Application::Instance().input = std::make_unique<Framework::InputControl>();
    }
}

// ---- Drawing ------------------------------------------------------------------------------------

TEST_F(StageSelectTest, LabelsFollowTheUnlockFlags) {
    struct Case {
        bool maniac;
        bool saint;
        const char* row2;
        const char* row3; // "" draws nothing
    };
    const Case cases[] = {
        {false, false, "？？？     ---", ""},
        {true, false, "マニアック MANIAC", ""},
        {false, true, "？？？     ---", "超☆まにあ SAINT MANIAC"},
        {true, true, "マニアック MANIAC", "超☆まにあ SAINT MANIAC"},
    };
    // On a 512 by 384 screen this gives x = 64 and top = 32, so the first label stands at y = 64.
    const int x = 512 / 2 - 192;
    const int top = 384 / 2 - 160;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.maniac << c.saint);
        Unlock(c.maniac, c.saint);
        StageSelect select;
        kit.ClearCalls();
        ASSERT_EQ(Frame(select), &select);

        // Text and height in drawing order. Comparing the whole list also catches a label too
        // many, such as a locked saint row being drawn.
        std::vector<std::pair<std::string, int>> drawn;
        for (const Platform::FakeCall& call : kit.CallsOf("DrawText")) {
            EXPECT_EQ(call.ints[0], x);
            drawn.emplace_back(call.text, static_cast<int>(call.ints[1]));
        }
        std::vector<std::pair<std::string, int>> expected = {
            {"ノーマル   NORMAL", top + 32}, {"ハード     HARD", top + 64}, {c.row2, top + 96}};
        // A hidden saint row leaves a gap: the back label keeps its place at top + 256 and does
        // not move up.
        if (c.row3[0] != '\0') {
            expected.emplace_back(c.row3, top + 128);
        }
        expected.emplace_back("戻る", top + 256);
        EXPECT_EQ(drawn, expected);
    }
}

TEST_F(StageSelectTest, HighlightedRowIsRed) {
    StageSelect select;
    select.cursor = 1;
    ASSERT_EQ(Frame(select), &select);
    // Asks the kit for the colours, so the test does not depend on how it packs them.
    const Platform::Color red = kit.GetColor(255, 0, 0);
    const Platform::Color white = kit.GetColor(255, 255, 255);
    for (const Platform::FakeCall& call : kit.CallsOf("DrawText")) {
        EXPECT_EQ(static_cast<Platform::Color>(call.ints[2]), call.text == "ハード     HARD" ? red : white)
            << call.text;
    }
}

// The marker's offset starts at 0 and approaches the highlighted row by at most 16 per drawn
// frame. Row 0 lies at 32, so it takes two frames and then rests.
TEST_F(StageSelectTest, MarkerEasesSixteenPixelsPerDrawnFrame) {
    StageSelect select;
    std::vector<std::int32_t> seen;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(Frame(select), &select);
        seen.push_back(select.barY);
    }
    EXPECT_EQ(seen, (std::vector<std::int32_t>{16, 32, 32}));
    // Row 0 to the back row (offset 256) and on: the marker lands exactly.
    ASSERT_EQ(Frame(select, Up), &select);
    // From 32 to 256 is 224 pixels, or 14 steps of 16. The extra frames show that the marker stops
    // there and does not overshoot.
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(Frame(select), &select);
    }
    EXPECT_EQ(select.barY, 256);
}

TEST_F(StageSelectTest, CurtainClosesFromBothSidesThenTurnsTheBar) {
    StageSelect select;
    // Frame 40 is past the fade-in, whose last box is drawn at frame 31, so that box cannot be
    // mistaken for part of the curtain.
    RunTo(select, 40);
    struct Case {
        int update; // counting the one in which button 1 was pressed
        int curtainWidth;
    };
    // w = (W / 2 * (256 - fade) * 2) / 256 grows by W / 64 = 8 per update while fade > 128.
    const Case cases[] = {{1, 8}, {2, 16}, {31, 248}};
    // Runs on across the cases, which therefore have to be listed by rising update.
    int update = 0;
    for (const Case& c : cases) {
        while (update < c.update) {
            // Cleared before each frame, so the checks see only the last one drawn.
            kit.ClearCalls();
            ASSERT_EQ(Frame(select, update == 0 ? Button1 : 0), &select);
            ++update;
        }
        SCOPED_TRACE(c.update);
        const auto boxes = kit.CallsOf("DrawBox");
        // The halves of the curtain are the last two boxes drawn. This must be fatal, since size()
        // - 2 would wrap around on a shorter list.
        ASSERT_GE(boxes.size(), 2u);
        const auto& left = boxes[boxes.size() - 2].ints;
        const auto& right = boxes[boxes.size() - 1].ints;
        EXPECT_EQ((std::vector<long long>{left[0], left[1], left[2], left[3]}),
                  (std::vector<long long>{0, 0, c.curtainWidth, 384}));
        // The right half mirrors the left: at width 8 it covers x from 504 to 512.
        EXPECT_EQ((std::vector<long long>{right[0], right[2]}), (std::vector<long long>{512 - c.curtainWidth, 512}));
        EXPECT_EQ(kit.CountOf("DrawLine"), 2);
    }
    // From fade 128 on the screen is black with the white bar; vertical first.
    while (select.fade > 128) {
        kit.ClearCalls();
        ASSERT_EQ(Frame(select), &select);
    }
    EXPECT_EQ(kit.CountOf("DrawLine"), 0);
    const auto bar = kit.CallsOf("DrawBox").back().ints;
    // The bar is 2 pixels wide and W + H = 896 long around the screen's centre, so y runs from
    // -256 to 640. The length beyond the edges keeps it spanning the screen while it turns.
    EXPECT_EQ((std::vector<long long>{bar[0], bar[1], bar[2], bar[3]}),
              (std::vector<long long>{256 - 1, 192 - (512 + 384) / 2, 256 + 1, 192 + (512 + 384) / 2}));
}

struct StageDrawCase {
    const char* name;
    std::int32_t width;
    std::int32_t height;
    std::int32_t frame; // frame of the drawn update
    std::int32_t barY;  // the marker's offset in that draw, after easing
    int fadeIn;         // alpha of the fade-in box, -1 for none
};

class StageSelectDrawTest : public StageSelectTest, public ::testing::WithParamInterface<StageDrawCase> {};

TEST_P(StageSelectDrawTest, BackdropStarAndFadeIn) {
    const StageDrawCase& c = GetParam();
    // Set before the screen is built and drawn, since the expected positions are derived from this
    // size.
    Framework::Application::Instance().screenWidth = c.width;
    Framework::Application::Instance().screenHeight = c.height;
    StageSelect select;
    // Stops just short of the drawn update, so that the Frame call below is the one that draws
    // frame c.frame.
    RunTo(select, c.frame);
    kit.ClearCalls();
    ASSERT_EQ(Frame(select), &select);

    using ScreenTest::StatedDraw;
    const int W = c.width;
    const int H = c.height;
    const int star = Resource::star[0].handle;
    const double angle = c.frame * 0.02;
    // The order matters: backdrop, the two star copies, then the fade-in box over them. The last
    // two values of each entry are the blend mode and its strength.
    std::vector<StatedDraw> expected = {
        {"DrawRotatedImage",
         {W / 2, H / 2, Resource::backcfg[0].handle, 1, 0},
         {2.0, 0.0},
         255,
         Platform::BlendNone,
         255},
        // The star stands left of the label, 8 pixels below the top of its text; a dim large copy
        // and a bright small one.
        {"DrawRotatedImage",
         {W / 2 - 216, H / 2 - 152 + c.barY, star, 0, 0},
         {1.0, angle},
         255,
         Platform::BlendAdd,
         128},
        {"DrawRotatedImage",
         {W / 2 - 216, H / 2 - 152 + c.barY, star, 0, 0},
         {0.5, angle},
         255,
         Platform::BlendAdd,
         256},
    };
    // The strength is 256 - 8 * frame: 256 at frame 0 and 8 at frame 31. At frame 32 it would be
    // 0, and the box is left out altogether.
    if (c.fadeIn >= 0) {
        expected.push_back({"DrawBox", {0, 0, W, H, 0, 1}, {}, 255, Platform::BlendAlpha, c.fadeIn});
    }
    EXPECT_EQ(StatedDraws(), expected);
}

INSTANTIATE_TEST_SUITE_P(Frames, StageSelectDrawTest,
                         ::testing::Values(StageDrawCase{"First", 512, 384, 0, 16, 256},
                                           StageDrawCase{"LastFadeIn", 512, 384, 31, 32, 8},
                                           StageDrawCase{"FadedIn", 512, 384, 32, 32, -1},
                                           StageDrawCase{"Wide", 640, 480, 100, 32, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StageSelectTest, HighScoreSitsInTheFrameCorner) {
    struct Case {
        std::int32_t width;
        std::int32_t height;
        std::int32_t highScore;
    };
    // The larger screen shows that the line moves with the centred 512 by 384 area; a score of 0
    // draws no line at all.
    for (const Case& c : {Case{512, 384, 120}, Case{640, 480, 120}, Case{512, 384, 0}}) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " high score " << c.highScore);
        Framework::Application& app = Framework::Application::Instance();
        app.screenWidth = c.width;
        app.screenHeight = c.height;
        app.highScore = c.highScore;
        StageSelect select;
        kit.ClearCalls();
        ASSERT_EQ(Frame(select), &select);
        // "HIGH SCORE:    120": 'H' opens the line, '1' is the 16th glyph cell, 6 pixels apart.
        const auto first = RotatedDrawsOf(Resource::ascii8['H' - 32].handle);
        const auto digit = RotatedDrawsOf(Resource::ascii8['1' - 32].handle);
        if (c.highScore == 0) {
            EXPECT_TRUE(first.empty());
            continue;
        }
        // At 640 by 480 this gives 64 + 372 = 436 and 48 + 356 = 404; at 512 by 384 the margins
        // are 0.
        const int x = (c.width - 512) / 2 + 372;
        const int y = (c.height - 384) / 2 + 356;
        ASSERT_FALSE(first.empty());
        EXPECT_EQ(first[0].ints[0], x + 4);
        EXPECT_EQ(first[0].ints[1], y + 4);
        // The score 120 contains a single '1', so that glyph marks where the number begins: the 15
        // cells before it are 90 pixels.
        ASSERT_EQ(digit.size(), 1u);
        EXPECT_EQ(digit[0].ints[0], x + 15 * 6 + 4);
    }
}

TEST_F(StageSelectTest, BarTurnsFromVerticalToHorizontalAsTheCurtainEnds) {
    struct Case {
        int update; // counting the one in which button 1 was pressed
        int spanX;  // extent of the white bar on screen, in pixels
        int spanY;
    };
    // The bar is 2 x (W + H) = 2 x 896; r = min(128 - fade, 128), angle r * pi / 256.
    const Case cases[] = {
        {48, 634, 634}, // fade 64: r = 64, a quarter turn's half
        {64, 896, 2},   // fade 0: horizontal
        {65, 896, 2},   // the update that starts play: r stays 128
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.update);
        StageSelect select;
        RunTo(select, 40);
        Framework::SceneBase* next = Frame(select, Button1);
        // The press above was update 1. Clearing inside the loop leaves only the draws of the
        // case's own update.
        for (int u = 2; u <= c.update; ++u) {
            kit.ClearCalls();
            next = Frame(select);
        }
        auto owned = Adopt(next, select);
        // Adopt gives null while the screen is still open. The handover belongs to update 65
        // alone, and that update must still draw the cover and the bar.
        EXPECT_EQ(owned != nullptr, c.update == 65);
        const auto drawn = StatedDraws();
        ASSERT_GE(drawn.size(), 2u);
        // The black cover has to come before the bar, or it would hide it.
        const ScreenTest::StatedDraw& cover = drawn[drawn.size() - 2];
        const ScreenTest::StatedDraw& bar = drawn.back();
        EXPECT_EQ(cover.ints, (std::vector<long long>{0, 0, 512, 384, 0, 1}));
        EXPECT_EQ(cover.blendMode, Platform::BlendNone);
        ASSERT_EQ(bar.op, "DrawQuadrangle");
        EXPECT_EQ(bar.blendMode, Platform::BlendNone);
        // The first eight values are the four corners as x, y pairs, followed by the colour and
        // the fill flag.
        EXPECT_EQ(bar.ints[8], 0xFFFFFF);
        EXPECT_EQ(bar.ints[9], 1);
        // Takes the bounding box of the four corners, so the result does not depend on which
        // corner is listed first.
        long long minX = bar.ints[0];
        long long maxX = bar.ints[0];
        long long minY = bar.ints[1];
        long long maxY = bar.ints[1];
        for (int i = 1; i < 4; ++i) {
            minX = std::min(minX, bar.ints[2 * i]);
            maxX = std::max(maxX, bar.ints[2 * i]);
            minY = std::min(minY, bar.ints[2 * i + 1]);
            maxY = std::max(maxY, bar.ints[2 * i + 1]);
        }
        // The tolerance allows for corners rounded to whole pixels.
        EXPECT_NEAR(maxX - minX, c.spanX, 2);
        EXPECT_NEAR(maxY - minY, c.spanY, 2);
        // Whatever its angle, the bar turns about the middle of the 512 by 384 screen.
        EXPECT_NEAR((maxX + minX) / 2, 256, 1);
        EXPECT_NEAR((maxY + minY) / 2, 192, 1);
    }
}

} // namespace
