// The loading screen: one catalogue row per frame, its progress text, the wait for button 5,
// Escape, and the end of the run when a row cannot be loaded.
#include "ResourceFixture.h"

#include "framework/InputControl.h"
#include "platform/Kit.h"
#include "platform/NullKit.h"
#include "platform/SdlKit.h"
#include "resource/Catalogue.h"
#include "scene/GamePlay.h"
#include "scene/LoadResource.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

class LoadResourceScreen : public ResourceTest::ResourceFixture {
protected:
    void SetUp() override {
        ResourceFixture::SetUp();
        kit.anyFileExists = true;
        Framework::Application::Instance().input = std::make_unique<Framework::InputControl>();
        scene = std::make_unique<Scene::LoadResource>();
    }

    // Runs one frame as the main loop does (input refresh, Update, Draw) with these button bits.
    Framework::SceneBase* Frame(std::int32_t bits = 0) {
        kit.buttonBits = bits;
        kit.ClearCalls();
        Framework::SceneBase* next = scene->RunFrame();
        Framework::Application::Instance().frameCount += 1;
        return next;
    }

    // The progress line drawn in the last frame ("" when none).
    std::string Shown() const {
        const auto texts = kit.CallsOf("DrawText");
        return texts.empty() ? std::string() : texts.back().text;
    }

    std::unique_ptr<Scene::LoadResource> scene;
};

TEST_F(LoadResourceScreen, ProgressAfterEachRow) {
    struct Case {
        int frame; // 1-based
        const char* text;
    };
    const Case cases[] = {{1, "Now Loading...   2%"},  {2, "Now Loading...   5%"},  {10, "Now Loading...  27%"},
                          {22, "Now Loading...  59%"}, {23, "Now Loading...  62%"}, {36, "Now Loading...  97%"},
                          {37, "Now Loading... 100%"}};
    int frame = 0;
    for (const Case& c : cases) {
        while (frame < c.frame) {
            ASSERT_EQ(Frame(), scene.get());
            ++frame;
        }
        EXPECT_EQ(Shown(), c.text) << "frame " << c.frame;
    }
}

TEST_F(LoadResourceScreen, DrawsWhiteAtTheTopLeftWithoutBlending) {
    Frame();
    const auto blend = kit.CallsOf("SetDrawBlendMode");
    ASSERT_EQ(blend.size(), 1u);
    EXPECT_EQ(blend[0].ints, (std::vector<long long>{Platform::BlendNone, 0}));
    const auto text = kit.CallsOf("DrawText");
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(text[0].ints, (std::vector<long long>{0, 0, 0xFFFFFF}));
}

TEST_F(LoadResourceScreen, LoadsImagesThenSoundsOneRowPerFrameThenHandsOver) {
    std::vector<std::string> loaded;
    for (int frame = 1; frame <= 37; ++frame) {
        ASSERT_EQ(Frame(), scene.get()) << "frame " << frame;
        ASSERT_EQ(kit.CountOf("LoadDividedImage") + kit.CountOf("LoadSound"), 1) << "frame " << frame;
        for (const Platform::FakeCall& c : kit.calls) {
            if (c.op == "LoadDividedImage" || c.op == "LoadSound") {
                loaded.push_back(c.text);
            }
        }
    }
    ASSERT_EQ(loaded.size(), 37u);
    EXPECT_EQ(loaded[0], "Res/image/logo.bmp");
    EXPECT_EQ(loaded[21], "Res/image/star.bmp");
    EXPECT_EQ(loaded[22], "Res/sound/furusato1.mp3");
    EXPECT_EQ(loaded[36], "Res/sound/alarm01.wav");
    EXPECT_TRUE(scene->imagesDone);
    EXPECT_TRUE(scene->soundsDone);
    EXPECT_EQ(TraceOf("load").size(), 37u);

    std::unique_ptr<Framework::SceneBase> next(Frame());
    ASSERT_NE(next, nullptr);
    ASSERT_NE(next.get(), scene.get());
    EXPECT_STREQ(next->SceneName(), "Logo");
    EXPECT_EQ(kit.CountOf("LoadDividedImage") + kit.CountOf("LoadSound"), 0);
    EXPECT_TRUE(Framework::Application::Instance().running);
}

