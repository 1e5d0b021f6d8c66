// The play scene's overlays: the fish card, the title card, the result tally, the failure panel
// and the new-record badge.
#include "scene/PlayOverlays.h"

#include "game/FishingRod.h"
#include "scene/GamePlay.h"

#include "PlayFixture.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace PlayTest {
namespace {

using Scene::GamePlay;

// The helpers turn calls recorded by the fake kit into plain values to compare. The kit keeps
// adding calls until ClearCalls, so a test clears it wherever earlier calls would otherwise be
// counted too.
class OverlayTest : public PlayFixture {
protected:
    // Blend parameters set, in order, for `mode`.
    std::vector<long long> BlendParameters(int mode) const {
        std::vector<long long> out;
        for (const Platform::FakeCall& c : kit.CallsOf("SetDrawBlendMode")) {
            // ints[0] is the blend mode and ints[1] its parameter. The order of the calls is kept,
            // so front() is the first value set and back() the last.
            if (c.ints[0] == mode) {
                out.push_back(c.ints[1]);
            }
        }
        return out;
    }

    // Filled boxes of colour (r, g, b) as {x1, y1, x2, y2}.
    std::vector<std::vector<long long>> Boxes(int r, int g, int b) {
        const Platform::Color colour = kit.GetColor(r, g, b);
        std::vector<std::vector<long long>> out;
        for (const Platform::FakeCall& c : kit.CallsOf("DrawBox")) {
            // The fifth integer is the colour and the sixth the fill flag, so outlines are
            // skipped.
            if (c.ints[4] == colour && c.ints[5] == 1) {
                out.push_back({c.ints[0], c.ints[1], c.ints[2], c.ints[3]});
            }
        }
        return out;
    }

    // Logs a catch of `type` with chain counter `combo` into the next free entry.
    static void Logged(GamePlay& play, int type, int combo) {
        // An entry is free while its catcher is null. Storing the player's rod marks it as taken,
        // so repeated calls fill the log from index 0 upwards; once all `capacity` entries are
        // taken, a call changes nothing.
        for (int i = 0; i < play.fishes->capacity; ++i) {
            Game::CatchRecord& record = play.fishes->catchLog[i];
            if (record.catcher == nullptr) {
                record = Game::CatchRecord{play.player->rod.get(), type, combo};
                return;
            }
        }
    }
};

// ---- Fish card ----------------------------------------------------------------------------------

TEST_F(OverlayTest, TheTitleLayoutCentresTheNameAboveAndThePointsBelow) {
    // Each type has eight images, so type 3 begins at 3 x 8 = 24, and image frame 8 wraps round to
    // 0.
    Scene::DrawFishCard(100, 200, 3, Scene::FishCardTitle, 8, 0, 2.0);
    const auto portrait = RotatedDraws("fish[24]");
    ASSERT_EQ(portrait.size(), 1u);
    EXPECT_EQ(portrait[0].X(), 100);
    EXPECT_EQ(portrait[0].Y(), 200);
    EXPECT_DOUBLE_EQ(portrait[0].Scale(), 2.0);
    // "Moonhrn" is 7 glyphs of 5 px: 17 px left of the centre, 8 px above the 64-px picture.
    EXPECT_EQ(FontTextAt(100 - 17, 200 - 40, 5), "Moonhrn");
    // Four glyphs of 5 px are 20 px wide, hence 10 px left of the centre. Half the 64-px picture
    // is 32, so the points start at its lower edge.
    EXPECT_EQ(FontTextAt(100 - 10, 200 + 32, 5), "+300");
    EXPECT_TRUE(kit.CallsOf("DrawText").empty());
}

struct TallyCardCase {
    int type;
    int imageFrame;
    int combo;
    const char* image;
    const char* text;
};

class TallyCardTest : public OverlayTest, public ::testing::WithParamInterface<TallyCardCase> {};

TEST_P(TallyCardTest, TheTallyLayoutPutsThePointsAndTheMultiplierToTheRight) {
    const TallyCardCase& c = GetParam();
    Scene::DrawFishCard(100, 200, c.type, Scene::FishCardTally, c.imageFrame, c.combo, 2.0);
    ASSERT_EQ(RotatedDraws(c.image).size(), 1u);
    const auto texts = Texts(c.text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].X(), 100 + 32);
    EXPECT_EQ(texts[0].Y(), 200);
    EXPECT_EQ(texts[0].Colour(), kit.GetColor(255, 255, 255));
}

