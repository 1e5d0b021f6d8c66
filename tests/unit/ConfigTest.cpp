/*
 * Drives the settings screen Scene::Config with button presses, one frame at a time, and checks
 * its fields, the shared Application, the recorded saves, sounds and music changes, and the draw
 * calls. A test sets the Application's values first and then builds the Config, which takes its
 * opening state from them; edits stay in the scene until the confirm row is chosen. ClearTrace or
 * kit.ClearCalls then drops what came before, so that the checks see just the step under test.
 */
#include "scene/Config.h"

#include "ScreenFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using Scene::Config;
using ScreenTest::ScreenFixture;
using ScreenTest::TraceField;

constexpr std::int32_t Up = Platform::BitUp;
constexpr std::int32_t Down = Platform::BitDown;
constexpr std::int32_t Left = Platform::BitLeft;
constexpr std::int32_t Right = Platform::BitRight;
constexpr std::int32_t Button1 = Platform::BitButton1;
constexpr std::int32_t Escape = Platform::BitEscape;

class ConfigTest : public ScreenFixture {
protected:
    // Presses `bits` for one frame, then releases for one frame, so the next press counts.
    void Tap(Config& config, std::int32_t bits) {
        // Both frames must return the same scene, so Tap does not suit a press that leaves at
        // once. A failed ASSERT ends Tap alone; the calling test runs on.
        ASSERT_EQ(Frame(config, bits), &config);
        ASSERT_EQ(Frame(config), &config);
    }

    // "key=value" of every settings write since the last ClearTrace, in order.
    std::vector<std::string> Saves() const { return TestSupport::SavedKeys(trace); }
};

// ---- The stored layout and the edited choice ----------------------------------------------------

struct LayoutCase {
    std::int32_t windowSize;
    bool fullScreen;
    std::int32_t choice;    // shown on opening
    const char* storedBack; // WindowSize / FullScreen written by an unchanged confirm
    const char* fullBack;
};

class ConfigLayoutTest : public ConfigTest, public ::testing::WithParamInterface<LayoutCase> {};

// Checks the mapping both ways: the constructor turns size and full screen into a choice, and
// confirming turns the choice back. The result can differ from the start: size 3 in a window opens
// as choice 2 and is saved as WindowSize=2, FullScreen=0.
TEST_P(ConfigLayoutTest, StoredLayoutMapsToAChoiceAndBack) {
    const LayoutCase& c = GetParam();
    Framework::Application& app = Framework::Application::Instance();
    app.windowSize = c.windowSize;
    app.fullScreen = c.fullScreen;

    Config config;
    EXPECT_EQ(config.screenChoice, c.choice);

    config.cursor = Config::RowConfirm;
    ClearTrace();
    ASSERT_EQ(Frame(config, Button1), &config);
    EXPECT_EQ(Saves(), (std::vector<std::string>{"Bgm=1", "Se=1", std::string("WindowSize=") + c.storedBack,
                                                 std::string("FullScreen=") + c.fullBack}));
    EXPECT_EQ(app.windowSize, std::stoi(c.storedBack));
    EXPECT_EQ(app.fullScreen, std::string(c.fullBack) == "1");
}

// Full screen counts for nothing with sizes 0 and 1: size 1 with full screen opens as choice 1 and
// is saved with FullScreen=0. Sizes 3 and -1 are treated as 2, where full screen decides between
// choices 2 and 3.
INSTANTIATE_TEST_SUITE_P(Layouts, ConfigLayoutTest,
                         ::testing::Values(LayoutCase{0, false, 0, "0", "0"}, LayoutCase{0, true, 0, "0", "0"},
                                           LayoutCase{1, false, 1, "1", "0"}, LayoutCase{1, true, 1, "1", "0"},
                                           LayoutCase{2, false, 2, "2", "0"}, LayoutCase{2, true, 3, "2", "1"},
                                           LayoutCase{3, false, 2, "2", "0"}, LayoutCase{3, true, 3, "2", "1"},
                                           LayoutCase{-1, true, 3, "2", "1"}));

// ---- Left and Right -----------------------------------------------------------------------------

struct EditCase {
    // Names the test and also picks the starting choice: AtFirst in the name starts at 0, AtLast
    // at 3, so renaming a case can change what it tests. gtest needs the names to be unique and
    // without spaces.
    const char* name;
    std::int32_t row;
    std::int32_t bits;
    bool bgm;
    bool se;
    std::int32_t choice;
};

class ConfigEditTest : public ConfigTest, public ::testing::WithParamInterface<EditCase> {};

