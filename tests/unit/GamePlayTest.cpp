// The play scene: the level table and its title lines, construction, the title card, the clock
// and its music, the level's end, the result phases, the hand-over with the unlock rule and the
// high score, Escape, and the scene's own drawing (sky, clock, bars, draw order).
#include "scene/GamePlay.h"

#include "game/FishingRod.h"
#include "replay/TraceEvents.h"
#include "scene/Credit.h"
#include "scene/LevelTable.h"

#include "PlayFixture.h"
#include "WholeFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace PlayTest {
namespace {

using Scene::GamePlay;

constexpr std::int32_t B1 = Platform::BitButton1;
constexpr std::int32_t Escape = Platform::BitEscape;

using WholeFile::ReadFile;

class GamePlayTest : public PlayFixture {
protected:
    // Runs the title card out: 257 updates without button 1.
    void PassCard(GamePlay& play) {
        for (int i = 0; i < 257; ++i) {
            ASSERT_EQ(Frame(play), &play);
        }
        ASSERT_EQ(play.state, Scene::PlayRunning);
    }

    // Lands fish i as the angler would, scoring it (its points go to the level score).
    static void Land(GamePlay& play, int i) {
        play.fishes->fish[i].hook = play.player->rod.get();
        play.player->levelScore += play.fishes->Land(play.player->rod.get());
    }

    // Lands every fish but the last.
    static void LandAllButOne(GamePlay& play) {
        for (int i = 0; i + 1 < play.fishes->capacity; ++i) {
            Land(play, i);
        }
    }

    // Puts the active fish on the hook (the first of them is landed) with the line one pixel from fully in, so that the
    // next update lands it.
    static void LastFishComingIn(GamePlay& play) {
        Game::FishManager& fishes = *play.fishes;
        for (int i = 0; i < fishes.capacity; ++i) {
            if (fishes.fish[i].active) {
                fishes.fish[i].hook = play.player->rod.get();
                fishes.fish[i].inWater = false;
            }
        }
        play.player->rod->hooked = true;
        play.player->lineLength = Game::ToFixed(51);
    }

    // Ends a running level: every fish landed (with `extraScore` more points), or the clock run
    // out with fish left. Leaves the scene in its first result update.
    void EndLevel(GamePlay& play, bool cleared, std::int32_t extraScore = 0) {
        if (cleared) {
            LandAllButOne(play);
            LastFishComingIn(play);
        } else {
            play.timeLeft = 1;
            play.alarmGiven = true; // given on the way down; not part of these checks
        }
        play.player->levelScore += extraScore;
        ASSERT_EQ(Frame(play), &play);
        ASSERT_EQ(play.state, cleared ? Scene::PlayCleared : Scene::PlayTimeUp);
    }

    // Runs frames until the scene hands over (at most `limit`), the kit reporting `bits` every
    // other frame (so that buttons in it are pressed again and again); the successor, owned.
    std::unique_ptr<Framework::SceneBase> RunUntilHandOver(GamePlay& play, std::int32_t bits, int limit = 100) {
        for (int i = 0; i < limit; ++i) {
            Framework::SceneBase* next = Frame(play, i % 2 == 0 ? bits : 0);
            if (next != &play) {
                return std::unique_ptr<Framework::SceneBase>(next);
            }
        }
        ADD_FAILURE() << "no hand-over in " << limit << " frames";
        return nullptr;
    }