// The image index is 8 x type + frame mod 8: type 1 with frame 12 gives 8 + 4 = 12. The multiplier
// is the chain counter plus one, so combo 2 reads x3, and it is left out when the counter is 0.
// Points are padded to three places, as in "+ 50".
INSTANTIATE_TEST_SUITE_P(Cases, TallyCardTest,
                         ::testing::Values(TallyCardCase{1, 3, 0, "fish[11]", "+100"},
                                           TallyCardCase{1, 12, 2, "fish[12]", "+100 x3"},
                                           TallyCardCase{0, 4, 7, "fish[4]", "+ 50 x8"},
                                           TallyCardCase{7, 3, 1, "fish[59]", "+999 x2"}));

TEST_F(OverlayTest, AFishCardOfNoTypeOrNoSizeDrawsNothing) {
    // Types run from 0 to 7, so 8 and -1 are the nearest values outside. No GamePlay is built
    // here, so the whole call list can be expected to stay empty.
    Scene::DrawFishCard(100, 200, 8, Scene::FishCardTitle, 0, 0, 2.0);
    Scene::DrawFishCard(100, 200, -1, Scene::FishCardTally, 0, 0, 2.0);
    Scene::DrawFishCard(100, 200, 2, Scene::FishCardTally, 0, 0, 0.0);
    Scene::DrawFishCard(100, 200, 2, Scene::FishCardTitle, 0, 0, -1.0);
    EXPECT_TRUE(kit.calls.empty());
}

// ---- Title card ---------------------------------------------------------------------------------

TEST_F(OverlayTest, TheTitleCardCentresTheLevelItsTitleLineAndTheCast) {
    GamePlay play(1, 0); // 1-2: types 0, 1 and 2
    // Frame 40 governs the texts and fade 20 the bands. Both lie partway along their ramps, which
    // level out at 256 for the texts and 128 for the bands, as the long-wait test further down
    // shows.
    play.frame = 40;
    play.fade = 20;
    kit.ClearCalls();
    Scene::DrawTitleCard(play);

    // The bands fade in the card's last updates; the texts fade in after the scene's start.
    EXPECT_EQ(BlendParameters(Platform::BlendAlpha), (std::vector<long long>{80, 32}));
    EXPECT_EQ(Boxes(0, 0, 0), (std::vector<std::vector<long long>>{{0, 112, 640, 176}, {0, 272, 640, 368}}));

    const auto level = Texts("Level 1-2");
    ASSERT_EQ(level.size(), 1u);
    EXPECT_EQ(level[0].X(), (640 - 72) / 2);
    EXPECT_EQ(level[0].Y(), 240 - 116);
    EXPECT_EQ(level[0].Colour(), kit.GetColor(255, 0, 0));
    // The title line is 16 Shift-JIS bytes, 8 px each.
    const auto title = Texts(Scene::LevelTable[1].title);
    ASSERT_EQ(title.size(), 1u);
    EXPECT_EQ(title[0].X(), (640 - 8 * Scene::ShiftJisLength(Scene::LevelTable[1].title)) / 2);
    EXPECT_EQ(title[0].Y(), 240 - 92);

    std::vector<long long> xs;
    for (const char* name : {"fish[0]", "fish[8]", "fish[16]"}) {
        const auto draws = RotatedDraws(name);
        ASSERT_EQ(draws.size(), 1u) << name;
        xs.push_back(draws[0].X());
        EXPECT_EQ(draws[0].Y(), 240 + 80);
    }
    EXPECT_EQ(xs, (std::vector<long long>{320 - 64, 320, 320 + 64}));
}