// --level G:L hands over to the play scene at that grade and level instead of the logo.
TEST_F(LoadResourceScreen, TheLevelOptionHandsOverToPlayAtItsGradeAndLevel) {
    struct Case {
        std::int32_t grade;
        std::int32_t level;
    };
    for (const Case c : {Case{0, 0}, Case{1, 2}, Case{3, 2}}) {
        SCOPED_TRACE(::testing::Message() << c.grade << ":" << c.level);
        Framework::Application::Instance().options.playGrade = c.grade;
        Framework::Application::Instance().options.playLevel = c.level;
        scene = std::make_unique<Scene::LoadResource>();
        for (int frame = 1; frame <= 37; ++frame) {
            ASSERT_EQ(Frame(), scene.get()) << "frame " << frame;
        }
        std::unique_ptr<Framework::SceneBase> next(Frame());
        ASSERT_NE(next, nullptr);
        ASSERT_STREQ(next->SceneName(), "GamePlay");
        const auto& play = static_cast<const Scene::GamePlay&>(*next);
        EXPECT_EQ(play.grade, c.grade);
        EXPECT_EQ(play.level, c.level);
        EXPECT_EQ(play.state, Scene::PlayIntro) << "the level starts with its title card";
    }
}

TEST_F(LoadResourceScreen, Button5InUseKeepsTheScreenAtFullProgress) {
    const std::int32_t button5 = Platform::ButtonBitFor(5);
    for (int frame = 1; frame <= 36; ++frame) {
        ASSERT_EQ(Frame(), scene.get());
    }
    // Pressed during the last row, then held, then released: the screen stays each time.
    for (int frame = 37; frame <= 45; ++frame) {
        ASSERT_EQ(Frame(button5), scene.get()) << "frame " << frame;
        EXPECT_EQ(Shown(), "Now Loading... 100%");
    }
    ASSERT_EQ(Frame(0), scene.get()) << "released";
    std::unique_ptr<Framework::SceneBase> next(Frame(0));
    EXPECT_NE(next.get(), scene.get());
    EXPECT_NE(next, nullptr);
}

TEST_F(LoadResourceScreen, EscapeHeldEndsTheProgramAtOnce) {
    struct Case {
        int framesBefore;
        std::int32_t bits;
    };
    // While loading images, while loading sounds, and while button 5 holds the finished screen.
    const Case cases[] = {
        {0, Platform::BitEscape}, {30, Platform::BitEscape}, {37, Platform::BitEscape | Platform::ButtonBitFor(5)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.framesBefore);
        scene = std::make_unique<Scene::LoadResource>();
        for (int i = 0; i < c.framesBefore; ++i) {
            ASSERT_EQ(Frame(), scene.get());
        }
        EXPECT_EQ(Frame(c.bits), nullptr);
    }
}

TEST_F(LoadResourceScreen, ConstructionStopsTheMusic) {
    std::int32_t count = 0;
    ASSERT_EQ(Resource::LoadSoundEntry(3, &count), 0);
    Resource::ChangeBgm(&Resource::moon_mp3);
    kit.ClearCalls();
    Scene::LoadResource another;
    EXPECT_EQ(kit.CountOf("StopSound"), 1);
    EXPECT_EQ(Resource::CurrentBgm().handle, -1);
}

// A row that cannot be loaded: the frame finishes, the program ends with exit code 1 and says
// which file on stderr.
struct FailCase {
    const char* label;
    const char* missing;   // the one path the kit cannot load
    int failingFrame;      // the frame that tries it
    const char* stderrHas; // part of the one line written
};

class LoadResourceFailure : public LoadResourceScreen, public ::testing::WithParamInterface<FailCase> {};