// Presses once on the given row. One on03.wav is expected even where no value changes, as with
// Right on the confirm row.
TEST_P(ConfigEditTest, LeftAndRightSetTheRowAndAlwaysSound) {
    const EditCase& c = GetParam();
    // Start from music on, effects on and the 640x384 layout (choice 1) unless a case
    // needs an end of the layout list.
    Framework::Application& app = Framework::Application::Instance();
    app.windowSize = 1;
    Config config;
    if (std::string(c.name).find("AtFirst") != std::string::npos) {
        // Left at choice 0 must stay at 0 and Right at 3 must stay at 3: the list stops at its
        // ends, while the cursor wraps.
        config.screenChoice = 0;
    } else if (std::string(c.name).find("AtLast") != std::string::npos) {
        config.screenChoice = 3;
    }
    config.cursor = c.row;
    ClearTrace();

    ASSERT_EQ(Frame(config, c.bits), &config);

    EXPECT_EQ(Effects(), std::vector<std::string>{"on03.wav"});
    EXPECT_EQ(config.bgm, c.bgm);
    EXPECT_EQ(config.se, c.se);
    EXPECT_EQ(config.screenChoice, c.choice);
    EXPECT_TRUE(Saves().empty());
    EXPECT_TRUE(app.bgmOn);
    EXPECT_TRUE(app.seOn);
}