TEST_F(OverlayTest, TheCastOfEightTypesSpreadsSymmetricallyAboutTheCentre) {
    GamePlay play(2, 3);
    kit.ClearCalls();
    Scene::DrawTitleCard(play);
    for (int t = 0; t < 8; ++t) {
        const auto draws = RotatedDraws("fish[" + std::to_string(8 * t) + "]");
        ASSERT_EQ(draws.size(), 1u);
        // Neighbours stand 64 px apart. Eight types have no middle one, so the centre falls
        // between types 3 and 4, at 288 and 352; type 0 is at 320 - 224 = 96 and type 7 at 544.
        EXPECT_EQ(draws[0].X(), 320 + 32 * (2 * t - 7)) << "type " << t;
    }
}

// ---- Result tally -------------------------------------------------------------------------------

struct LayoutCase {
    int level;
    int grade;
    std::vector<long long> columns; // left x of each column
};

class TallyLayoutTest : public OverlayTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(TallyLayoutTest, LandedFishStandInColumnsOfFourCentredOnTheScreen) {
    const LayoutCase& c = GetParam();
    GamePlay play(c.level, c.grade);
    const int n = play.fishes->capacity;
    // Logging every fish of the level as caught gives the tally its full number of rows.
    for (int i = 0; i < n; ++i) {
        Logged(play, play.fishes->fish[i].type, 0);
    }
    // There is one counter more than there are fish: index n belongs to the total row. 1000 puts
    // them all well past the point where a row shows.
    for (int i = 0; i <= n; ++i) {
        play.tallyProgress[i] = 1000;
    }
    play.state = Scene::PlayCleared;
    play.fade = 0;
    kit.ClearCalls();
    Scene::DrawResultTally(play);

    std::vector<std::vector<long long>> expected;
    for (int i = 0; i < n; ++i) {
        // Columns fill downwards first: fish 5 is in column 5 / 4 = 1, row 5 mod 4 = 1, so y = 240
        // + 64 - 128 = 176 and its red box runs from 192 to 208.
        const long long x = c.columns[i / 4];
        const long long y = 240 + 64 * (i % 4) - 128;
        expected.push_back({x + 8, y + 16, x + 124, y + 32});
    }
    EXPECT_EQ(Boxes(255, 0, 0), expected);
    EXPECT_EQ(Boxes(0, 0, 0), (std::vector<std::vector<long long>>{{0, 64, 640, 416}}));
}

// Columns are 128 px wide and centred on 320, so the first starts at 320 - 64 x their number: 256
// for one, 192 for two, 64 for four.
INSTANTIATE_TEST_SUITE_P(Cases, TallyLayoutTest,
                         ::testing::Values(LayoutCase{0, 0, {320 - 64}}, LayoutCase{1, 0, {320 - 128, 320}},
                                           LayoutCase{2, 3, {320 - 256, 320 - 128, 320, 320 + 128}}));