    // Fish positions and headings, to see whether anything moved.
    static std::vector<double> FishState(const GamePlay& play) {
        std::vector<double> out;
        for (int i = 0; i < play.fishes->capacity; ++i) {
            const Game::FishObj& f = play.fishes->fish[i];
            out.insert(out.end(), {double(f.x), double(f.y), f.heading});
        }
        return out;
    }
};

// ---- Level table --------------------------------------------------------------------------------

struct SjisCase {
    const char* text;
    int length;
};

class ShiftJisLengthTest : public ::testing::TestWithParam<SjisCase> {};

TEST_P(ShiftJisLengthTest, CountsTwoBytesForAFullWidthCharacterAndOneOtherwise) {
    const char* text = GetParam().text;
    EXPECT_EQ(Scene::ShiftJisLength(text), GetParam().length) << (text != nullptr ? text : "(null)");
}

INSTANTIATE_TEST_SUITE_P(Cases, ShiftJisLengthTest,
                         ::testing::Values(SjisCase{"", 0}, SjisCase{nullptr, 0}, SjisCase{"Level 1-1", 9},
                                           SjisCase{"はじめ", 6}, SjisCase{"池の主", 6},
                                           SjisCase{"ＡＢ", 4},        // full-width Latin
                                           SjisCase{"ｱｲｳ", 3},         // half-width katakana: one byte each
                                           SjisCase{"ALL 集合！", 10}, // mixed
                                           SjisCase{"☆", 2}, SjisCase{"\xE3\x81", 2}, // cut short: two stray bytes
                                           SjisCase{"a\xFFz", 3}));

TEST(LevelTableTest, EveryTitleLineFitsTheCardAndEveryLevelHasTwoToEightTypes) {
    for (int i = 0; i < Scene::LevelCount; ++i) {
        const Scene::LevelRow& row = Scene::LevelTable[i];
        const int bytes = Scene::ShiftJisLength(row.title);
        EXPECT_GE(bytes, 8) << "level " << i;
        EXPECT_LE(bytes, 16) << "level " << i;
        const int types = Scene::PresentTypeCount(row);
        EXPECT_GE(types, 2) << "level " << i;
        EXPECT_LE(types, 8) << "level " << i;
    }
}

// ---- Construction -------------------------------------------------------------------------------

struct BuildCase {
    int level; // as passed
    int grade; // as passed
    int expectLevel;
    int expectGrade;
    std::vector<int> types; // present types, ascending
};

class GamePlayBuildTest : public GamePlayTest, public ::testing::WithParamInterface<BuildCase> {};

TEST_P(GamePlayBuildTest, FillsThePondWithAPairOfEveryPresentTypeInTypeOrder) {
    const BuildCase& c = GetParam();
    Resource::ChangeBgm(&Resource::barado_mp3);
    trace.clear();
    GamePlay play(c.level, c.grade);
    EXPECT_EQ(MusicChanges(), std::vector<std::string>{""}) << "construction stops the music";

    EXPECT_EQ(play.level, c.expectLevel);
    EXPECT_EQ(play.grade, c.expectGrade);
    EXPECT_EQ(play.lastLevel, c.expectLevel == 2);
    const int n = static_cast<int>(c.types.size()) * 2;
    ASSERT_EQ(play.fishes->capacity, n);
    EXPECT_EQ(play.fishes->remaining, n);
    for (int i = 0; i < n; ++i) {
        const Game::FishObj& f = play.fishes->fish[i];
        EXPECT_TRUE(f.active);
        EXPECT_EQ(f.type, c.types[i / 2]) << "fish " << i;
        EXPECT_EQ(f.points, Game::FishTypeTable[f.type].points);
        EXPECT_EQ(play.fishes->remainingByType[f.type], 2);
    }
    // The chain's first target: the cheapest type, all having pairs.
    EXPECT_EQ(play.fishes->targetType, c.types.front());
    EXPECT_FALSE(play.fishes->chainActive);

    EXPECT_EQ(play.state, Scene::PlayIntro);
    EXPECT_EQ(play.fade, 256);
    EXPECT_EQ(play.timeLeft, 10800);
    EXPECT_EQ(play.clearedCount, 0);
    EXPECT_FALSE(play.newHighScore);
    EXPECT_FALSE(play.player->enabled);
    EXPECT_EQ(play.player->fishes, play.fishes.get());
    for (int i = 0; i <= n; ++i) {
        EXPECT_EQ(play.tallyProgress[i], 0);
    }
    EXPECT_EQ(play.skyAlpha, (std::array<std::int32_t, 4>{65536, 65536, 65536, 65536}));
}

INSTANTIATE_TEST_SUITE_P(
    Levels, GamePlayBuildTest,
    ::testing::Values(BuildCase{0, 0, 0, 0, {1, 2}}, BuildCase{1, 0, 1, 0, {0, 1, 2}}, BuildCase{2, 0, 2, 0, {1, 2, 4}},
                      BuildCase{0, 1, 0, 1, {1, 2, 3}}, BuildCase{1, 1, 1, 1, {0, 1, 2, 3}},
                      BuildCase{2, 1, 2, 1, {1, 2, 3, 5}}, BuildCase{0, 2, 0, 2, {1, 2, 4, 5}},
                      BuildCase{1, 2, 1, 2, {1, 2, 5, 6}}, BuildCase{2, 2, 2, 2, {1, 2, 4, 6, 7}},
                      BuildCase{0, 3, 0, 3, {0, 1, 2, 3, 4, 7}}, BuildCase{1, 3, 1, 3, {0, 1, 2, 3, 4, 5, 7}},
                      BuildCase{2, 3, 2, 3, {0, 1, 2, 3, 4, 5, 6, 7}},
                      // Out of range: clamped.
                      BuildCase{-1, -5, 0, 0, {1, 2}}, BuildCase{7, 9, 2, 3, {0, 1, 2, 3, 4, 5, 6, 7}}));

// ---- Title card ---------------------------------------------------------------------------------

struct CardCase {
    int heldUpdates; // button 1 held from the start for this many updates
};

class TitleCardTest : public GamePlayTest, public ::testing::WithParamInterface<CardCase> {};

TEST_P(TitleCardTest, TheCardLasts257UpdatesWithoutButtonOneAndFreezesTheLevel) {
    GamePlay play(0, 0);
    const std::vector<double> still = FishState(play);
    const int held = GetParam().heldUpdates;
    for (int i = 0; i < held; ++i) {
        ASSERT_EQ(Frame(play, B1), &play);
    }
    EXPECT_EQ(play.fade, 256) << "the card does not count down while the button is held";
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(Frame(play), &play);
    }
    EXPECT_EQ(play.state, Scene::PlayIntro);
    EXPECT_EQ(play.timeLeft, 10800);
    EXPECT_EQ(FishState(play), still) << "no fish moves during the card";
    EXPECT_FALSE(play.player->enabled);
    EXPECT_TRUE(MusicChanges().empty()) << "no music during the card";

