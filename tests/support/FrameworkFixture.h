// Shared set-up of the application-frame tests: a recording fake kit installed, a clean
// application object that reads its settings from a file of the test's own, a captured trace,
// and a scene that logs what the main loop does with it.
#pragma once

#include "framework/Application.h"
#include "framework/SceneBase.h"
#include "framework/Trace.h"
#include "platform/FakeKit.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace FrameworkTest {

// A scene driven by a script: `next` decides what Update returns; every call is logged as
// "<name>.update <frame>", "<name>.draw <frame>" and "<name>.deleted".
class SpyScene : public Framework::SceneBase {
public:
    SpyScene(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
    ~SpyScene() override { log_.push_back(name_ + ".deleted"); }

    Framework::SceneBase* Update() override {
        log_.push_back(name_ + ".update " + std::to_string(frame));
        if (onUpdate) {
            onUpdate(*this);
        }
        if (next) {
            return next(*this);
        }
        return this;
    }
    void Draw() override { log_.push_back(name_ + ".draw " + std::to_string(frame)); }
    const char* SceneName() const override { return name_.c_str(); }

    // What Update returns (default: this).
    std::function<Framework::SceneBase*(SpyScene&)> next;
    // Runs inside Update, before `next`.
    std::function<void(SpyScene&)> onUpdate;

private:
    std::string name_;
    std::vector<std::string>& log_;
};

class FrameworkFixture : public ::testing::Test {
    // The test's own application; declared before `app`, which names the object it holds.
    std::optional<TestSupport::InstalledApplication> application_;

public:
    void SetUp() override {
        Platform::SetKit(&kit);
        // As on a machine that has been up for a while: the first frame is due at once.
        kit.milliseconds = 1'000'000;
        scratch_.emplace("framework");
        app.options.settingsFile = (TempDir() / "Game.ini").string();
        TestSupport::CaptureTrace(trace);
    }

    void TearDown() override {
        TestSupport::StopTraceCapture();
        application_.reset();
        kit.SetInputFilter({});
        Platform::SetKit(nullptr);
        scratch_.reset();
    }

    // Writes the settings file the application reads.
    void WriteSettings(const std::string& text) {
        std::ofstream out(app.options.settingsFile, std::ios::binary);
        out << text;
    }

    // A scene logging into `log`, made the first scene of InitLibrary.
    SpyScene* UseFirstScene(const std::string& name) {
        auto* scene = new SpyScene(name, log);
        app.firstSceneFactory = [scene]() -> Framework::SceneBase* { return scene; };
        return scene;
    }

    // Runs PreInitLibrary and InitLibrary and expects both to succeed.
    void Start() {
        ASSERT_EQ(app.PreInitLibrary(), 0);
        ASSERT_EQ(app.InitLibrary(), 0);
    }

    // Runs main-loop passes until `frames` frames have run (or the loop ends). False when the
    // loop ended.
    bool RunFrames(int frames) {
        const int target = app.frameCount + frames;
        while (app.frameCount < target) {
            if (!app.MainLoopPass()) {
                return false;
            }
        }
        return true;
    }

    std::filesystem::path TempDir() const { return scratch_->Path(); }

    // A new application object in place of `app` (at the same address, so `app` names it), for
    // a case table that starts each case afresh.
    void RenewApplication() {
        application_.reset();
        application_.emplace();
    }

    Platform::FakeKit kit;
    Framework::Application& app = application_.emplace().app;
    std::vector<std::string> trace;
    std::vector<std::string> log;

private:
    std::optional<TestSupport::ScratchDir> scratch_;
};

} // namespace FrameworkTest
