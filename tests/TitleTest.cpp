/*
 * Drives the title scene one update at a time with chosen button bits, then checks its public
 * state, the scene it returns, the sounds in the trace and the calls recorded by the fake kit. An
 * update returns the title itself to stay, another scene to switch, or nullptr to end the program.
 * Menu tests first run past the intro, because keys are not read before frame 61. Many then set
 * the cursor directly, which avoids the slide a real move would start. Trace and kit calls are
 * cleared where a check must see only what follows.
 */
#include "scene/Title.h"

#include "ScreenFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Scene::Title;
using ScreenTest::ScreenFixture;

constexpr std::int32_t Left = Platform::BitLeft;
constexpr std::int32_t Right = Platform::BitRight;
constexpr std::int32_t Button1 = Platform::BitButton1;
constexpr std::int32_t Escape = Platform::BitEscape;

class TitleTest : public ScreenFixture {
protected:
    // Runs the intro (frames 0..60); the next update is the first that reads the menu keys.
    void PastIntro(Title& title) {
        RunTo(title, 61);
        // Drops whatever the intro traced, so that Effects() afterwards lists only sounds caused
        // by the test's own input.
        ClearTrace();
    }
};

// ---- Moving along the menu ----------------------------------------------------------------------

struct MoveCase {
    // One update from a given menu item: the buttons held and the state expected after it. A
    // refused move leaves the cursor and slide alone and makes no sound.
    const char* name;
    std::int32_t startCursor;
    std::int32_t bits;
    std::int32_t cursor;
    std::int32_t slide; // after the update that moved (already eased once)
    bool sound;
};

class TitleMoveTest : public TitleTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(TitleMoveTest, MovesWithoutWrapAround) {
    const MoveCase& c = GetParam();
    Title title;
    PastIntro(title);
    // Set directly rather than by key presses, so the strip is at rest and the next key is
    // accepted.
    title.cursor = c.startCursor;

    ASSERT_EQ(Frame(title, c.bits), &title);

    EXPECT_EQ(title.cursor, c.cursor);
    EXPECT_EQ(title.slide, c.slide);
    EXPECT_EQ(Effects(), c.sound ? std::vector<std::string>{"on10.wav"} : std::vector<std::string>{});
    // An accepted move restarts the idle count; a refused one leaves it running.
    EXPECT_EQ(title.idle, c.sound ? 1 : 62);
}

// The cursor runs from 0 to 2 and stops at both ends. A move right gives a positive slide, a move
// left a negative one. With both keys held left wins: from item 1 the cursor goes to 0.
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
    // `frame` is the number of the update that gets the button, counted from 0: 60 is the last
    // that ignores it, 61 the first that accepts it.
    struct Case {
        std::int32_t frame;
        bool accepted;
    };
    for (const Case& c : {Case{0, false}, Case{1, false}, Case{60, false}, Case{61, true}}) {
        SCOPED_TRACE(c.frame);
        Title title;
        RunTo(title, c.frame);
        ClearTrace();
        // The title is returned even when the button is accepted, since it has to fade out before
        // it hands over.
        ASSERT_EQ(Frame(title, Button1), &title);
        EXPECT_EQ(title.closing, c.accepted);
        EXPECT_EQ(Effects(), c.accepted ? std::vector<std::string>{"on03.wav"} : std::vector<std::string>{});
        // An ignored button does not restart the idle count: pressed in frame 60, it leaves 61.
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
        // The move itself is the first update, so this loop adds `after` - 1 idle ones: none for
        // 1, and 15 for 16, which brings the slide from 240 to 0.
        for (int i = 1; i < after; ++i) {
            ASSERT_EQ(Frame(title), &title);
        }
        // Checked for each count, so a strip that comes to rest one update early fails as well.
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
    const char* next;
};

class TitleChoiceTest : public TitleTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(TitleChoiceTest, SwitchesInThe17thUpdateAfterTheChoice) {
    const ChoiceCase& c = GetParam();
    Title title;
    PastIntro(title);
    title.cursor = c.cursor;