TEST_F(OverlayTest, TheTallyCountsTheShownRowsAndTheirBonusThenJumpsToTheRunsTotal) {
    GamePlay play(0, 0);
    // These totals are set by hand and have to agree with the catches logged below. Type 1 is
    // worth 100 and type 2 is worth 200, each times combo + 1, so the log holds 100 + 200 + 200 +
    // 600 = 1100, and 10 % of that is 110.
    play.player->carriedScore = 5000;
    play.player->levelScore = 1100;
    play.player->timeBonus = 110;
    play.timeLeft = 6000; // 100 s: 10.0 %
    Logged(play, 1, 0);
    Logged(play, 1, 1);
    Logged(play, 2, 0);
    Logged(play, 2, 2);
    play.state = Scene::PlayCleared;
    play.fade = 0;
    // Rows 0 and 1 shown, row 2 about to come in, the rest not yet.
    play.tallyProgress[0] = 600;
    play.tallyProgress[1] = 300;
    // Drawing also advances the counters. 248 is just short of the point where a row shows, so the
    // next draw carries row 2 across it, adds its points and plays its sound.
    play.tallyProgress[2] = 248;

    Scene::DrawResultTally(play);
    EXPECT_EQ(Texts("   500 p").size(), 1u) << "100 + 2 x 100 + 200";
    EXPECT_EQ(Texts("+   50 p(10.0%)").size(), 1u) << "10 % of the rows shown";
    EXPECT_EQ(Texts("  5000 p").size(), 1u) << "the carried total until the total row shows";
    EXPECT_EQ(Texts("+100 x2").size(), 1u);
    EXPECT_EQ(Texts("+200").size(), 1u);
    EXPECT_EQ(Texts("+200 x3").size(), 0u) << "row 3 is not shown yet";
    EXPECT_EQ(Effects(), std::vector<std::string>{"on03.wav"}) << "row 2 came into view";

    // Every row shown: the sum, its bonus and the run's total.
    for (int i = 0; i < 4; ++i) {
        play.tallyProgress[i] = 600;
    }
    // Index 4 is the total row, as this level holds four fish. When it comes into view the total
    // jumps from 5000 to 5000 + 1100 + 110 = 6210.
    play.tallyProgress[4] = 248;
    kit.ClearCalls();
    // The sound of row 2 has to go as well, or Effects() would list it beside the new one.
    trace.clear();
    Scene::DrawResultTally(play);
    EXPECT_EQ(Texts("  1100 p").size(), 1u);
    EXPECT_EQ(Texts("+  110 p(10.0%)").size(), 1u);
    EXPECT_EQ(Texts("  6210 p").size(), 1u);
    EXPECT_EQ(Texts("+200 x3").size(), 1u);
    EXPECT_EQ(Effects(), std::vector<std::string>{"coin06.wav"});
    EXPECT_TRUE(RotatedDraws("sysmes[1]").empty()) << "the cleared message waits a frame";

    kit.ClearCalls();
    // The total row's counter carries over from the draw before, so the cleared message is now
    // due. The frame is set only to fix its pulse.
    play.frame = 100;
    Scene::DrawResultTally(play);
    const auto cleared = RotatedDraws("sysmes[1]");
    ASSERT_EQ(cleared.size(), 1u);
    EXPECT_NEAR(cleared[0].Scale(), 1.0 + 36 * 0.01, 1e-9) << "pulsing: |100 mod 128 - 64| = 36";
    EXPECT_TRUE(RotatedDraws("sysmes[2]").empty()) << "no badge before the last level";
}

TEST_F(OverlayTest, TheTallyFadesInWhileTheCounterFalls) {
    GamePlay play(0, 0);
    play.state = Scene::PlayCleared;
    play.fade = 200;
    Scene::DrawResultTally(play);
    // Panel min(2 x (256 - 200), 128) = 112, texts 256 - 200 = 56.
    const auto alpha = BlendParameters(Platform::BlendAlpha);
    ASSERT_GE(alpha.size(), 2u);
    EXPECT_EQ(alpha.front(), 112);
    EXPECT_EQ(alpha.back(), 56);

    kit.ClearCalls();
    // While leaving, the counter no longer thins the tally: with fade still at 200, the panel is
    // at its full 128 and the texts at 256.
    play.state = Scene::PlayLeaving;
    Scene::DrawResultTally(play);
    const auto leaving = BlendParameters(Platform::BlendAlpha);
    EXPECT_EQ(leaving.front(), 128);
    EXPECT_EQ(leaving.back(), 256);
}

