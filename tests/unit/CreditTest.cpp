/*
 * Runs the ending roll Scene::Credit frame by frame and checks how it scrolls, what it draws and
 * where it leads. The roll passes through a cast, a staff and a closing block, each ending once
 * scroll has passed a limit that grows with the screen height; castDone, creditsDone and
 * ResultsShown mark these steps. FramesUntil moves a test to such a point and leaves the last
 * frame's calls in the kit for ScoreDrawn and TextsEqual to search. SetSpeed spares the tests the
 * key presses of a faster roll.
 */
#include "scene/Credit.h"

#include "game/FishTypeTable.h"

#include "ScreenFixture.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace {

using Scene::Credit;
using ScreenTest::ScreenFixture;

constexpr std::int32_t Up = Platform::BitUp;
constexpr std::int32_t Down = Platform::BitDown;
constexpr std::int32_t Button1 = Platform::BitButton1;
constexpr std::int32_t Escape = Platform::BitEscape;

class CreditTest : public ScreenFixture {
protected:
    // Drawn frames until `done` holds after a frame (the frame that makes it true included).
    template <typename Done> int FramesUntil(Credit& credit, Done done, int limit = 5000) {
        // The condition is tested before the first frame too, so one that already holds gives 0.
        // If it never holds, the result is the limit, which then fails a caller that compares the
        // count.
        int frames = 0;
        while (!done() && frames < limit) {
            // Cleared before the frame and not after it, so the caller can still look at what the
            // last frame drew.
            kit.ClearCalls();
            EXPECT_EQ(Frame(credit), &credit);
            ++frames;
        }
        return frames;
    }

    bool ScoreDrawn() const { return !TextsEqual("     SCORE:").empty(); }

    void SetSpeed(Credit& credit, std::int32_t speed) { credit.speed = speed; }
};

// ---- Block lengths ------------------------------------------------------------------------------

struct LengthCase {
    std::int32_t height;
    std::int32_t speed;
    int cast;    // drawn frames of the cast block
    int staff;   // of the staff block
    int closing; // of the closing block up to the frame in which it stops
};

class CreditLengthTest : public CreditTest, public ::testing::WithParamInterface<LengthCase> {};

// Follows one roll through its three blocks and counts the frames of each. The order of the checks
// matters, since each count starts where the block before it ended.
TEST_P(CreditLengthTest, EachBlockEndsOnceItHasPassedItsLimit) {
    const LengthCase& c = GetParam();
    Framework::Application::Instance().screenHeight = c.height;
    Credit credit(1234, false, false);
    SetSpeed(credit, c.speed);

    EXPECT_EQ(FramesUntil(credit, [&] { return credit.castDone; }), c.cast);
    EXPECT_FALSE(credit.creditsDone);
    EXPECT_EQ(credit.scroll, c.speed) << "the next block starts one step in";

    EXPECT_EQ(FramesUntil(credit, [&] { return credit.creditsDone; }), c.staff);
    EXPECT_FALSE(ScoreDrawn());

    // The results appear in the frame in which the closing block stops, not before.
    int frames = 0;
    bool scoreSeen = false;
    while (!scoreSeen && frames < 5000) {
        kit.ClearCalls();
        ASSERT_EQ(Frame(credit), &credit);
        ++frames;
        scoreSeen = ScoreDrawn();
    }
    EXPECT_EQ(frames, c.closing);
    EXPECT_TRUE(credit.ResultsShown());
}

// The counts fit limits of height + 1088 for the cast, height + 864 for the staff and height / 2 +
// 160 for the closing block. A limit must be passed, not just reached: at height 384 and speed 16
// the cast's 93rd frame starts at 92 * 16 = 1472, exactly the limit, and the 94th, at 1488, ends
// it. The later blocks start one step in, so the staff's 79th frame starts at 79 * 16 = 1264, past
// 1248.
INSTANTIATE_TEST_SUITE_P(Cases, CreditLengthTest,
                         ::testing::Values(LengthCase{384, 1, 1474, 1249, 353}, LengthCase{480, 1, 1570, 1345, 401},
                                           LengthCase{384, 16, 94, 79, 23}, LengthCase{384, 7, 212, 179, 51}));

