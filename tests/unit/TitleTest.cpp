/*
 * Drives the title scene one update at a time and checks its menu, its ways out and what it draws.
 * A case builds a fresh Title, brings it to a frame with RunTo or by setting frame directly, sends
 * key bits through Frame, and then reads the scene's own fields, the sounds from Effects and the
 * draws recorded by the fake kit. The pointer Frame returns carries the control flow: the same
 * title means stay, null means the program ends, and another scene is taken over through Adopt.
 * Screen size, high score and input live in the shared Application instance, so tests that vary
 * them set them before creating the Title.
 */
#include "scene/Title.h"

#include "ScreenFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Scene::Title;
using ScreenTest::ScreenFixture;

// Key bits in the form Frame takes them; keys down in the same update are joined with |, as in
// Left | Right.
constexpr std::int32_t Left = Platform::BitLeft;
constexpr std::int32_t Right = Platform::BitRight;
constexpr std::int32_t Button1 = Platform::BitButton1;
constexpr std::int32_t Escape = Platform::BitEscape;

class TitleTest : public ScreenFixture {
protected:
    // Runs the intro (frames 0..60); the next update is the first that reads the menu keys.
    void PastIntro(Title& title) {
        // Stops with frame and idle both at 61, so a test's first Frame call is update 61.
        // Clearing the trace afterwards leaves Effects with only the sounds made from there on.
        RunTo(title, 61);
        ClearTrace();
    }
};

// ---- Moving along the menu ----------------------------------------------------------------------

struct MoveCase {
    // Becomes the suffix of the generated test name, so it must be unique in the table and hold
    // only letters and digits.
    const char* name;
    std::int32_t startCursor;
    std::int32_t bits;
    std::int32_t cursor;
    // Positive after a move to the right and negative after one to the left; 0 when the move was
    // refused.
    std::int32_t slide; // after the update that moved (already eased once)
    // Also tells whether the move was accepted. A refused key leaves idle counting on from 61 to
    // 62, while an accepted one resets it and the same update counts it up to 1.
    bool sound;
};

class TitleMoveTest : public TitleTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(TitleMoveTest, MovesWithoutWrapAround) {
    const MoveCase& c = GetParam();
    Title title;
    PastIntro(title);
    // Placed directly and not by key presses, because a real move would start a slide and the next
    // key would be ignored until it ends.
    title.cursor = c.startCursor;

    ASSERT_EQ(Frame(title, c.bits), &title);

    EXPECT_EQ(title.cursor, c.cursor);
    EXPECT_EQ(title.slide, c.slide);
    EXPECT_EQ(Effects(), c.sound ? std::vector<std::string>{"on10.wav"} : std::vector<std::string>{});
    // An accepted move restarts the idle count; a refused one leaves it running.
    EXPECT_EQ(title.idle, c.sound ? 1 : 62);
}