    ASSERT_EQ(Frame(play), &play);
    EXPECT_EQ(play.state, Scene::PlayRunning);
    EXPECT_EQ(play.fade, 256);
    EXPECT_TRUE(play.player->enabled);
    EXPECT_EQ(MusicChanges(), std::vector<std::string>{"furusato1.mp3"});
    EXPECT_EQ(play.timeLeft, 10800) << "the clock starts with the next update";
    ASSERT_EQ(Frame(play), &play);
    EXPECT_EQ(play.timeLeft, 10799);
    EXPECT_NE(FishState(play), still);
}

INSTANTIATE_TEST_SUITE_P(Cases, TitleCardTest, ::testing::Values(CardCase{0}, CardCase{1}, CardCase{600}));

// ---- Clock and music ----------------------------------------------------------------------------

TEST_F(GamePlayTest, TheThirtySecondWarningIsGivenOnceWithTheFasterMusic) {
    GamePlay play(0, 0);
    PassCard(play);
    play.timeLeft = 1802;
    trace.clear();
    ASSERT_EQ(Frame(play), &play);
    EXPECT_TRUE(Effects().empty());
    EXPECT_FALSE(play.alarmGiven);
    ASSERT_EQ(Frame(play), &play); // 1800 left
    EXPECT_TRUE(play.alarmGiven);
    EXPECT_EQ(Effects(), std::vector<std::string>{"alarm01.wav"});
    EXPECT_EQ(MusicChanges(), std::vector<std::string>{"furusato2.mp3"});
    for (int i = 0; i < 600; ++i) {
        ASSERT_EQ(Frame(play), &play);
    }
    const auto alarms = Effects();
    EXPECT_EQ(std::count(alarms.begin(), alarms.end(), "alarm01.wav"), 1);
    EXPECT_EQ(MusicChanges().size(), 1u);
}

// ---- The level's end ----------------------------------------------------------------------------

struct EndCase {
    const char* name;
    bool lastFishComesIn; // the last fish is landed in the update
    int timeLeft;         // before the update
    int scoreBefore;      // level score before the last fish (type 2, chained: 3 x 200 points)
    Scene::PlayState state;
    const char* result;
    int levelScore;
    int timeBonus;
    std::vector<std::string> effects;
};

class LevelEndTest : public GamePlayTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(LevelEndTest, EndsWithEveryFishLandedOrTheClockAtZero) {
    const EndCase& c = GetParam();
    GamePlay play(0, 0);
    play.player->carriedScore = 1000;
    PassCard(play);
    LandAllButOne(play);
    play.player->levelScore = c.scoreBefore;
    if (c.lastFishComesIn) {
        LastFishComingIn(play);
    }
    play.timeLeft = c.timeLeft;
    play.alarmGiven = true; // given on the way down
    trace.clear();

    ASSERT_EQ(Frame(play), &play);
    EXPECT_EQ(play.state, c.state);
    EXPECT_EQ(play.player->levelScore, c.levelScore);
    EXPECT_EQ(play.player->timeBonus, c.timeBonus);
    EXPECT_FALSE(play.player->enabled);
    EXPECT_FALSE(play.fishes->soundOn);
    EXPECT_EQ(play.fade, 252) << "the result phase takes its first step in the same update";
    EXPECT_EQ(MusicChanges(), std::vector<std::string>{""});
    std::vector<std::string> effects = Effects();
    effects.erase(std::remove(effects.begin(), effects.end(), "coin03.wav"), effects.end());
    EXPECT_EQ(effects, c.effects);

    const auto levels = Events(Framework::Trace::LevelEvent);
    ASSERT_EQ(levels.size(), 1u);
    const std::string expected = "\"event\":\"level\",\"grade\":0,\"level\":0,\"result\":\"" + std::string(c.result) +
                                 "\",\"levelScore\":" + std::to_string(c.levelScore) +
                                 ",\"timeBonus\":" + std::to_string(c.timeBonus) +
                                 ",\"total\":" + std::to_string(1000 + c.levelScore + c.timeBonus) + "}";
    EXPECT_NE(levels[0].find(expected), std::string::npos) << levels[0];