TEST_F(OverlayTest, ScreensLeftUpForAgesNeitherWrapTheirCountersNorLoseWhatTheyShow) {
    constexpr std::int32_t most = std::numeric_limits<std::int32_t>::max();
    GamePlay play(0, 0);
    play.frame = most;

    // A title card held for ages shows its texts fully.
    play.fade = 256;
    Scene::DrawTitleCard(play);
    EXPECT_EQ(BlendParameters(Platform::BlendAlpha), (std::vector<long long>{128, 256}));

    // A tally left waiting: the shown rows stay shown and the cleared message stays up.
    Logged(play, 1, 0);
    Logged(play, 1, 1);
    play.state = Scene::PlayCleared;
    play.fade = 0;
    for (int i = 0; i <= play.fishes->capacity; ++i) {
        // One draw takes a counter from here to the limit, where it must stop: signed overflow is
        // undefined, and a counter wrapped to a negative value would no longer count as shown.
        play.tallyProgress[i] = most - 3;
    }
    kit.ClearCalls();
    Scene::DrawResultTally(play);
    for (int i = 0; i <= play.fishes->capacity; ++i) {
        EXPECT_EQ(play.tallyProgress[i], most) << "row " << i;
    }
    EXPECT_EQ(Texts("+100 x2").size(), 1u);
    EXPECT_EQ(RotatedDraws("sysmes[1]").size(), 1u);
    // Both rows struggle in frame 3 + (most / 8) mod 2 = 3 + ((most + 13) / 8) mod 2 = 4.
    EXPECT_EQ(RotatedDraws("fish[12]").size(), 2u);
    EXPECT_TRUE(Effects().empty()) << "no row comes into view again";
}

// ---- Failure panel and badge --------------------------------------------------------------------

struct FailureCase {
    const char* name;
    Scene::PlayState state;
    int fade;
    bool tilted; // hanging from a corner; else dropping in
    int dropY;   // centre y of the dropping message
};

class FailurePanelTest : public OverlayTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailurePanelTest, TheTimeUpMessageDropsInThenTiltsOnceThePanelTakesInput) {
    const FailureCase& c = GetParam();
    GamePlay play(0, 0);
    play.player->carriedScore = 1234;
    play.player->levelScore = 0;
    play.state = c.state;
    play.fade = c.fade;
    kit.ClearCalls();
    Scene::DrawFailurePanel(play);

    EXPECT_EQ(Texts("Score:").size(), 1u);
    EXPECT_EQ(Texts("     0 p").size(), 1u);
    const auto total = Texts("  1234 p");
    ASSERT_EQ(total.size(), 1u);
    EXPECT_EQ(total[0].X(), 320 - 12);
    EXPECT_EQ(total[0].Y(), 240 + 144);
    EXPECT_TRUE(RotatedDraws("sysmes[2]").empty()) << "no badge before the last level";

    if (!c.tilted) {
        const auto drop = RotatedDraws("sysmes[3]");
        ASSERT_EQ(drop.size(), 1u);
        EXPECT_EQ(drop[0].X(), 320);
        EXPECT_EQ(drop[0].Y(), c.dropY);
        EXPECT_TRUE(kit.CallsOf("DrawRotatedImageAt").empty());
    } else {
        EXPECT_TRUE(RotatedDraws("sysmes[3]").empty());
        const auto tilt = kit.CallsOf("DrawRotatedImageAt");
        // The pivot (96, 96) lands at (160, 272), the spot it has in the resting message, so the
        // message tilts about that point without jumping.
        ASSERT_EQ(tilt.size(), 1u);
        // The image's point (96, 96) where it would be with the 512 x 128 frame centred.
        EXPECT_EQ(tilt[0].X(), 320 - 256 + 96);
        EXPECT_EQ(tilt[0].Y(), 240 - 64 + 96);
        EXPECT_EQ(tilt[0].ints[2], 96);
        EXPECT_EQ(tilt[0].ints[3], 96);
        EXPECT_DOUBLE_EQ(tilt[0].Angle(), 0.1);
    }
}