// The first two rows push against the ends of the menu, where nothing moves and no sound plays. In
// the last row both directions are down on the middle item and left wins, giving cursor 0 and
// slide -240.
INSTANTIATE_TEST_SUITE_P(Cases, TitleMoveTest,
                         ::testing::Values(MoveCase{"LeftOnStart", 0, Left, 0, 0, false},
                                           MoveCase{"RightOnQuit", 2, Right, 2, 0, false},
                                           MoveCase{"RightFromStart", 0, Right, 1, 240, true},
                                           MoveCase{"RightFromSettings", 1, Right, 2, 240, true},
                                           MoveCase{"LeftFromSettings", 1, Left, 0, -240, true},
                                           MoveCase{"LeftFromQuit", 2, Left, 1, -240, true},
                                           MoveCase{"LeftAndRightTogether", 1, Left | Right, 0, -240, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- When input is read -------------------------------------------------------------------------

TEST_F(TitleTest, Button1IsIgnoredDuringTheFirst61Frames) {
    struct Case {
        std::int32_t frame;
        bool accepted;
    };
    // Frames 60 and 61 are the two sides of the limit: the press in update 60 is dropped, the one
    // in update 61 is taken.
    for (const Case& c : {Case{0, false}, Case{1, false}, Case{60, false}, Case{61, true}}) {
        SCOPED_TRACE(c.frame);
        Title title;
        RunTo(title, c.frame);
        ClearTrace();
        ASSERT_EQ(Frame(title, Button1), &title);
        EXPECT_EQ(title.closing, c.accepted);
        EXPECT_EQ(Effects(), c.accepted ? std::vector<std::string>{"on03.wav"} : std::vector<std::string>{});
        // An ignored press does not restart the idle count: after the press at frame 60, 61
        // updates have run and idle is 61.
        EXPECT_EQ(title.idle, c.accepted ? 1 : c.frame + 1);
    }
}

TEST_F(TitleTest, InputIsIgnoredWhileTheStripSlides) {
    // After a move the strip needs 15 updates to come to rest; button 1 counts again in the 16th.
    for (int after = 1; after <= 16; ++after) {
        SCOPED_TRACE(after);
        Title title;
        PastIntro(title);
        ASSERT_EQ(Frame(title, Right), &title);
        // The move was itself the first update, so this adds after - 1 more. With after = 16 that
        // is 15 updates, which bring slide from 240 to 0, and the press below falls in the 16th
        // update after the move.
        for (int i = 1; i < after; ++i) {
            ASSERT_EQ(Frame(title), &title);
        }
        // Checked before the press, so the test ties acceptance to the strip being at rest: slide
        // is still not 0 at after = 15.
        EXPECT_EQ(title.slide == 0, after == 16);
        ClearTrace();
        ASSERT_EQ(Frame(title, Button1), &title);
        EXPECT_EQ(title.closing, after == 16);
        EXPECT_EQ(Effects().empty(), after < 16);
    }
}

// ---- Leaving ------------------------------------------------------------------------------------

struct ChoiceCase {
    std::int32_t cursor;
    // The expected SceneName of the scene that follows, also used as the test name suffix.
    const char* next;
};

class TitleChoiceTest : public TitleTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(TitleChoiceTest, SwitchesInThe17thUpdateAfterTheChoice) {
    const ChoiceCase& c = GetParam();
    Title title;
    PastIntro(title);
    title.cursor = c.cursor;

    // Counts the update with the choice as the first, so the expected total of 17 is that one and
    // 16 more.
    int updates = 1;
    Framework::SceneBase* next = Frame(title, Button1);
    EXPECT_EQ(Effects(), std::vector<std::string>{"on03.wav"});
    // The fade to black starts in the same frame: alpha 256 - 240.
    bool fadeDrawn = false;
    // Looks for one matching call among many, since the backdrop and the logo set blend modes of
    // their own.
    for (const Platform::FakeCall& call : kit.CallsOf("SetDrawBlendMode")) {
        fadeDrawn = fadeDrawn || (call.ints[0] == Platform::BlendAlpha && call.ints[1] == 16);
    }
    EXPECT_TRUE(fadeDrawn);
    // The limit of 100 only keeps the test from hanging if the title never hands over.
    while (next == &title && updates < 100) {
        next = Frame(title, Button1); // held, and ignored while fading
        ++updates;
    }
    auto owned = Adopt(next, title);
    EXPECT_EQ(updates, 17);
    ASSERT_NE(owned, nullptr);
    EXPECT_STREQ(owned->SceneName(), c.next);
    // Still the one sound of the choice: holding the button through the fade must not choose
    // again.
    EXPECT_EQ(Effects().size(), 1u);
}

// Only the items that fade out are listed. Quit returns null at once and has its own test below.
INSTANTIATE_TEST_SUITE_P(Items, TitleChoiceTest,
                         ::testing::Values(ChoiceCase{Title::ItemStart, "StageSelect"},
                                           ChoiceCase{Title::ItemSettings, "Config"}),
                         [](const auto& info) { return std::string(info.param.next); });

// The move is handled before the button, so the button acts on the item just reached, and the
// slide started in this update does not block it. From settings, Right with button 1 therefore
// quits, with the move sound first and the choice sound second.
TEST_F(TitleTest, AMoveAndButton1InOneFrameBothAct) {
    struct Case {
        const char* name;
        std::int32_t startCursor;
        std::int32_t bits;
        std::int32_t cursor;
        bool ends; // the program ends in this update (quit); otherwise the fade-out starts
        std::vector<std::string> sounds;
    };
    const Case cases[] = {
        {"onto settings", 0, Right | Button1, 1, false, {"on10.wav", "on03.wav"}},
        {"onto quit", 1, Right | Button1, 2, true, {"on10.wav", "on03.wav"}},
        {"back onto start", 1, Left | Button1, 0, false, {"on10.wav", "on03.wav"}},
        {"refused move, start chosen", 0, Left | Button1, 0, false, {"on03.wav"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Title title;
        PastIntro(title);
        title.cursor = c.startCursor;
        Framework::SceneBase* next = Frame(title, c.bits);
        EXPECT_EQ(title.cursor, c.cursor);
        EXPECT_EQ(Effects(), c.sounds);
        EXPECT_EQ(next, c.ends ? nullptr : &title);
        EXPECT_EQ(title.closing, !c.ends);
        // Holds for the refused move too, because the accepted button restarts the count even when
        // the direction key does not.
        EXPECT_EQ(title.idle, 1);
    }
}

TEST_F(TitleTest, QuitEndsInTheSameUpdateWithoutAFade) {
    Title title;
    PastIntro(title);
    title.cursor = Title::ItemQuit;
    // Drops the draws of the intro, so the loop below judges only the update that quits.
    kit.ClearCalls();

    EXPECT_EQ(Frame(title, Button1), nullptr);

    EXPECT_EQ(Effects(), std::vector<std::string>{"on03.wav"});
    EXPECT_FALSE(title.closing);
    for (const Platform::FakeCall& call : kit.CallsOf("SetDrawBlendMode")) {
        EXPECT_NE(call.ints[0], Platform::BlendAlpha) << "no fade is drawn";
    }
}

TEST_F(TitleTest, EscapeEndsTheProgramFromEveryState) {
    // The four situations differ in which keys count: button 1 is ignored in the intro, during a
    // slide and during the fade, but Escape has to work in all of them.
    enum State { Intro, Menu, Sliding, Fading };
    for (State state : {Intro, Menu, Sliding, Fading}) {
        SCOPED_TRACE(state);
        // A fresh input state: the last case's press is not held into this title.
        Framework::Application::Instance().input = std::make_unique<Framework::InputControl>();
        Title title;
        if (state != Intro) {
            PastIntro(title);
        }
        if (state == Sliding) {
            ASSERT_EQ(Frame(title, Right), &title);
            // Guards the set-up: without a running slide this case would only repeat the Menu one.
            ASSERT_NE(title.slide, 0);
        }
        if (state == Fading) {
            ASSERT_EQ(Frame(title, Button1), &title);
            ASSERT_TRUE(title.closing);
        }
        EXPECT_EQ(Frame(title, Escape), nullptr);
    }
}

TEST_F(TitleTest, IdleUpdatesHandOverToTheLogo) {
    struct Case {
        const char* name;
        std::int32_t bitsAtFrame100;
        std::int32_t logoFrame; // frame of the update that returns the logo
    };
    // The count reaches 1800 in the update of frame 1799, as frames start at 0. A move accepted at
    // frame 100 leaves idle at 1 there, so 1800 is reached 1799 updates later, at frame 1899.
    const Case cases[] = {
        {"no input at all", 0, 1799},
        {"refused move does not count", Left, 1799},
        {"accepted move restarts the count", Right, 1899},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Title title;
        Framework::SceneBase* next = &title;
        // Frame 100 lies after the intro, so the key is really read. The bound of 3000 ends the
        // loop if the logo never comes.
        while (next == &title && title.frame < 3000) {
            next = Frame(title, title.frame == 100 ? c.bitsAtFrame100 : 0);
        }
        auto owned = Adopt(next, title);
        ASSERT_NE(owned, nullptr);
        EXPECT_STREQ(owned->SceneName(), "Logo");
        // The update that returns the logo has already advanced frame, hence the minus 1.
        EXPECT_EQ(title.frame - 1, c.logoFrame);
    }
}

// ---- Drawing ------------------------------------------------------------------------------------

TEST_F(TitleTest, HighScoreLineOnlyWithAScoreAndAfterTheIntro) {
    struct Case {
        std::int32_t highScore;
        std::int32_t frame;
        bool drawn;
    };
    // One row per condition: no score, both met, and a score at frame 60, the last frame of the
    // intro.
    for (const Case& c : {Case{0, 100, false}, Case{1234, 100, true}, Case{1234, 60, false}}) {
        SCOPED_TRACE(::testing::Message() << c.highScore << " at frame " << c.frame);
        Framework::Application::Instance().highScore = c.highScore;
        Title title;
        RunTo(title, c.frame);
        kit.ClearCalls();
        ASSERT_EQ(Frame(title), &title);
        // 'H', the first glyph, sits in the cell whose top-left is (W - 124, H - 16).
        const auto glyphs = RotatedDrawsOf(Resource::ascii8['H' - 32].handle);
        EXPECT_EQ(!glyphs.empty(), c.drawn);
        if (c.drawn) {
            // The draw is given the middle of the glyph and not its corner, which adds 4 both
            // ways: x = 392 and y = 372.
            EXPECT_EQ(glyphs[0].ints[0], 512 - 124 + 4);
            EXPECT_EQ(glyphs[0].ints[1], 384 - 16 + 4);
        }
    }
}

// The neighbours sit half a screen from the chosen item, so their positions must follow the width.
// Both a wider and a taller screen are tried, as well as the two ends of the menu, where one
// neighbour and its arrows are absent.
TEST_F(TitleTest, MenuStripKeepsItsNeighboursAtTheScreenEdges) {
    struct Case {
        std::int32_t width;
        std::int32_t height;
        std::int32_t cursor;
    };
    for (const Case& c : {Case{512, 384, 1}, Case{640, 480, 1}, Case{640, 384, 0}, Case{512, 384, 2}}) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " item " << c.cursor);
        Framework::Application::Instance().screenWidth = c.width;
        Framework::Application::Instance().screenHeight = c.height;
        Title title;
        // Past the intro with no key pressed, so the strip is at rest and the cursor can be set
        // without starting a slide.
        RunTo(title, 64);
        title.cursor = c.cursor;
        kit.ClearCalls();
        ASSERT_EQ(Frame(title), &title);

        const int y = c.height / 2 + 128;
        // titlemenu1 holds two images per item: 2 * item is used for the chosen item at rest, 2 *
        // item + 1 for neighbours and while sliding.
        const auto still = RotatedDrawsOf(Resource::titlemenu1[2 * c.cursor].handle);
        ASSERT_EQ(still.size(), 1u);
        EXPECT_EQ(still[0].ints[0], c.width / 2);
        EXPECT_EQ(still[0].ints[1], y);

        // The second image of item cursor - 1 is 2 * (cursor - 1) + 1 = 2 * cursor - 1, and that
        // of item cursor + 1 is 2 * cursor + 3. For cursor 1 these are images 1 and 5.
        const auto previous = c.cursor > 0 ? RotatedDrawsOf(Resource::titlemenu1[2 * c.cursor - 1].handle)
                                           : std::vector<Platform::FakeCall>{};
        const auto following = c.cursor < 2 ? RotatedDrawsOf(Resource::titlemenu1[2 * c.cursor + 3].handle)
                                            : std::vector<Platform::FakeCall>{};
        EXPECT_EQ(previous.size(), c.cursor > 0 ? 1u : 0u);
        EXPECT_EQ(following.size(), c.cursor < 2 ? 1u : 0u);
        if (!previous.empty()) {
            EXPECT_EQ(previous[0].ints[0], 0);
        }
        if (!following.empty()) {
            EXPECT_EQ(following[0].ints[0], c.width);
        }

        // Arrows: three flipped copies on the left when there is an item to the left, three
        // unflipped on the right when there is one to the right.
        int flipped = 0;
        int unflipped = 0;
        for (const Platform::FakeCall& call : RotatedDrawsOf(Resource::titlemenu2[0].handle)) {
            (call.ints[4] != 0 ? flipped : unflipped) += 1;
        }
        EXPECT_EQ(flipped, c.cursor > 0 ? 3 : 0);
        EXPECT_EQ(unflipped, c.cursor < 2 ? 3 : 0);
    }
}

// The backdrop at frame f: brightness b = |((f / 4 + 128) mod 256) - 128| + 16, intro offset
// d = max(0, 300 - f / 4), strip offset n = 16 f mod 2048.
struct BackdropCase {
    // Worked for frame 600: f / 4 = 150, (150 + 128) mod 256 = 22 and |22 - 128| + 16 = 122. d =
    // 300 - 150 = 150 gives pictureY -75 and stripTop 106, and 9600 mod 2048 = 1408 gives stripX
    // -1408.
    const char* name;
    std::int32_t width;
    std::int32_t height;
    std::int32_t frame;
    int bright;
    int pictureY; // title2's top, -(d / 2)
    int stripX;   // -n
    int stripTop; // 256 - d
};

class TitleBackdropTest : public TitleTest, public ::testing::WithParamInterface<BackdropCase> {};

TEST_P(TitleBackdropTest, BackdropPulsesSlidesInAndScrolls) {
    const BackdropCase& c = GetParam();
    Framework::Application::Instance().screenWidth = c.width;
    Framework::Application::Instance().screenHeight = c.height;
    Title title;
    // Set directly instead of run up to, which is what makes the very late frames in the table
    // practical.
    title.frame = c.frame;
    kit.ClearCalls();
    ASSERT_EQ(Frame(title), &title);

    using ScreenTest::StatedDraw;
    const int strip = Resource::title3[0].handle;
    const int bottom = c.stripTop + 4 * 128;
    // The order matters, since later draws cover or add to earlier ones. The strip is drawn twice,
    // 2048 apart, so that no gap opens as it scrolls: at stripX -2032 the first copy ends at x =
    // 16 and the second goes on from there.
    const std::vector<StatedDraw> expected = {
        {"DrawBox", {0, 0, c.width, c.height, 0x00005F, 1}, {}, c.bright, Platform::BlendNone, 255},
        {"DrawImage",
         {c.width - 512, c.pictureY, Resource::title2[0].handle, 0},
         {},
         c.bright,
         Platform::BlendAdd,
         255},
        {"DrawExtendImage",
         {c.stripX, c.stripTop, c.stripX + 2048, bottom, strip, 1},
         {},
         c.bright,
         Platform::BlendNone,
         255},
        {"DrawExtendImage",
         {c.stripX + 2048, c.stripTop, c.stripX + 4096, bottom, strip, 1},
         {},
         c.bright,
         Platform::BlendNone,
         255},
        // The logo fades in: the add parameter is the frame itself (the kit clamps it).
        {"DrawRotatedImage",
         {c.width / 2, c.height / 2, Resource::title1[0].handle, 0, 0},
         {1.0, 0.0},
         255,
         Platform::BlendAdd,
         c.frame},
    };
    const auto drawn = StatedDraws();
    // Needed before begin() + 5 below is formed. Draws after the fifth belong to the menu and are
    // left to TitleMenuDrawTest.
    ASSERT_GE(drawn.size(), expected.size());
    EXPECT_EQ(std::vector<StatedDraw>(drawn.begin(), drawn.begin() + 5), expected);
}

// Frames 2047 and 2048 are the two sides of the wrap, where the strip jumps from -2032 back to 0.
// In the last row 16 f is 2^31 + 1152, so the expected offset is 1152.
INSTANTIATE_TEST_SUITE_P(Frames, TitleBackdropTest,
                         ::testing::Values(BackdropCase{"First", 512, 384, 0, 16, -150, 0, -44},
                                           BackdropCase{"Brightest", 512, 384, 512, 144, -86, 0, 84},
                                           BackdropCase{"Rising", 512, 384, 600, 122, -75, -1408, 106},
                                           BackdropCase{"Wide", 640, 480, 600, 122, -75, -1408, 106},
                                           BackdropCase{"SettledLastBeforeWrap", 512, 384, 2047, 17, 0, -2032, 256},
                                           BackdropCase{"SettledWrapped", 512, 384, 2048, 16, 0, 0, 256},
                                           // 16 f no longer fits in 32 bits here.
                                           BackdropCase{"AfterDays", 512, 384, 134217800, 34, 0, -1152, 256}),
                         [](const auto& info) { return std::string(info.param.name); });

struct MenuDrawCase {
    const char* name;
    // The cursor before the update; when bits holds a direction, the draws already show the item
    // moved to.
    std::int32_t cursor;
    std::int32_t frame; // frame of the drawn update
    std::int32_t bits;  // pressed in that update
    // Expected menu draws after the logo: {handle index into titlemenu1 (-1: the arrow),
    // x, flip, add parameter}.
    std::vector<std::vector<int>> draws;
};

class TitleMenuDrawTest : public TitleTest, public ::testing::WithParamInterface<MenuDrawCase> {};

TEST_P(TitleMenuDrawTest, HighlightNeighboursAndArrowsPulse) {
    const MenuDrawCase& c = GetParam();
    Title title;
    // Stops just before c.frame, so the Frame call below is the update whose draws are compared.
    RunTo(title, c.frame);
    title.cursor = c.cursor;
    kit.ClearCalls();
    ASSERT_EQ(Frame(title, c.bits), &title);

    using ScreenTest::StatedDraw;
    std::vector<StatedDraw> expected;
    for (const std::vector<int>& d : c.draws) {
        const int handle = d[0] < 0 ? Resource::titlemenu2[0].handle : Resource::titlemenu1[d[0]].handle;
        expected.push_back(
            {"DrawRotatedImage", {d[1], 384 / 2 + 128, handle, 0, d[2]}, {1.0, 0.0}, 255, Platform::BlendAdd, d[3]});
    }
    const auto drawn = StatedDraws();
    ASSERT_GE(drawn.size(), 5u);
    // Skips the five backdrop and logo draws and compares up to the last one, so an extra draw at
    // the end fails as well.
    EXPECT_EQ(std::vector<StatedDraw>(drawn.begin() + 5, drawn.end()), expected);
}

// For RestOnSettings, 600 mod 32 = 24 gives (56 - 24) * 4 = 128. Arrow 0 has 728 mod 64 = 24, so
// (64 - 24) * 4 = 160 at x = 256 -+ 80. While sliding, 240 is added to the resting places 0, 256
// and 512, giving 240, 496 and 752.
INSTANTIATE_TEST_SUITE_P(
    States, TitleMenuDrawTest,
    ::testing::Values(
        // Still frame pulsing at (56 - f mod 32) * 4; arrow m at W / 2 -+ (80 + 16 m) with
        // (64 - (f + 128 - 16 m) mod 64) * 4.
        MenuDrawCase{"RestOnSettings",
                     1,
                     600,
                     0,
                     {{2, 256, 0, 128},
                      {1, 0, 0, 64},
                      {5, 512, 0, 64},
                      {-1, 176, 1, 160},
                      {-1, 336, 0, 160},
                      {-1, 160, 1, 224},
                      {-1, 352, 0, 224},
                      {-1, 144, 1, 32},
                      {-1, 368, 0, 32}}},
        MenuDrawCase{"RestOnStart",
                     0,
                     616,
                     0,
                     {{0, 256, 0, 192}, {3, 512, 0, 64}, {-1, 336, 0, 96}, {-1, 352, 0, 160}, {-1, 368, 0, 224}}},
        MenuDrawCase{"RestOnQuit",
                     2,
                     616,
                     0,
                     {{4, 256, 0, 192}, {3, 0, 0, 64}, {-1, 176, 1, 96}, {-1, 160, 1, 160}, {-1, 144, 1, 224}}},
        // The update of the move already eases the strip to +240: moving frames, no arrows.
        MenuDrawCase{"SlidingRight", 0, 61, Right, {{3, 496, 0, 64}, {1, 240, 0, 64}, {5, 752, 0, 64}}},
        MenuDrawCase{"SlidingLeft", 2, 61, Left, {{3, 16, 0, 64}, {1, -240, 0, 64}, {5, 272, 0, 64}}},
        // Nothing of the menu before frame 61.
        MenuDrawCase{"Intro", 1, 60, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The black box must come last in each update to darken everything under it. Its alpha grows by 16
// per update, from 16 in the update of the choice to 256 in the 16th.
TEST_F(TitleTest, FadeOutDarkensOverSixteenUpdates) {
    Title title;
    PastIntro(title);
    std::vector<int> alphas;
    Framework::SceneBase* next = Frame(title, Button1);
    while (next == &title) {
        const auto drawn = StatedDraws();
        ASSERT_FALSE(drawn.empty());
        const ScreenTest::StatedDraw& last = drawn.back();
        EXPECT_EQ(last.op, "DrawBox");
        EXPECT_EQ(last.ints, (std::vector<long long>{0, 0, 512, 384, 0, 1}));
        EXPECT_EQ(last.blendMode, Platform::BlendAlpha);
        alphas.push_back(last.blendParameter);
        kit.ClearCalls();
        // No key is held here: once started, the fade runs to its end by itself.
        next = Frame(title);
    }
    auto owned = Adopt(next, title);
    // The switching update still draws the screen, fully dark.
    EXPECT_EQ(StatedDraws().back().blendParameter, 272);
    std::vector<int> expected;
    for (int a = 16; a <= 256; a += 16) {
        expected.push_back(a);
    }
    EXPECT_EQ(alphas, expected);
}

} // namespace