    // Nothing ends twice.
    ASSERT_EQ(Frame(play), &play);
    EXPECT_EQ(Events(Framework::Trace::LevelEvent).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LevelEndTest,
    ::testing::Values(
        // 1800 points with 100 seconds left: a bonus of 180 (10.0 %).
        EndCase{"ClearedWithTimeLeft", true, 6001, 1200, Scene::PlayCleared, "cleared", 1800, 180, {}},
        // The landing comes before the clock: a clear, with its points and no bonus.
        EndCase{"ClearedAsTheClockReachesZero", true, 1, 700, Scene::PlayCleared, "cleared", 1300, 0, {}},
        EndCase{"TimeUpDropsTheLevelsPoints", false, 1, 700, Scene::PlayTimeUp, "timeup", 0, 0, {"fall00.wav"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Result phases ------------------------------------------------------------------------------

struct PanelCase {
    int pressAt; // the panel's update (its first is the update of the time-up) with the press
    Scene::PlayState state;
};

class TimeUpPanelTest : public GamePlayTest, public ::testing::WithParamInterface<PanelCase> {};

TEST_P(TimeUpPanelTest, RefusesButtonOneForItsFirst64Updates) {
    const PanelCase& c = GetParam();
    GamePlay play(0, 0);
    PassCard(play);
    EndLevel(play, false);
    trace.clear();
    for (int update = 2; update < c.pressAt; ++update) {
        ASSERT_EQ(Frame(play), &play);
    }
    ASSERT_EQ(Frame(play, B1), &play);
    EXPECT_EQ(play.state, c.state);
    const auto effects = Effects();
    // The counter reaching 0 in update 64 chimes; an accepted press chimes again.
    const int chimes = (c.pressAt >= 64 ? 1 : 0) + (c.state == Scene::PlayLeaving ? 1 : 0);
    EXPECT_EQ(std::count(effects.begin(), effects.end(), "on03.wav"), chimes);
}

INSTANTIATE_TEST_SUITE_P(Cases, TimeUpPanelTest,
                         ::testing::Values(PanelCase{2, Scene::PlayTimeUp}, PanelCase{64, Scene::PlayTimeUp},
                                           PanelCase{65, Scene::PlayLeaving}, PanelCase{200, Scene::PlayLeaving}));

TEST_F(GamePlayTest, ATimeUpPanelLeftWaitingForDaysStillTakesButtonOne) {
    GamePlay play(0, 0);
    PassCard(play);
    EndLevel(play, false);
    // Four a frame, the counter would pass the int32 minimum after some six days at 60 frames a
    // second: it must stay below 0, with the message tilted and the panel taking input.
    constexpr std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
    play.fade = lowest + 2;
    ASSERT_EQ(Frame(play), &play);
    EXPECT_EQ(play.fade, lowest);
    ASSERT_EQ(Frame(play), &play);
    EXPECT_EQ(play.fade, lowest);
    EXPECT_EQ(kit.CallsOf("DrawRotatedImageAt").size(), 2u) << "the message hangs tilted";
    ASSERT_EQ(Frame(play, B1), &play);
    EXPECT_EQ(play.state, Scene::PlayLeaving);
}

TEST_F(GamePlayTest, AFailedLevelLeadsOnToTheNextWithTheCarriedTotal) {
    GamePlay play(0, 1);
    play.player->carriedScore = 1234;
    play.clearedCount = 1;
    PassCard(play);
    EndLevel(play, false);
    for (int i = 0; i < 70; ++i) {
        ASSERT_EQ(Frame(play), &play);
    }
    ASSERT_EQ(Frame(play, B1), &play);
    ASSERT_EQ(play.state, Scene::PlayLeaving);
    // The bars close over 33 updates; the successor comes in the last.
    for (int i = 0; i < 32; ++i) {
        ASSERT_EQ(Frame(play), &play) << "update " << i + 1;
    }
    auto next = RunUntilHandOver(play, 0, 1);
    ASSERT_NE(next, nullptr);
    ASSERT_STREQ(next->SceneName(), "GamePlay");
    const auto& nextPlay = static_cast<const GamePlay&>(*next);
    EXPECT_EQ(nextPlay.level, 1);
    EXPECT_EQ(nextPlay.grade, 1);
    EXPECT_EQ(nextPlay.player->carriedScore, 1234);
    EXPECT_EQ(nextPlay.clearedCount, 1);
    EXPECT_TRUE(Saves().empty());
}

TEST_F(GamePlayTest, TheTallysFirstPressSkipsToTheEndWithoutSoundsAndTheSecondLeaves) {
    GamePlay play(0, 0);
    PassCard(play);
    EndLevel(play, true);
    // 64 updates until the counter is 0: by then rows 0 and 1 have come into view (in frames 32
    // and 63).
    for (int i = 2; i <= 64; ++i) {
        ASSERT_EQ(Frame(play), &play);
    }
    EXPECT_EQ(play.fade, 0);
    EXPECT_EQ(Effects(), (std::vector<std::string>{"coin03.wav", "on03.wav", "on03.wav"}));
    trace.clear();

    ASSERT_EQ(Frame(play, B1), &play);
    EXPECT_EQ(play.state, Scene::PlayCleared);
    for (int i = 0; i < 4; ++i) {
        EXPECT_GE(play.tallyProgress[i], 512) << "row " << i;
    }
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(Frame(play), &play);
    }
    // The press's own chime, then only the total's coins: the skipped rows are silent.
    EXPECT_EQ(Effects(), (std::vector<std::string>{"on03.wav", "coin06.wav"}));
    EXPECT_GT(play.tallyProgress[4], 256);

    ASSERT_EQ(Frame(play, B1), &play);
    EXPECT_EQ(play.state, Scene::PlayLeaving);
    EXPECT_EQ(play.clearedCount, 1);
}

TEST_F(GamePlayTest, WithoutAPressTheTallyRowsComeInAfter32DrawnFramesThenEvery31WithTheirSounds) {
    GamePlay play(0, 0);
    PassCard(play);
    EndLevel(play, true);
    trace.clear();
    std::vector<int> shownAt;
    for (int frame = 2; frame <= 170; ++frame) {
        const std::size_t before = trace.size();
        ASSERT_EQ(Frame(play), &play);
        if (trace.size() != before) {
            shownAt.push_back(frame);
        }
    }
    // Row i comes into view in drawn frame 32 + 31 i: each row starts counting in the frame in
    // which the one before it is shown.
    EXPECT_EQ(shownAt, (std::vector<int>{32, 63, 94, 125, 156}));
    EXPECT_EQ(Effects(), (std::vector<std::string>{"on03.wav", "on03.wav", "on03.wav", "on03.wav", "coin06.wav"}));
    EXPECT_EQ(play.state, Scene::PlayCleared);
}

// ---- Hand-over, unlocks and the high score ------------------------------------------------------

struct UnlockCase {
    const char* name;
    int grade;
    int clearedBefore; // levels cleared before the last one
    bool lastCleared;
    bool maniacSet;
    bool saintSet;
    std::vector<std::string> saves;
    bool newLevels;
};

// Test logs show the case by name rather than as raw bytes.
void PrintTo(const UnlockCase& c, std::ostream* os) {
    *os << c.name;
}

class UnlockTest : public GamePlayTest, public ::testing::WithParamInterface<UnlockCase> {};

TEST_P(UnlockTest, TwoClearedLevelsOfThreeUnlockTheNextGradesOnlyOnce) {
    const UnlockCase& c = GetParam();
    App().maniacUnlocked = c.maniacSet;
    App().saintUnlocked = c.saintSet;
    App().highScore = 1000000; // no record in these runs
    GamePlay play(2, c.grade);
    play.clearedCount = c.clearedBefore;
    PassCard(play);
    trace.clear();
    EndLevel(play, c.lastCleared);
    auto next = RunUntilHandOver(play, B1, 200);
    ASSERT_NE(next, nullptr);
    ASSERT_STREQ(next->SceneName(), "Credit");
    const auto& credit = static_cast<const Scene::Credit&>(*next);
    EXPECT_EQ(Saves(), c.saves);
    EXPECT_EQ(credit.newLevels, c.newLevels);
    EXPECT_FALSE(credit.newHighScore);
    EXPECT_EQ(App().maniacUnlocked,
              c.maniacSet || c.saves.end() != std::find(c.saves.begin(), c.saves.end(), std::string("Maniac=1")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnlockTest,
    ::testing::Values(UnlockCase{"NormalUnlocksNothing", 0, 2, true, false, false, {}, false},
                      UnlockCase{"HardTwoOfThree", 1, 1, true, false, false, {"Maniac=1"}, true},
                      UnlockCase{"HardTwoWithTheLastFailed", 1, 2, false, false, false, {"Maniac=1"}, true},
                      UnlockCase{"HardOneOfThree", 1, 0, true, false, false, {}, false},
                      UnlockCase{"HardManiacAlreadySet", 1, 2, true, true, false, {}, false},
                      UnlockCase{"ManiacUnlocksBoth", 2, 2, true, false, false, {"Maniac=1", "Saint=1"}, true},
                      UnlockCase{"ManiacWithManiacSet", 2, 1, true, true, false, {"Saint=1"}, true},
                      UnlockCase{"ManiacNoneCleared", 2, 0, false, false, false, {}, false},
                      UnlockCase{"SaintWritesOnlyWhatIsUnset", 3, 2, true, false, true, {"Maniac=1"}, true},
                      UnlockCase{"SaintBothSet", 3, 2, true, true, true, {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct RecordCase {
    const char* name;
    int level;
    int highScore;
    int carried;
    bool cleared; // else a time-up: the run's total is then the carried score
    bool newHighScore;
};

class HighScoreTest : public GamePlayTest, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(HighScoreTest, OnlyTheRunsEndWritesALargerFinalScore) {
    const RecordCase& c = GetParam();
    App().highScore = c.highScore;
    GamePlay play(c.level, 0);
    play.player->carriedScore = c.carried;
    PassCard(play);
    trace.clear();
    EndLevel(play, c.cleared);
    const int total = play.RunTotal();
    EXPECT_EQ(play.newHighScore, c.newHighScore) << "total " << total;

    auto next = RunUntilHandOver(play, B1, 300);
    ASSERT_NE(next, nullptr);
    if (c.newHighScore) {
        EXPECT_EQ(Saves(), std::vector<std::string>{"HighScore=" + std::to_string(total)});
    } else {
        EXPECT_TRUE(Saves().empty());
    }
    if (c.level == 2) {
        ASSERT_STREQ(next->SceneName(), "Credit");
        const auto& credit = static_cast<const Scene::Credit&>(*next);
        EXPECT_EQ(credit.finalScore, total);
        EXPECT_EQ(credit.newHighScore, c.newHighScore);
        EXPECT_EQ(App().highScore, c.newHighScore ? total : c.highScore);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HighScoreTest,
                         ::testing::Values(RecordCase{"LastLevelBeatsTheRecord", 2, 4999, 5000, false, true},
                                           RecordCase{"ATieIsNoRecord", 2, 5000, 5000, false, false},
                                           RecordCase{"FirstRecordOfAll", 2, 0, 1, false, true},
                                           RecordCase{"ClearedLastLevelBeatsIt", 2, 1000, 5000, true, true},
                                           RecordCase{"ClearedLastLevelBelowIt", 2, 99999, 5000, true, false},
                                           RecordCase{"AnEarlierLevelNeverSetsIt", 0, 10, 5000, true, false},
                                           RecordCase{"NorDoesTheMiddleOne", 1, 10, 5000, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// How a finished run is left: through its results to the ending roll, or by Escape at some point
// after its third level has ended.
enum class RunExit {
    EndingRoll,       // button 1 through the results and the closing bars
    EscapeAsItEnds,   // Escape in the very update in which the level ends
    EscapeOnResults,  // Escape 70 updates into the tally or the failure panel
    EscapeDuringBars, // Escape while the closing bars run
};

struct RunRecordCase {
    const char* name;
    bool cleared; // the last level: cleared, or its clock ran out
    RunExit exit;
};

void PrintTo(const RunRecordCase& c, std::ostream* os) {
    *os << c.name;
}

class RunRecordTest : public GamePlayTest, public ::testing::WithParamInterface<RunRecordCase> {};

// The record of a MANIAC run with two levels cleared before its last and a total above the high
// score: both grades unlocked and the new high score, written once as the last level ends,
// whichever way the player then leaves.
TEST_P(RunRecordTest, AFinishedRunKeepsItsRecordHoweverItsResultsAreLeft) {
    const RunRecordCase& c = GetParam();
    App().highScore = 10;
    GamePlay play(2, 2);
    play.clearedCount = 2;
    play.player->carriedScore = 5000;
    PassCard(play);

    // What the update that left returned (RunUntilHandOver owns its own).
    Framework::SceneBase* left = &play;
    std::unique_ptr<Framework::SceneBase> handedOver;
    if (c.exit == RunExit::EscapeAsItEnds) {
        if (c.cleared) {
            LandAllButOne(play);
            LastFishComingIn(play);
        } else {
            play.timeLeft = 1;
            play.alarmGiven = true;
        }
        left = Frame(play, Escape);
        ASSERT_EQ(play.state, c.cleared ? Scene::PlayCleared : Scene::PlayTimeUp);
    } else {
        EndLevel(play, c.cleared);
        if (c.exit == RunExit::EscapeOnResults) {
            for (int i = 0; i < 70; ++i) {
                ASSERT_EQ(Frame(play), &play);
            }
            left = Frame(play, Escape);
        } else if (c.exit == RunExit::EscapeDuringBars) {
            for (int i = 0; i < 300 && play.state != Scene::PlayLeaving; ++i) {
                ASSERT_EQ(Frame(play, i % 2 == 0 ? B1 : 0), &play);
            }
            ASSERT_EQ(play.state, Scene::PlayLeaving);
            ASSERT_EQ(Frame(play), &play);
            left = Frame(play, Escape);
        } else {
            handedOver = RunUntilHandOver(play, B1, 300);
            left = handedOver.release();
        }
    }
    ASSERT_NE(left, &play);
    const std::unique_ptr<Framework::SceneBase> next(left);
    ASSERT_NE(next, nullptr);
    EXPECT_STREQ(next->SceneName(), c.exit == RunExit::EndingRoll ? "Credit" : "StageSelect");

    const int total = play.RunTotal();
    EXPECT_GT(total, 10);
    EXPECT_EQ(Saves(), (std::vector<std::string>{"Maniac=1", "Saint=1", "HighScore=" + std::to_string(total)}))
        << "each key once, before the results are left";
    EXPECT_TRUE(App().maniacUnlocked);
    EXPECT_TRUE(App().saintUnlocked);
    EXPECT_EQ(App().highScore, total);
    const std::string file = ReadFile(App().options.settingsFile);
    EXPECT_EQ(file, "[Game]\nManiac=1\nSaint=1\nHighScore=" + std::to_string(total) + "\n");
    if (c.exit == RunExit::EndingRoll) {
        const auto& credit = static_cast<const Scene::Credit&>(*next);
        EXPECT_EQ(credit.finalScore, total);
        EXPECT_TRUE(credit.newHighScore);
        EXPECT_TRUE(credit.newLevels);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunRecordTest,
    ::testing::Values(RunRecordCase{"ClearedThroughTheEndingRoll", true, RunExit::EndingRoll},
                      RunRecordCase{"TimeUpThroughTheEndingRoll", false, RunExit::EndingRoll},
                      RunRecordCase{"EscapeAsTheLastFishIsLanded", true, RunExit::EscapeAsItEnds},
                      RunRecordCase{"EscapeAsTheClockRunsOut", false, RunExit::EscapeAsItEnds},
                      RunRecordCase{"EscapeOnTheTally", true, RunExit::EscapeOnResults},
                      RunRecordCase{"EscapeOnTheFailurePanel", false, RunExit::EscapeOnResults},
                      RunRecordCase{"EscapeDuringTheClosingBarsAfterTheTally", true, RunExit::EscapeDuringBars},
                      RunRecordCase{"EscapeDuringTheClosingBarsAfterTheFailure", false, RunExit::EscapeDuringBars}),
    [](const auto& info) { return std::string(info.param.name); });

// A run left before its third level has ended keeps nothing, not even from a record-breaking
// earlier level.
TEST_F(GamePlayTest, EscapeBeforeTheLastLevelEndsWritesNothing) {
    App().highScore = 10;
    {
        GamePlay middle(1, 2);
        middle.clearedCount = 1;
        middle.player->carriedScore = 5000;
        PassCard(middle);
        EndLevel(middle, true);
        for (int i = 0; i < 70; ++i) {
            ASSERT_EQ(Frame(middle), &middle);
        }
        std::unique_ptr<Framework::SceneBase> next(Frame(middle, Escape));
        ASSERT_NE(next, nullptr);
        EXPECT_STREQ(next->SceneName(), "StageSelect");
    }
    {
        GamePlay last(2, 2);
        last.clearedCount = 2;
        last.player->carriedScore = 5000;
        PassCard(last);
        for (int i = 0; i < 100; ++i) {
            ASSERT_EQ(Frame(last), &last);
        }
        std::unique_ptr<Framework::SceneBase> next(Frame(last, Escape));
        ASSERT_NE(next, nullptr);
        EXPECT_STREQ(next->SceneName(), "StageSelect");
    }
    EXPECT_TRUE(Saves().empty());
    EXPECT_FALSE(App().maniacUnlocked);
    EXPECT_FALSE(App().saintUnlocked);
    EXPECT_EQ(App().highScore, 10);
}

TEST_F(GamePlayTest, EscapeLeavesAtAnyPhaseEvenDuringTheCard) {
    GamePlay play(1, 3);
    Framework::SceneBase* next = Frame(play, Escape);
    ASSERT_NE(next, &play);
    std::unique_ptr<Framework::SceneBase> owned(next);
    EXPECT_STREQ(owned->SceneName(), "StageSelect");
}

// ---- Drawing ------------------------------------------------------------------------------------

struct ClockCase {
    const char* name;
    int timeLeft; // -1: as after a time-up; -2: as on the title card
    const char* text;
};

class ClockTextTest : public GamePlayTest, public ::testing::WithParamInterface<ClockCase> {};

TEST_P(ClockTextTest, ShowsMinutesSecondsAndHundredths) {
    const ClockCase& c = GetParam();
    GamePlay play(0, 0);
    if (c.timeLeft == -1) {
        PassCard(play);
        EndLevel(play, false);
    } else if (c.timeLeft >= 0) {
        play.timeLeft = c.timeLeft;
    }
    kit.ClearCalls();
    play.Draw();
    // Scale 2 glyphs with a 12-pixel pen, centred under the pond.
    EXPECT_EQ(FontTextAt((640 - 96) / 2, 480 - 16, 12), c.text);
}

INSTANTIATE_TEST_SUITE_P(Cases, ClockTextTest,
                         ::testing::Values(ClockCase{"OnTheCard", -2, "03:00:00"},
                                           ClockCase{"AfterATimeUp", -1, "00:00:00"},
                                           ClockCase{"Running", 5025, "01:23:75"},
                                           ClockCase{"LastFrame", 1, "00:00:01"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GamePlayTest, TheHighScoreShowsOnlyOnceThereIsOne) {
    GamePlay play(0, 0);
    play.Draw();
    EXPECT_EQ(FontTextAt(640 - 124, 480 - 16, 6), "");
    App().highScore = 4321;
    kit.ClearCalls();
    play.Draw();
    EXPECT_EQ(FontTextAt(640 - 124, 480 - 16, 6), "HIGH SCORE:   4321");
}

struct SkyCase {
    const char* name;
    int timeLeft;
    std::array<std::int32_t, 4> before;
    std::array<std::int32_t, 4> after; // after one drawn frame
    std::vector<std::string> layers;   // back2 frames drawn, in order (two copies each)
};

void PrintTo(const SkyCase& c, std::ostream* os) {
    *os << c.name;
}

class SkyTest : public GamePlayTest, public ::testing::WithParamInterface<SkyCase> {};

TEST_P(SkyTest, LayersFadeWithTheClockAndHiddenOnesAreNotDrawn) {
    const SkyCase& c = GetParam();
    GamePlay play(0, 0);
    play.timeLeft = c.timeLeft;
    play.skyAlpha = c.before;
    play.frame = 100; // drift s = 50
    play.Draw();
    EXPECT_EQ(play.skyAlpha, c.after);
    std::vector<std::string> layers;
    for (const Platform::FakeCall& call : kit.CallsOf("DrawRotatedImage")) {
        const std::string name = ImageName(call.ints[2]);
        if (name.rfind("back2[", 0) != 0) {
            continue;
        }
        layers.push_back(name);
        EXPECT_EQ(call.ints[1], 240 - 64);
        EXPECT_DOUBLE_EQ(call.reals[0], 3.0);
        const long long o = name == "back2[3]" ? 0 : 50;
        EXPECT_TRUE(call.ints[0] == 320 - o || call.ints[0] == 320 + 768 - o) << name << " at " << call.ints[0];
    }
    EXPECT_EQ(layers, c.layers);
}

constexpr std::int32_t Full = 65536;
constexpr std::int32_t Lowest = std::numeric_limits<std::int32_t>::min();

INSTANTIATE_TEST_SUITE_P(
    Cases, SkyTest,
    ::testing::Values(
        SkyCase{"DayOnly", 9300, {Full, Full, Full, Full}, {Full, Full, Full, Full}, {"back2[0]", "back2[0]"}},
        SkyCase{"DayFadesAfter25Seconds",
                9299,
                {Full, Full, Full, Full},
                {Full - 256, Full, Full, Full},
                {"back2[1]", "back2[1]", "back2[0]", "back2[0]"}},
        SkyCase{"AfternoonFades38SecondsBeforeTheEnd",
                2279,
                {-256, Full, Full, Full},
                {-512, Full - 128, Full, Full},
                {"back2[2]", "back2[2]", "back2[1]", "back2[1]"}},
        SkyCase{"SunsetFadesTenSecondsBeforeTheEnd",
                599,
                {-256, 0, Full, Full},
                {-512, -128, Full - 128, Full},
                {"back2[3]", "back2[3]", "back2[2]", "back2[2]"}},
        SkyCase{"NightStays", 0, {-256, -256, 0, Full}, {-512, -384, -128, Full}, {"back2[3]", "back2[3]"}},
        // A result screen left for days: the faded layers stop at the bottom instead of wrapping
        // round and coming back.
        SkyCase{"FadedLayersStopAtTheBottom",
                0,
                {Lowest + 100, Lowest + 50, Lowest + 127, Full},
                {Lowest, Lowest, Lowest, Full},
                {"back2[3]", "back2[3]"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct BarCase {
    const char* name;
    int frame;
    bool leaving;
    int fade;
    int bar; // -1: no bars
};

class BarsTest : public GamePlayTest, public ::testing::WithParamInterface<BarCase> {};

TEST_P(BarsTest, BlackBarsOpenAtTheStartAndCloseWhenLeaving) {
    const BarCase& c = GetParam();
    GamePlay play(0, 0);
    play.frame = c.frame;
    if (c.leaving) {
        play.state = Scene::PlayLeaving;
        play.fade = c.fade;
    }
    play.Draw();
    std::vector<std::vector<long long>> bars;
    for (const Platform::FakeCall& call : kit.CallsOf("DrawBox")) {
        if (call.ints[0] == 0 && call.ints[2] == 640 && (call.ints[1] == 0 || call.ints[3] == 480)) {
            bars.push_back({call.ints[1], call.ints[3]});
        }
    }
    std::vector<std::vector<long long>> lines;
    for (const Platform::FakeCall& call : kit.CallsOf("DrawLine")) {
        lines.push_back({call.ints[1], call.ints[3], call.ints[5]});
    }
    if (c.bar < 0) {
        EXPECT_TRUE(bars.empty());
        return;
    }
    EXPECT_EQ(bars, (std::vector<std::vector<long long>>{{0, c.bar}, {480 - c.bar, 480}}));
    // White 2-pixel edges along both bars (after whatever lines the rod drew).
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], (std::vector<long long>{c.bar, c.bar, 2}));
    EXPECT_EQ(lines.back(), (std::vector<long long>{480 - c.bar, 480 - c.bar, 2}));
}

INSTANTIATE_TEST_SUITE_P(Cases, BarsTest,
                         ::testing::Values(BarCase{"FirstFrameClosed", 0, false, 0, 240},
                                           BarCase{"HalfOpen", 16, false, 0, 120}, BarCase{"Open", 32, false, 0, -1},
                                           BarCase{"LeavingStarts", 500, true, 256, 0},
                                           BarCase{"LeavingHalfway", 500, true, 128, 120}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GamePlayTest, AHookedFishIsDrawnOverTheAnglerAndTheStartMessageGrowsAsItFades) {
    GamePlay play(0, 0);
    PassCard(play);
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(Frame(play), &play);
    }
    play.fishes->fish[2].hook = play.player->rod.get();
    kit.ClearCalls();
    play.Draw();
    std::vector<std::string> order;
    for (const Platform::FakeCall& call : kit.CallsOf("DrawRotatedImage")) {
        const std::string name = ImageName(call.ints[2]);
        if (name.rfind("player[", 0) == 0 || name.rfind("fishhook[", 0) == 0 || name.rfind("sysmes[", 0) == 0 ||
            name == "fish[19]" || name == "fish[20]") {
            order.push_back(name.substr(0, name.find('[')));
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{"player", "fishhook", "fish", "sysmes"}));

    // "START!" after 10 running updates: counter 256 - 40 = 216, scale 1.8, added with 216.
    EXPECT_EQ(play.fade, 216);
    const auto start = RotatedDraws("sysmes[0]");
    ASSERT_EQ(start.size(), 1u);
    EXPECT_NEAR(start[0].reals[0], 1.8, 1e-9);
}

} // namespace
} // namespace PlayTest