TEST_F(CreditTest, SpeedZeroHoldsTheRollAndSpeedStaysWithinItsRange) {
    Credit credit(0, false, false);
    struct Step {
        std::int32_t bits;
        std::int32_t speed;
    };
    // Press, release, press...: Down from 1 to 0, then Down at 0; Up to 16, then Up at 16.
    std::vector<Step> steps = {{Down, 0}, {0, 0}, {Down, 0}, {0, 0}};
    // A press counts once, so a frame without buttons follows it before the next Up. That frame
    // keeps the speed but still moves the roll.
    for (int i = 1; i <= 16; ++i) {
        steps.push_back({Up, i});
        steps.push_back({0, i});
    }
    steps.push_back({Up, 16});
    for (const Step& step : steps) {
        // The whole sequence scrolls 2 * (1 + ... + 16) + 16 = 288, well short of the cast's end,
        // so no block change resets scroll in between.
        const std::int32_t before = credit.scroll;
        ASSERT_EQ(Frame(credit, step.bits), &credit);
        EXPECT_EQ(credit.speed, step.speed);
        // Update sets the speed before the draw moves the roll.
        EXPECT_EQ(credit.scroll, before + step.speed);
    }
    EXPECT_TRUE(Effects().empty());
}

TEST_F(CreditTest, ResultsStayPutWhateverTheSpeedOnceStopped) {
    Credit credit(4321, false, false);
    SetSpeed(credit, 16);
    FramesUntil(credit, [&] { return credit.ResultsShown(); });
    // Collects text and position but no colour, so a change of colour alone would not count as
    // movement.
    auto positions = [&] {
        std::vector<std::string> out;
        for (const Platform::FakeCall& call : kit.CallsOf("DrawText")) {
            out.push_back(call.text + "@" + std::to_string(call.X()) + "," + std::to_string(call.Y()));
        }
        return out;
    };
    kit.ClearCalls();
    ASSERT_EQ(Frame(credit), &credit);
    const auto first = positions();
    // Down, release, Down...: the speed changes, the picture does not.
    for (std::int32_t bits : {Down, 0, Down, 0, Up}) {
        kit.ClearCalls();
        ASSERT_EQ(Frame(credit, bits), &credit);
        EXPECT_EQ(positions(), first);
    }
    EXPECT_EQ(TextsEqual("004321 p").size(), 1u);
    // The closing block halts with its first line at 192 - 160 = 32, which is 384 less the 352 it
    // has scrolled.
    EXPECT_EQ(TextsEqual("Produce")[0].ints[1], 384 / 2 - 160);
}

// ---- Results ------------------------------------------------------------------------------------

TEST_F(CreditTest, HighScoreBlinksOnlyWhenNewAndTheUnlockLineOnlyWithNewLevels) {
    const Platform::Color white = kit.GetColor(255, 255, 255);
    const Platform::Color yellow = kit.GetColor(255, 255, 0);
    struct Case {
        bool newHighScore;
        bool newLevels;
    };
    for (const Case& c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        SCOPED_TRACE(::testing::Message() << "new high score " << c.newHighScore << ", new levels " << c.newLevels);
        // The stored high score equals the final score on purpose: both lines then read 009876 p,
        // and TextsEqual finds them in drawing order, final score first.
        Framework::Application::Instance().highScore = 9876;
        Credit credit(9876, c.newHighScore, c.newLevels);
        SetSpeed(credit, 16);
        FramesUntil(credit, [&] { return credit.ResultsShown(); });
        // Eight frames cover one white and one yellow phase (f / 4 even, then odd).
        for (int i = 0; i < 8; ++i) {
            kit.ClearCalls();
            // Read before the call, because the picture is coloured by the frame number from
            // before the update moves it on.
            const std::int32_t f = credit.frame;
            ASSERT_EQ(Frame(credit), &credit);
            // Frames 4 to 7 give 1 and are yellow, frames 8 to 11 give 2 and are white again.
            const bool odd = (f / 4) % 2 == 1;
            const auto values = TextsEqual("009876 p");
            ASSERT_EQ(values.size(), 2u) << "final score and high score";
            EXPECT_EQ(static_cast<Platform::Color>(values[0].Colour()), white);
            EXPECT_EQ(static_cast<Platform::Color>(values[1].Colour()), c.newHighScore && odd ? yellow : white);
            const auto notice = TextsEqual("NEW LEVELS APPEARED!!");
            ASSERT_EQ(notice.size(), c.newLevels ? 1u : 0u);
            if (c.newLevels) {
                EXPECT_EQ(notice[0].X(), (512 - 180) / 2);
                EXPECT_EQ(notice[0].Y(), 384 / 2 + 64);
                EXPECT_EQ(static_cast<Platform::Color>(notice[0].Colour()), odd ? yellow : white);
            }
        }
    }
}