TEST_P(LoadResourceFailure, EndsAfterThatFrameWithExitCode1) {
    const FailCase& c = GetParam();
    kit.anyFileExists = false;
    for (const Resource::ImageCatalogueRow& row : Resource::ImageCatalogue) {
        kit.existingFiles.insert(std::string("Res/image/") + row.name + ".bmp");
    }
    for (const Resource::SoundCatalogueRow& row : Resource::SoundCatalogue) {
        kit.existingFiles.insert(std::string("Res/sound/") + row.name);
    }
    kit.existingFiles.erase(c.missing);
    Framework::Application& app = Framework::Application::Instance();

    for (int frame = 1; frame < c.failingFrame; ++frame) {
        ASSERT_EQ(Frame(), scene.get());
        ASSERT_TRUE(app.running);
    }
    ::testing::internal::CaptureStderr();
    // The frame still finishes: the scene stays and draws its progress.
    EXPECT_EQ(Frame(), scene.get());
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(app.running);
    EXPECT_EQ(app.exitCode, 1);
    EXPECT_EQ(kit.CountOf("DrawText"), 1);
    EXPECT_NE(err.find("wadamoku: cannot load "), std::string::npos) << err;
    EXPECT_NE(err.find(c.stderrHas), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(kit.CountOf("ShowMessageBox"), 0) << "no window: stderr only";
}

// In a window the player sees the same message in a message box too, before the window closes.
TEST_P(LoadResourceFailure, InAWindowTheMessageIsAlsoShownInABox) {
    const FailCase& c = GetParam();
    kit.hasWindow = true;
    kit.anyFileExists = false;
    for (const Resource::ImageCatalogueRow& row : Resource::ImageCatalogue) {
        kit.existingFiles.insert(std::string("Res/image/") + row.name + ".bmp");
    }
    for (const Resource::SoundCatalogueRow& row : Resource::SoundCatalogue) {
        kit.existingFiles.insert(std::string("Res/sound/") + row.name);
    }
    kit.existingFiles.erase(c.missing);
    for (int frame = 1; frame < c.failingFrame; ++frame) {
        ASSERT_EQ(Frame(), scene.get());
    }
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Frame(), scene.get());
    const std::string err = ::testing::internal::GetCapturedStderr();
    const auto boxes = kit.CallsOf("ShowMessageBox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ("wadamoku: " + boxes[0].text.substr(boxes[0].text.find('|') + 1) + "\n", err)
        << "the box says what stderr says";
    EXPECT_EQ(boxes[0].text.substr(0, boxes[0].text.find('|')), "Wadamoku");
    EXPECT_NE(boxes[0].text.find(c.stderrHas), std::string::npos) << boxes[0].text;
}

INSTANTIATE_TEST_SUITE_P(LoadResource, LoadResourceFailure,
                         ::testing::Values(FailCase{"first_image", "Res/image/logo.bmp", 1, "Res/image/logo.bmp"},
                                           FailCase{"last_image", "Res/image/star.bmp", 22, "Res/image/star.bmp"},
                                           FailCase{"a_sound", "Res/sound/coin06.wav", 35, "Res/sound/coin06.wav"}),
                         [](const ::testing::TestParamInfo<FailCase>& info) { return std::string(info.param.label); });

// The whole program on the fake kit: a missing last image ends the run after the 22nd frame,
// before any sound is loaded, and the run reports failure.
TEST_F(LoadResourceScreen, MissingStarEndsTheRunWithExitCode1) {
    Framework::Application& app = Framework::Application::Instance();
    app.input.reset();
    app.options.settingsFile = (TempDir() / "Game.ini").string();
    app.firstSceneFactory = [] { return new Scene::LoadResource(); };
    kit.anyFileExists = false;
    for (const Resource::ImageCatalogueRow& row : Resource::ImageCatalogue) {
        if (std::string(row.name) != "star") {
            kit.existingFiles.insert(std::string("Res/image/") + row.name + ".bmp");
        }
    }
    kit.ClearCalls();
    ::testing::internal::CaptureStderr();
    const int code = app.Run();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 1);
    EXPECT_EQ(kit.presents, 22);
    EXPECT_EQ(kit.CountOf("LoadSound"), 0);
    EXPECT_NE(err.find("star"), std::string::npos) << err;
}

