// Shared set-up of the play tests (angler, play scene, overlays, autoplayer): a recording fake kit
// with scriptable random draws, a 640 x 480 application with a fresh input state and a scratch
// settings file, every catalogue image filled with sized, named fake frames, every sound with a
// handle, no current music, and the trace captured as lines.
#pragma once

#include "framework/Application.h"
#include "framework/InputControl.h"
#include "framework/SceneBase.h"
#include "framework/Trace.h"
#include "game/FishObj.h"
#include "game/PlayField.h"
#include "platform/FakeKit.h"
#include "resource/Catalogue.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace PlayTest {

// The recording fake; its random draws come from `randomScript` while that holds values.
using PlayKit = Platform::FakeKit;

using TestSupport::TraceValue;

class PlayFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::SetKit(&kit);
        Framework::Application& app =
            TestSupport::InstallApplication(application_, 640, 480, TestSupport::InputState::Fresh);
        scratch_.emplace("play");
        app.options.settingsFile = (scratch_->Path() / "Game.ini").string();
        catalogue_.FillAllImages();
        catalogue_.GiveAllSounds(900);
        Resource::ResetBgm();
        TestSupport::CaptureTrace(trace);
    }

    void TearDown() override {
        TestSupport::StopTraceCapture();
        Resource::ResetBgm();
        Resource::ResetCatalogue();
        kit.SetInputFilter({});
        application_.reset();
        Platform::SetKit(nullptr);
        scratch_.reset();
    }

    static Framework::Application& App() { return Framework::Application::Instance(); }

    // The input state of a frame whose kit bits are `bits` (as the scene base's refresh does).
    static void Input(std::int32_t bits) { App().input->Update(bits); }

    // One frame of `scene` as the main loop runs it, the kit reporting `bits`.
    Framework::SceneBase* Frame(Framework::SceneBase& scene, std::int32_t bits = 0) {
        return TestSupport::RunSceneFrame(kit, scene, bits);
    }

    // "sysmes[3]" for the handle of sysmes frame 3; "?" for an unknown handle.
    std::string ImageName(long long handle) const { return catalogue_.ImageName(handle); }

    // The DrawRotatedImage calls of the image named `name` ("sysmes[3]").
    std::vector<Platform::FakeCall> RotatedDraws(const std::string& name) const {
        std::vector<Platform::FakeCall> out;
        for (const Platform::FakeCall& c : kit.CallsOf("DrawRotatedImage")) {
            if (ImageName(c.ints[2]) == name) {
                out.push_back(c);
            }
        }
        return out;
    }

    // Text written with the ascii8 font starting at screen (x, y) with pen advance `dx`; blanks
    // fill the cells where nothing was drawn.
    std::string FontTextAt(int x, int y, int dx) const { return TestSupport::FontTextAt(kit, catalogue_, x, y, dx); }

    // The DrawText calls whose text is `text`.
    std::vector<Platform::FakeCall> Texts(const std::string& text) const {
        return TestSupport::DrawTextsEqual(kit, text);
    }

    std::vector<std::string> Events(std::string_view event) const { return TestSupport::EventLines(trace, event); }
    // Names of the sound effects started, in order.
    std::vector<std::string> Effects() const { return TestSupport::EventNames(trace, "se"); }
    // Music changes ("" for none), in order.
    std::vector<std::string> MusicChanges() const { return TestSupport::EventNames(trace, "bgm"); }
    // "section.key=value" of every settings write, in order.
    std::vector<std::string> Saves() const { return TestSupport::SavedKeys(trace); }

    // Places fish `f` so that its water point is at play-field (x, waterY) (to within a pixel)
    // and its centre `yp` pixels below it (negative: above the water line). The radius may exceed
    // the pond's: only the fish's own update would pull it back.
    static void PlaceFish(Game::FishObj& f, int x, int waterY, int yp) {
        const double dy = 4.0 * (waterY - Game::PondCentreY);
        const double heading = std::atan2(dy, static_cast<double>(x));
        const int radius = static_cast<int>(std::ceil(std::hypot(static_cast<double>(x), dy)));
        f.heading = heading;
        f.y = Game::ToFixed(yp);
        // Truncation may lose a pixel: take the first radius that hits the point exactly.
        for (int r = radius; r < radius + 4; ++r) {
            f.x = Game::ToFixed(r);
            if (f.WaterPointX() == x && f.WaterPointY() == waterY) {
                return;
            }
        }
        f.x = Game::ToFixed(radius);
    }

    PlayKit kit;
    std::vector<std::string> trace;

private:
    TestSupport::FakeCatalogue catalogue_{kit};
    std::optional<TestSupport::ScratchDir> scratch_;
    std::optional<TestSupport::InstalledApplication> application_;
};

} // namespace PlayTest