    // Starts at 1 because the update that takes the button counts too; 16 more follow before the
    // switch.
    int updates = 1;
    Framework::SceneBase* next = Frame(title, Button1);
    EXPECT_EQ(Effects(), std::vector<std::string>{"on03.wav"});
    // The fade to black starts in the same frame: alpha 256 - 240.
    bool fadeDrawn = false;
    // Drawing may set the blend mode several times in a frame, so any matching call will do.
    for (const Platform::FakeCall& call : kit.CallsOf("SetDrawBlendMode")) {
        fadeDrawn = fadeDrawn || (call.ints[0] == Platform::BlendAlpha && call.ints[1] == 16);
    }
    EXPECT_TRUE(fadeDrawn);
    // The limit of 100 ends the loop with a failed count if the scene never switches.
    while (next == &title && updates < 100) {
        next = Frame(title, Button1); // held, and ignored while fading
        ++updates;
    }
    auto owned = Adopt(next, title);
    EXPECT_EQ(updates, 17);
    ASSERT_NE(owned, nullptr);
    EXPECT_STREQ(owned->SceneName(), c.next);
    // Still just the one sound, although the button was held through the whole fade.
    EXPECT_EQ(Effects().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Items, TitleChoiceTest,
                         ::testing::Values(ChoiceCase{Title::ItemStart, "StageSelect"},
                                           ChoiceCase{Title::ItemSettings, "Config"}),
                         [](const auto& info) { return std::string(info.param.next); });

TEST_F(TitleTest, QuitEndsInTheSameUpdateWithoutAFade) {
    Title title;
    PastIntro(title);
    title.cursor = Title::ItemQuit;
    // Clears the blend calls made while the intro was drawn, so the loop below sees only the
    // quitting frame.
    kit.ClearCalls();

    EXPECT_EQ(Frame(title, Button1), nullptr);

    EXPECT_EQ(Effects(), std::vector<std::string>{"on03.wav"});
    EXPECT_FALSE(title.closing);
    for (const Platform::FakeCall& call : kit.CallsOf("SetDrawBlendMode")) {
        EXPECT_NE(call.ints[0], Platform::BlendAlpha) << "no fade is drawn";
    }
}

// Each state gets a fresh title and is confirmed before Escape is pressed. Escape thus works where
// button 1 is ignored: during the intro, the slide and the fade.
TEST_F(TitleTest, EscapeEndsTheProgramFromEveryState) {
    enum State { Intro, Menu, Sliding, Fading };
    for (State state : {Intro, Menu, Sliding, Fading}) {
        SCOPED_TRACE(state);
        Title title;
        if (state != Intro) {
            PastIntro(title);
        }
        if (state == Sliding) {
            ASSERT_EQ(Frame(title, Right), &title);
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
    // The logo comes in the update that brings the idle count to 1800. Without an accepted key
    // that is frame 1799, counting from 0. A move accepted in frame 100 leaves the count at 1
    // after that frame, so 1800 is reached 1799 frames later, in frame 1899.
    const Case cases[] = {
        {"no input at all", 0, 1799},
        {"refused move does not count", Left, 1799},
        {"accepted move restarts the count", Right, 1899},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Title title;
        Framework::SceneBase* next = &title;
        // The frame limit keeps a title that never hands over from looping forever.
        while (next == &title && title.frame < 3000) {
            // The key is held for a single update, well after the intro. The cursor starts on item
            // 0, so Left is refused and Right accepted.
            next = Frame(title, title.frame == 100 ? c.bitsAtFrame100 : 0);
        }
        auto owned = Adopt(next, title);
        ASSERT_NE(owned, nullptr);
        EXPECT_STREQ(owned->SceneName(), "Logo");
        // The frame number has already advanced past the update that returned the logo, hence the
        // 1 taken off.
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
    // Frame 60 is the last of the intro, so even with a score nothing is drawn there; without a
    // score nothing is drawn later either.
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
            // Glyphs are drawn by their centre, 4 pixels in from the corner of the cell: x = 512 -
            // 124 + 4 = 392 and y = 384 - 16 + 4 = 372.
            EXPECT_EQ(glyphs[0].ints[0], 512 - 124 + 4);
            EXPECT_EQ(glyphs[0].ints[1], 384 - 16 + 4);
        }
    }
}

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
        // Runs past the intro with no key pressed, so the strip is at rest and the positions below
        // are exact.
        RunTo(title, 64);
        title.cursor = c.cursor;
        kit.ClearCalls();
        ASSERT_EQ(Frame(title), &title);

        const int y = c.height / 2 + 128;
        // Each item has two frames in titlemenu1: the even one for the selected item, the odd one
        // for a neighbour. With cursor 1 the selected item is frame 2, the previous item frame 1
        // and the following item frame 5.
        const auto still = RotatedDrawsOf(Resource::titlemenu1[2 * c.cursor].handle);
        ASSERT_EQ(still.size(), 1u);
        EXPECT_EQ(still[0].ints[0], c.width / 2);
        EXPECT_EQ(still[0].ints[1], y);

        // The cursor is tested before indexing: item 0 would ask for frame -1 here, and item 2 for
        // frame 7 below.
        const auto previous = c.cursor > 0 ? RotatedDrawsOf(Resource::titlemenu1[2 * c.cursor - 1].handle)
                                           : std::vector<Platform::FakeCall>{};
        const auto following = c.cursor < 2 ? RotatedDrawsOf(Resource::titlemenu1[2 * c.cursor + 3].handle)
                                            : std::vector<Platform::FakeCall>{};
        EXPECT_EQ(previous.size(), c.cursor > 0 ? 1u : 0u);
        EXPECT_EQ(following.size(), c.cursor < 2 ? 1u : 0u);
        if (!previous.empty()) {
            // Neighbours are centred on the screen's edges, half its width from the selected item:
            // at width 640 the three centres are 0, 320 and 640.
            EXPECT_EQ(previous[0].ints[0], 0);
        }
        if (!following.empty()) {
            EXPECT_EQ(following[0].ints[0], c.width);
        }

        // Arrows: three flipped copies on the left when there is an item to the left, three
        // unflipped on the right when there is one to the right.
        int flipped = 0;
        int unflipped = 0;
        // Both sides use the same arrow image, so the flip argument at index 4 is what tells them
        // apart.
        for (const Platform::FakeCall& call : RotatedDrawsOf(Resource::titlemenu2[0].handle)) {
            (call.ints[4] != 0 ? flipped : unflipped) += 1;
        }
        EXPECT_EQ(flipped, c.cursor > 0 ? 3 : 0);
        EXPECT_EQ(unflipped, c.cursor < 2 ? 3 : 0);
    }
}

} // namespace