// The dropping cases fit dropY = 240 - max(0, 2 x fade - 256): fade 252 gives 248 above the
// centre, 200 gives 144, and 100 is already at rest. With the counter at 0 or below, or when
// leaving, the message is tilted and dropY is not read. The lambda turns `name` into the test
// name, so names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, FailurePanelTest,
                         ::testing::Values(FailureCase{"JustTimedUp", Scene::PlayTimeUp, 252, false, 240 - 248},
                                           FailureCase{"StillDropping", Scene::PlayTimeUp, 200, false, 240 - 144},
                                           FailureCase{"Resting", Scene::PlayTimeUp, 100, false, 240},
                                           FailureCase{"AtZero", Scene::PlayTimeUp, 0, true, 0},
                                           FailureCase{"Waiting", Scene::PlayTimeUp, -40, true, 0},
                                           FailureCase{"Leaving", Scene::PlayLeaving, 200, true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OverlayTest, TheBadgeShowsOnTheLastLevelsPanelsOnlyWithARecord) {
    GamePlay last(2, 0);
    last.state = Scene::PlayTimeUp;
    last.fade = 100;
    Scene::DrawFailurePanel(last);
    EXPECT_TRUE(RotatedDraws("sysmes[2]").empty());

    last.newHighScore = true;
    Scene::DrawFailurePanel(last);
    // The calls were not cleared in between: the first draw added no badge, so the one counted
    // here comes from the second.
    EXPECT_EQ(RotatedDraws("sysmes[2]").size(), 1u);

    kit.ClearCalls();
    last.state = Scene::PlayCleared;
    last.fade = 0;
    // The total row's counter is included, so the tally is past the stage where the badge is still
    // held back.
    for (int i = 0; i <= last.fishes->capacity; ++i) {
        last.tallyProgress[i] = 1000;
    }
    Scene::DrawResultTally(last);
    EXPECT_EQ(RotatedDraws("sysmes[2]").size(), 1u);
}

struct BadgeCase {
    int frame;
    int parameter;
};

class BadgeTest : public OverlayTest, public ::testing::WithParamInterface<BadgeCase> {};

TEST_P(BadgeTest, PulsesInASawtoothBelowThePanel) {
    App().screenWidth = 512;
    App().screenHeight = 384;
    Scene::DrawNewRecordBadge(GetParam().frame);
    EXPECT_EQ(BlendParameters(Platform::BlendAdd), std::vector<long long>{GetParam().parameter});
    const auto badge = RotatedDraws("sysmes[2]");
    ASSERT_EQ(badge.size(), 1u);
    EXPECT_EQ(badge[0].X(), 256 + 64);
    EXPECT_EQ(badge[0].Y(), (384 - 320) / 2 + 320);
    EXPECT_DOUBLE_EQ(badge[0].Scale(), 0.5);
    EXPECT_DOUBLE_EQ(badge[0].Angle(), -0.1);
}

// The parameter is 192 - 4 x (frame mod 32): frame 31 gives 68, frame 32 starts again at 192, and
// 1000 mod 32 = 8 gives 160. The largest 32-bit value leaves 31, hence 68.
INSTANTIATE_TEST_SUITE_P(Cases, BadgeTest,
                         ::testing::Values(BadgeCase{0, 192}, BadgeCase{1, 188}, BadgeCase{31, 68}, BadgeCase{32, 192},
                                           BadgeCase{1000, 160},
                                           // The last frame before the scene's counter runs out.
                                           BadgeCase{std::numeric_limits<std::int32_t>::max(), 68}));

TEST_F(OverlayTest, OnA512PixelScreenThePanelsReachPastBothEdges) {
    App().screenWidth = 512;
    App().screenHeight = 384;
    GamePlay play(0, 0);
    play.state = Scene::PlayTimeUp;
    play.fade = 10;
    Scene::DrawFailurePanel(play);
    // The panel keeps its 640 x 352 size about the centre (256, 192) and is not clamped to the
    // surface: x runs from 256 - 320 = -64 to 576, y from 192 - 176 = 16 to 368.
    EXPECT_EQ(Boxes(0, 0, 0), (std::vector<std::vector<long long>>{{-64, 16, 576, 368}}));
}

} // namespace
} // namespace PlayTest