// On the two sound rows Left sets on and Right sets off; neither toggles, so MusicLeftKeepsOn
// starts on and stays on. With both bits in one frame Left is taken.
INSTANTIATE_TEST_SUITE_P(Cases, ConfigEditTest,
                         ::testing::Values(EditCase{"MusicRight", Config::RowBgm, Right, false, true, 1},
                                           EditCase{"MusicLeftKeepsOn", Config::RowBgm, Left, true, true, 1},
                                           EditCase{"EffectsRight", Config::RowSe, Right, true, false, 1},
                                           EditCase{"ScreenRight", Config::RowScreen, Right, true, true, 2},
                                           EditCase{"ScreenLeft", Config::RowScreen, Left, true, true, 0},
                                           EditCase{"ScreenLeftAtFirst", Config::RowScreen, Left, true, true, 0},
                                           EditCase{"ScreenRightAtLast", Config::RowScreen, Right, true, true, 3},
                                           EditCase{"LeftWinsOverRight", Config::RowBgm, Left | Right, true, true, 1},
                                           EditCase{"ConfirmRowRight", Config::RowConfirm, Right, true, true, 1},
                                           EditCase{"BackRowLeft", Config::RowBack, Left, true, true, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// The cursor opens on row 0; Up takes it to RowBack, Down back to 0 and Down again to 1, with one
// on10.wav per move.
TEST_F(ConfigTest, UpAndDownWrapAround) {
    Config config;
    ClearTrace();
    Tap(config, Up);
    EXPECT_EQ(config.cursor, Config::RowBack);
    Tap(config, Down);
    EXPECT_EQ(config.cursor, 0);
    Tap(config, Down);
    EXPECT_EQ(config.cursor, 1);
    EXPECT_EQ(Effects(), (std::vector<std::string>{"on10.wav", "on10.wav", "on10.wav"}));
}

// ---- Confirming ---------------------------------------------------------------------------------

TEST_F(ConfigTest, ConfirmStoresTheEditsInOrderAndLeavesInThe17thUpdate) {
    Framework::Application& app = Framework::Application::Instance();
    Config config;
    // The scene opens on the music row with both sounds on and layout choice 2, so the later Left
    // on the screen row gives choice 1, saved as WindowSize=1.
    Tap(config, Right); // music off
    Tap(config, Down);  // effects row
    Tap(config, Right); // effects off
    Tap(config, Down);  // screen row
    Tap(config, Left);  // 640x384
    Tap(config, Down);  // confirm row
    ASSERT_TRUE(app.bgmOn) << "nothing is stored before the confirmation";
    ClearTrace();

    Framework::SceneBase* next = Frame(config, Button1);
    // The sound starts before the writers switch effects off; the music stops at once.
    EXPECT_EQ(Effects(), std::vector<std::string>{"on03.wav"});
    EXPECT_EQ(MusicChanges(), std::vector<std::string>{""});
    EXPECT_EQ(Saves(), (std::vector<std::string>{"Bgm=0", "Se=0", "WindowSize=1", "FullScreen=0"}));
    EXPECT_FALSE(app.bgmOn);
    EXPECT_FALSE(app.seOn);
    EXPECT_EQ(app.windowSize, 1);
    EXPECT_FALSE(app.fullScreen);
    EXPECT_TRUE(std::filesystem::exists(settingsFile));
    // The surface keeps its size until the next start.
    EXPECT_EQ(app.screenWidth, 512);
    EXPECT_EQ(app.screenHeight, 384);

    // The confirming frame is update 1, so the loop must add 16 more to reach 17. The limit of 100
    // ends the loop if the scene never leaves.
    int updates = 1;
    while (next == &config && updates < 100) {
        next = Frame(config);
        ++updates;
    }
    auto owned = Adopt(next, config);
    EXPECT_EQ(updates, 17);
    ASSERT_NE(owned, nullptr);
    EXPECT_STREQ(owned->SceneName(), "Title");
    // Music stayed off: the title finds no current music and music switched off.
    EXPECT_EQ(MusicChanges(), std::vector<std::string>{""});
    // The trace was last cleared before the confirmation, so four writes in total mean that no
    // fading update saved again.
    EXPECT_EQ(Saves().size(), 4u) << "stored once";
}

TEST_F(ConfigTest, ConfirmWithMusicTurnedOnRestartsItOnTheTitle) {
    Framework::Application& app = Framework::Application::Instance();
    app.bgmOn = false;
    Config config;
    Tap(config, Left); // music on
    config.cursor = Config::RowConfirm;
    ClearTrace();
    Framework::SceneBase* next = Frame(config, Button1);
    EXPECT_TRUE(MusicChanges().empty()) << "no music was current";
    while (next == &config) {
        next = Frame(config);
    }
    auto owned = Adopt(next, config);
    // The confirming frame recorded no music change, so this one entry shows that the track starts
    // later, on the way to the title.
    EXPECT_EQ(MusicChanges(), std::vector<std::string>{"barado.mp3"});
}

// Makes the same edits before each way out. Had they been stored, they would show as Bgm=0, Se=0
// and WindowSize=1, and the settings file would exist.
TEST_F(ConfigTest, LeavingWithoutConfirmingStoresNothing) {
    enum Exit { BackRow, EscapeWhileEditing, EscapeWhileFading };
    for (Exit exit : {BackRow, EscapeWhileEditing, EscapeWhileFading}) {
        SCOPED_TRACE(exit);
        Framework::Application& app = Framework::Application::Instance();
        // A new InputControl for each pass keeps a button from the previous pass, which may have
        // ended on Escape, from counting as still held.
        app.input = std::make_unique<Framework::InputControl>();
        Config config;
        Tap(config, Right); // music off
        Tap(config, Down);
        Tap(config, Right); // effects off
        Tap(config, Down);
        Tap(config, Left);
        ClearTrace();

        Framework::SceneBase* next = &config;
        if (exit == BackRow) {
            config.cursor = Config::RowBack;
            next = Frame(config, Button1);
            EXPECT_EQ(Effects(), std::vector<std::string>{"on03.wav"});
            while (next == &config) {
                next = Frame(config);
            }
        } else {
            if (exit == EscapeWhileFading) {
                config.cursor = Config::RowBack;
                ASSERT_EQ(Frame(config, Button1), &config);
                ASSERT_EQ(Frame(config), &config);
            }
            // No loop is needed here: Escape returns the title in this same frame, even during a
            // fade.
            next = Frame(config, Escape);
        }
        auto owned = Adopt(next, config);
        ASSERT_NE(owned, nullptr);
        EXPECT_STREQ(owned->SceneName(), "Title");
        EXPECT_TRUE(Saves().empty());
        EXPECT_TRUE(MusicChanges().empty()) << "the music ran on";
        EXPECT_TRUE(app.bgmOn);
        EXPECT_TRUE(app.seOn);
        EXPECT_EQ(app.windowSize, 2);
        EXPECT_FALSE(std::filesystem::exists(settingsFile));
    }
}

TEST_F(ConfigTest, Button1OnAnEditRowDoesNothing) {
    Config config;
    for (std::int32_t row : {Config::RowBgm, Config::RowSe, Config::RowScreen}) {
        config.cursor = row;
        ClearTrace();
        Tap(config, Button1);
        EXPECT_FALSE(config.closing);
        EXPECT_TRUE(Effects().empty());
        EXPECT_TRUE(Saves().empty());
    }
}

// ---- Drawing ------------------------------------------------------------------------------------

TEST_F(ConfigTest, LabelsAndOptionsStandWhereTheLayoutPutsThem) {
    // With these values the rows highlight different options: music its first, effects its second
    // and the screen row its first.
    Framework::Application::Instance().seOn = false;
    Framework::Application::Instance().windowSize = 0;
    Config config;
    config.cursor = Config::RowSe;
    RunTo(config, 40);
    kit.ClearCalls();
    ASSERT_EQ(Frame(config), &config);

    const Platform::Color red = kit.GetColor(255, 0, 0);
    const Platform::Color light = kit.GetColor(223, 223, 223);
    const Platform::Color white = kit.GetColor(255, 255, 255);
    const Platform::Color grey = kit.GetColor(127, 127, 127);
    struct Text {
        std::string text;
        long long x;
        long long y;
        Platform::Color colour;
        bool operator==(const Text&) const = default;
    };
    // Listed in drawing order: five labels, then the options row by row. The cursor's label is
    // red, the chosen option white and the others grey. Options stand 24 below their label (32 +
    // 24 = 56) and 80 apart from x = 96, so the fourth layout is at 96 + 3 * 80 = 336.
    const std::vector<Text> expected = {
        {"背景音", 64, 32, light},
        {"効果音", 64, 96, red},
        {"画面構成（再起動後に有効）", 64, 160, light},
        {"決定", 64, 288, light},
        {"変更せずに戻る", 64, 320, light},
        {"再生", 96, 56, white},
        {"消音", 176, 56, grey},
        {"再生", 96, 120, grey},
        {"消音", 176, 120, white},
        {"512x384", 96, 184, white},
        {"640x384", 176, 184, grey},
        {"640x480", 256, 184, grey},
        {"640x480(FULL)", 336, 184, grey},
    };
    std::vector<Text> drawn;
    for (const Platform::FakeCall& call : kit.CallsOf("DrawText")) {
        drawn.push_back({call.text, call.ints[0], call.ints[1], static_cast<Platform::Color>(call.ints[2])});
    }
    ASSERT_EQ(drawn.size(), expected.size());
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        EXPECT_TRUE(drawn[i] == expected[i]) << i << ": " << drawn[i].text << " at " << drawn[i].x << "," << drawn[i].y;
    }
}

struct ConfigDrawCase {
    const char* name;
    std::int32_t width;
    std::int32_t height;
    std::int32_t cursor;
    std::int32_t frame;      // frame of the drawn update
    bool chooseBack;         // button 1 on the back row in that update
    std::int32_t barY;       // the marker's offset in that draw
    std::vector<int> alphas; // the black boxes drawn last, by alpha
};

class ConfigDrawTest : public ConfigTest, public ::testing::WithParamInterface<ConfigDrawCase> {};

TEST_P(ConfigDrawTest, BackdropStarAndFades) {
    const ConfigDrawCase& c = GetParam();
    Framework::Application::Instance().screenWidth = c.width;
    Framework::Application::Instance().screenHeight = c.height;
    Config config;
    config.cursor = c.cursor;
    // The earlier frames have to be drawn, not skipped, because the marker moves a step with each
    // drawn frame.
    RunTo(config, c.frame);
    kit.ClearCalls();
    ASSERT_EQ(Frame(config, c.chooseBack ? Button1 : 0), &config);

    using ScreenTest::StatedDraw;
    const int W = c.width;
    const int H = c.height;
    const int star = Resource::star[0].handle;
    const double angle = c.frame * 0.02;
    // Without the marker's offset the star stands at (40, 40) on 512x384 and at (104, 88) on
    // 640x480. It is added twice at the same angle, full size at 128 and half size at 256.
    std::vector<StatedDraw> expected = {
        {"DrawRotatedImage",
         {W / 2, H / 2, Resource::backcfg[0].handle, 1, 0},
         {2.0, 0.0},
         255,
         Platform::BlendNone,
         255},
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
    for (int alpha : c.alphas) {
        expected.push_back({"DrawBox", {0, 0, W, H, 0, 1}, {}, 255, Platform::BlendAlpha, alpha});
    }
    EXPECT_EQ(StatedDraws(), expected);
}

// Ten draws, frames 0 to 9, bring the marker to 10 * 16 = 160, and eleven to 176. The fade-in box
// has alpha 256 - 8 * frame: 184 at frame 9, 176 at frame 10, and no box is left at frame 40.
INSTANTIATE_TEST_SUITE_P(
    Frames, ConfigDrawTest,
    ::testing::Values(ConfigDrawCase{"First", 512, 384, Config::RowBgm, 0, false, 0, {256}},
                      // The marker eases 16 pixels per drawn frame towards the row's offset.
                      ConfigDrawCase{"MarkerOnItsWay", 512, 384, Config::RowConfirm, 9, false, 160, {184}},
                      ConfigDrawCase{"MarkerArrived", 640, 480, Config::RowBack, 40, false, 288, {}},
                      // Fading out: 256 - fade, already 16 in the choosing update.
                      ConfigDrawCase{"FadeOut", 512, 384, Config::RowBack, 40, true, 288, {16}},
                      // The fade-in wins while it runs: no fade-out box on top.
                      ConfigDrawCase{"FadeOutDuringFadeIn", 512, 384, Config::RowBack, 10, true, 176, {176}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