// ---- The cast -----------------------------------------------------------------------------------

TEST_F(CreditTest, CastShowsEveryTypeWithItsPoints) {
    struct Case {
        std::int32_t points;
        const char* text;
    };
    for (const Case& c : {Case{50, "+50"}, Case{600, "+600"}, Case{999, "＋⑨⑨⑨"}, Case{0, "+0"}}) {
        char buffer[32];
        Credit::FormatPoints(c.points, buffer, sizeof buffer);
        EXPECT_STREQ(buffer, c.text);
    }

    Credit credit(0, false, false);
    ASSERT_EQ(Frame(credit), &credit);
    for (int t = 0; t < Game::FishTypeCount; ++t) {
        SCOPED_TRACE(t);
        const Game::FishType& type = Game::FishTypeTable[t];
        // In the first frame scroll is 0, so type 0 stands at 512 and each further type 128 lower.
        // All of them lie below the 384-pixel screen but are still drawn, so one frame is enough
        // to check every type.
        const int y = 384 + 128 * (t + 1);
        const auto name = TextsEqual(type.longName);
        ASSERT_EQ(name.size(), 1u);
        EXPECT_EQ(name[0].X(), 256 - 96);
        EXPECT_EQ(name[0].Y(), y - 10);
        const std::string points =
            type.points == 999 ? "(＋⑨⑨⑨ points)" : "(+" + std::to_string(type.points) + " points)";
        const auto line = TextsEqual(points);
        ASSERT_EQ(line.size(), 1u);
        EXPECT_EQ(line[0].Y(), y + 10);
        // A type's picture is found at every eighth entry of the fish images: type 2 uses entry
        // 16.
        const auto picture = RotatedDrawsOf(Resource::fish[8 * t].handle);
        ASSERT_EQ(picture.size(), 1u);
        EXPECT_EQ(picture[0].X(), 256 - 160);
        EXPECT_EQ(picture[0].Y(), y);
        EXPECT_EQ(picture[0].Scale(), 2.0);
    }
}

// ---- Leaving ------------------------------------------------------------------------------------

TEST_F(CreditTest, Button1LeadsToTheTitleAndEscapeToTheStageSelect) {
    struct Case {
        std::int32_t bits;
        std::int32_t atFrame;
        const char* next;
    };
    const Case cases[] = {
        {Button1, 0, "Title"},           // during the fade-in
        {Button1, 200, "Title"},         // during the cast
        {Escape, 0, "StageSelect"},      //
        {Escape | Button1, 5, "Title"},  // button 1 wins
        {Escape | Up, 10, "StageSelect"} // the speed still changes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.next);
        // A new InputControl for each case keeps the last case's button from counting as still
        // held.
        Framework::Application::Instance().input = std::make_unique<Framework::InputControl>();
        Credit credit(0, false, false);
        RunTo(credit, c.atFrame);
        // The frame with the press must itself return the next scene; unlike the settings screen,
        // there is no fade to wait for.
        auto owned = Adopt(Frame(credit, c.bits), credit);
        ASSERT_NE(owned, nullptr);
        EXPECT_STREQ(owned->SceneName(), c.next);
    }
}

TEST_F(CreditTest, StartsTheEndingMusic) {
    // Has to come before the constructor, which is what starts the music; no frame is run here.
    ClearTrace();
    Credit credit(0, false, false);
    EXPECT_EQ(MusicChanges(), std::vector<std::string>{"moon.mp3"});
}

// ---- Frame and fade-in --------------------------------------------------------------------------

