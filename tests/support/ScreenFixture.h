// Shared set-up of the menu-screen tests: a recording fake kit, the application object with a
// fresh input state and a scratch settings file, image sets with sizes, sounds with handles,
// no current music, and the trace captured as lines.
#pragma once

#include "framework/Application.h"
#include "framework/InputControl.h"
#include "framework/SceneBase.h"
#include "framework/Trace.h"
#include "platform/FakeKit.h"
#include "resource/Catalogue.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace ScreenTest {

// The value of `"key":"..."` in a trace line, or "" when absent.
inline std::string TraceField(const std::string& line, const std::string& key) {
    return TestSupport::TraceString(line, key);
}

// One draw call together with the draw state in force when it was made; -1 for a state not set
// since the calls were last cleared. The screens set grey brightness levels, so one component
// stands for all three (-2 when they differ).
struct StatedDraw {
    std::string op;
    std::vector<long long> ints;
    std::vector<double> reals;
    int bright = -1;
    int blendMode = -1;
    int blendParameter = -1;
    bool operator==(const StatedDraw&) const = default;
};

inline void PrintTo(const StatedDraw& draw, std::ostream* out) {
    *out << draw.op << "(";
    for (long long value : draw.ints) {
        *out << value << ",";
    }
    *out << ")[";
    for (double value : draw.reals) {
        *out << value << ",";
    }
    *out << "] bright " << draw.bright << " blend " << draw.blendMode << "/" << draw.blendParameter;
}

template <typename Kit = Platform::FakeKit> class ScreenFixtureOf : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::SetKit(&kit);
        Framework::Application& app =
            TestSupport::InstallApplication(application_, 512, 384, TestSupport::InputState::Fresh);

        scratch_.emplace("screens");
        settingsFile = scratch_->Path() / "Game.ini";
        app.options.settingsFile = settingsFile.string();

        catalogue_.FillImages(Resource::logo, 48, 32, 32, "logo");
        catalogue_.FillImages(Resource::title1, 1, 512, 256, "title1");
        catalogue_.FillImages(Resource::title2, 1, 512, 512, "title2");
        catalogue_.FillImages(Resource::title3, 1, 512, 128, "title3");
        catalogue_.FillImages(Resource::titlemenu1, 8, 128, 64, "titlemenu1");
        catalogue_.FillImages(Resource::titlemenu2, 2, 64, 64, "titlemenu2");
        catalogue_.FillImages(Resource::backcfg, 1, 512, 256, "backcfg");
        catalogue_.FillImages(Resource::fish, 64, 32, 32, "fish");
        catalogue_.FillImages(Resource::fishhook, 1, 64, 64, "fishhook");
        catalogue_.FillImages(Resource::ascii8, 128, 8, 8, "ascii8");
        catalogue_.FillImages(Resource::star, 1, 64, 64, "star");

        int handle = 900;
        for (Resource::SoundEntry* entry : {&Resource::barado_mp3, &Resource::moon_mp3, &Resource::on03_wav,
                                            &Resource::on10_wav, &Resource::buble03_wav, &Resource::furusato1_mp3}) {
            catalogue_.GiveSound(*entry, handle++);
        }
        Resource::ResetBgm();
        TestSupport::CaptureTrace(trace);
    }

    void TearDown() override {
        TestSupport::StopTraceCapture();
        Resource::ResetBgm();
        catalogue_.Clear();
        application_.reset();
        Platform::SetKit(nullptr);
        scratch_.reset();
    }

    // Runs one frame of `scene` with the kit reporting `bits`, as the main loop does.
    Framework::SceneBase* Frame(Framework::SceneBase& scene, std::int32_t bits = 0) {
        return TestSupport::RunSceneFrame(kit, scene, bits);
    }

    // Runs frames without input until `scene.frame` reaches `frame`; every one must stay.
    void RunTo(Framework::SceneBase& scene, std::int32_t frame) {
        while (scene.frame < frame) {
            ASSERT_EQ(Frame(scene), &scene) << "left early in frame " << scene.frame;
        }
    }

    // Takes ownership of a successor returned by Update (nullptr or the scene itself: none).
    static std::unique_ptr<Framework::SceneBase> Adopt(Framework::SceneBase* next, const Framework::SceneBase& from) {
        if (next == &from) {
            return nullptr;
        }
        return std::unique_ptr<Framework::SceneBase>(next);
    }

    // Names of the sound effects started since the last ClearTrace, in order.
    std::vector<std::string> Effects() const { return TestSupport::EventNames(trace, "se"); }
    // Names of the music changes ("" for none) since the last ClearTrace, in order.
    std::vector<std::string> MusicChanges() const { return TestSupport::EventNames(trace, "bgm"); }

    std::vector<std::string> Events(std::string_view event) const { return TestSupport::EventLines(trace, event); }

    void ClearTrace() { trace.clear(); }

    // DrawText calls whose text equals `text`.
    std::vector<Platform::FakeCall> TextsEqual(const std::string& text) const {
        return TestSupport::DrawTextsEqual(kit, text);
    }

    // DrawRotatedImage calls of image `handle`.
    std::vector<Platform::FakeCall> RotatedDrawsOf(int handle) const {
        std::vector<Platform::FakeCall> out;
        for (const Platform::FakeCall& call : kit.CallsOf("DrawRotatedImage")) {
            if (call.ints.size() >= 3 && call.ints[2] == handle) {
                out.push_back(call);
            }
        }
        return out;
    }

    // The kit's draw calls (DrawText excluded) since the last ClearCalls, each with its state.
    std::vector<StatedDraw> StatedDraws() const {
        std::vector<StatedDraw> out;
        int bright = -1;
        int mode = -1;
        int parameter = -1;
        for (const Platform::FakeCall& call : kit.calls) {
            if (call.op == "SetDrawBright") {
                // Unequal components show as -2, so a stray colour cast cannot pass as grey.
                const bool grey = call.ints[0] == call.ints[1] && call.ints[1] == call.ints[2];
                bright = grey ? static_cast<int>(call.ints[0]) : -2;
            } else if (call.op == "SetDrawBlendMode") {
                mode = static_cast<int>(call.ints[0]);
                parameter = static_cast<int>(call.ints[1]);
            } else if (call.op.rfind("Draw", 0) == 0 && call.op != "DrawText") {
                out.push_back({call.op, call.ints, call.reals, bright, mode, parameter});
            }
        }
        return out;
    }

    Kit kit;
    std::vector<std::string> trace;
    std::filesystem::path settingsFile;

private:
    TestSupport::FakeCatalogue catalogue_{kit};
    std::optional<TestSupport::ScratchDir> scratch_;
    std::optional<TestSupport::InstalledApplication> application_;
};

using ScreenFixture = ScreenFixtureOf<>;

} // namespace ScreenTest