// The SDL kit asked for the message box of a failed load, with its text, over its window (SDL's
// dummy video driver; the kit's message box seam stands in for the desktop's). Headless, the
// message goes to stderr only.
TEST_F(LoadResourceScreen, TheSdlKitShowsAFailedLoadInAMessageBoxOnlyInAWindow) {
    setenv("SDL_VIDEODRIVER", "dummy", 0); // never open a real window from the tests
    const std::string root = (TempDir() / "EmptyResource").string();
    for (const bool headless : {false, true}) {
        SCOPED_TRACE(headless ? "headless" : "windowed");
        std::vector<std::string> boxes;
        Platform::SdlKitOptions options;
        options.headless = headless;
        options.sound = false;
        options.showMessageBox = [&boxes](const std::string& caption, const std::string& text) {
            boxes.push_back(caption + "|" + text);
            return 0;
        };
        Platform::SdlKit real(options);
        real.SetScreenMode(64, 48, 32, 60);
        ASSERT_EQ(real.Init(), 0);
        EXPECT_EQ(real.HasWindow(), !headless);
        Platform::SetKit(&real);
        Resource::SetResourceRoot(root); // holds nothing: the first picture fails
        Resource::ResetCatalogue();
        Framework::Application::Instance().running = true;
        scene = std::make_unique<Scene::LoadResource>();

        ::testing::internal::CaptureStderr();
        EXPECT_EQ(scene->RunFrame(), scene.get());
        const std::string err = ::testing::internal::GetCapturedStderr();
        const std::string message = "cannot load " + root + "/image/logo.bmp (nor logo.img)";
        EXPECT_EQ(err, "wadamoku: " + message + "\n");
        EXPECT_FALSE(Framework::Application::Instance().running);
        if (headless) {
            EXPECT_TRUE(boxes.empty());
        } else {
            EXPECT_EQ(boxes, std::vector<std::string>{"Wadamoku|" + message});
        }
        scene.reset();
        Platform::SetKit(&kit);
        real.Shutdown();
    }
}

// The files the build generates, through the real kits: every row of the catalogue loads at its
// grid, so the loading screen gets through to the logo. The null kit gives the same handles.
TEST_F(LoadResourceScreen, GeneratedResourcesLoadThroughTheRealKits) {
    std::vector<int> firstHandles;
    for (const bool drawing : {true, false}) {
        SCOPED_TRACE(drawing ? "SdlKit" : "NullKit");
        std::unique_ptr<Platform::Kit> real;
        if (drawing) {
            Platform::SdlKitOptions options;
            options.headless = true;
            real = std::make_unique<Platform::SdlKit>(options);
        } else {
            real = std::make_unique<Platform::NullKit>();
        }
        real->SetScreenMode(640, 480, 32, 60);
        ASSERT_EQ(real->Init(), 0);
        real->SetTransparentColor(255, 0, 255);
        Platform::SetKit(real.get());
        Resource::SetResourceRoot(WADAMOKU_RESOURCE_DIR);
        Resource::ResetCatalogue();
        scene = std::make_unique<Scene::LoadResource>();
        Framework::Application& app = Framework::Application::Instance();

        ::testing::internal::CaptureStderr();
        for (int frame = 1; frame <= 37; ++frame) {
            ASSERT_EQ(scene->RunFrame(), scene.get());
        }
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(app.running) << err;
        EXPECT_EQ(app.exitCode, 0);
        std::vector<int> handles;
        for (const Resource::ImageCatalogueRow& row : Resource::ImageCatalogue) {
            SCOPED_TRACE(row.name);
            for (int k = 0; k < row.columns * row.rows; ++k) {
                int w = 0;
                int h = 0;
                ASSERT_EQ(real->GetImageSize(row.frames[k].handle, &w, &h), 0) << "frame " << k;
                EXPECT_EQ(w, row.frameWidth);
                EXPECT_EQ(h, row.frameHeight);
                handles.push_back(row.frames[k].handle);
            }
        }
        for (const Resource::SoundCatalogueRow& row : Resource::SoundCatalogue) {
            EXPECT_GE(row.entry->handle, 0) << row.name;
            handles.push_back(row.entry->handle);
        }
        if (firstHandles.empty()) {
            firstHandles = handles;
        } else {
            EXPECT_EQ(handles, firstHandles);
        }
        std::unique_ptr<Framework::SceneBase> next(scene->RunFrame());
        ASSERT_NE(next, nullptr);
        EXPECT_STREQ(next->SceneName(), "Logo");
        next.reset();
        scene.reset();
        Platform::SetKit(&kit);
        real->Shutdown();
    }
}

} // namespace