TEST_F(CreditTest, FrameIsDrawnOverTheTextThenTheFadeIn) {
    struct Case {
        std::int32_t frame;
        int fadeIn; // alpha of the black box, -1 for none
    };
    // The black box has alpha 256 - 8 * frame, so frame 31 still has 8 and frame 32 has no box.
    for (const Case& c : {Case{0, 256}, Case{31, 8}, Case{32, -1}, Case{400, -1}}) {
        SCOPED_TRACE(c.frame);
        Credit credit(0, false, false);
        RunTo(credit, c.frame);
        kit.ClearCalls();
        ASSERT_EQ(Frame(credit), &credit);

        // Every text of the roll comes before the frame, so it shows only through the frame's
        // transparent parts.
        std::size_t lastText = 0;
        // One past the last call means that the frame image was not found; the ASSERT_LT after the
        // loop catches that case.
        std::size_t frameAt = kit.calls.size();
        for (std::size_t i = 0; i < kit.calls.size(); ++i) {
            const Platform::FakeCall& call = kit.calls[i];
            if (call.op == "DrawText") {
                lastText = i;
            } else if (call.op == "DrawRotatedImage" && call.ints[2] == Resource::backcfg[0].handle) {
                frameAt = i;
            }
        }
        ASSERT_LT(frameAt, kit.calls.size());
        EXPECT_LT(lastText, frameAt);

        using ScreenTest::StatedDraw;
        std::vector<StatedDraw> expected = {
            {"DrawRotatedImage",
             {256, 192, Resource::backcfg[0].handle, 1, 0},
             {2.0, 0.0},
             255,
             Platform::BlendNone,
             0},
        };
        if (c.fadeIn >= 0) {
            expected.push_back({"DrawBox", {0, 0, 512, 384, 0, 1}, {}, 255, Platform::BlendAlpha, c.fadeIn});
        }
        const auto drawn = StatedDraws();
        // The cast's pictures come earlier in the list, so just its tail is compared. This check
        // keeps the iterator arithmetic below from reaching before the start of the vector.
        ASSERT_GE(drawn.size(), expected.size());
        EXPECT_EQ(std::vector<StatedDraw>(drawn.end() - static_cast<long>(expected.size()), drawn.end()), expected);
    }
}

// ---- Staff and closing blocks -------------------------------------------------------------------

TEST_F(CreditTest, HeadingsAreRedInTheFirstColumnAndNamesWhiteInTheSecond) {
    const Platform::Color red = kit.GetColor(255, 0, 0);
    const Platform::Color white = kit.GetColor(255, 255, 255);
    struct Heading {
        const char* text;
        int row;
    };
    const Heading staffHeadings[] = {
        {"Plan", 0}, {"Program", 6}, {"Graphics", 12}, {"Thanks", 18}, {"Special Thanks", 26}};
    const int staffNameRows[] = {1, 7, 13, 19, 20, 21, 27, 28};

    Credit credit(0, false, false);
    SetSpeed(credit, 16);
    FramesUntil(credit, [&] { return credit.castDone; });
    // The staff block's first frame: scroll = 16.
    kit.ClearCalls();
    ASSERT_EQ(Frame(credit), &credit);
    const int left = 256 - 192;
    const int top = 384 - 16;

    std::vector<int> nameRows;
    for (const Platform::FakeCall& call : kit.CallsOf("DrawText")) {
        SCOPED_TRACE(call.text);
        const auto row = static_cast<int>((call.Y() - top) / 32);
        // The division above truncates, so multiplying back catches a text that is off the
        // 32-pixel grid. Program, in row 6, must stand at 368 + 192 = 560.
        EXPECT_EQ(call.Y(), top + 32 * row);
        bool heading = false;
        for (const Heading& h : staffHeadings) {
            if (call.text == h.text) {
                heading = true;
                EXPECT_EQ(row, h.row);
            }
        }
        EXPECT_EQ(call.X(), heading ? left : left + 32);
        EXPECT_EQ(static_cast<Platform::Color>(call.ints[2]), heading ? red : white);
        if (!heading) {
            nameRows.push_back(row);
        }
    }
    EXPECT_EQ(nameRows, std::vector<int>(std::begin(staffNameRows), std::end(staffNameRows)));
    EXPECT_EQ(kit.CountOf("DrawText"), 13);

    // The closing block also starts with scroll at 16, so its three lines can be checked against
    // the same left and top.
    FramesUntil(credit, [&] { return credit.creditsDone; });
    kit.ClearCalls();
    ASSERT_EQ(Frame(credit), &credit);
    const auto texts = kit.CallsOf("DrawText");
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].text, "Produce");
    for (std::size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(texts[i].ints[0], i == 0 ? left : left + 32);
        EXPECT_EQ(texts[i].ints[1], top + 32 * static_cast<int>(i));
        EXPECT_EQ(static_cast<Platform::Color>(texts[i].ints[2]), i == 0 ? red : white);
    }
}

} // namespace
