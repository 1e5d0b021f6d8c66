// Shared set-up of the play-field tests: a recording fake kit whose random draws can be scripted,
// a 640 x 480 application, the image sets and sounds the play field uses filled with sized fake
// images, and a captured trace.
#pragma once

#include "framework/Application.h"
#include "framework/Trace.h"
#include "platform/FakeKit.h"
#include "resource/Catalogue.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace GameTest {

// The recording fake; its random draws come from `randomScript` while that holds values.
using ScriptedKit = Platform::FakeKit;

// Kit handles given to the splash sounds.
constexpr int MizuHandle = 901;  // mizu07.wav: a fish leaves the water
constexpr int WaterHandle = 902; // water01_a.wav: a fish falls back in

class GameFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::SetKit(&kit);
        TestSupport::InstallApplication(application_, 640, 480, TestSupport::InputState::None);
        catalogue_.FillImages(Resource::fish, 64, 32, 32, "fish");
        catalogue_.FillImages(Resource::splash01, 8, 64, 64, "splash01");
        catalogue_.FillImages(Resource::splash02, 8, 64, 64, "splash02");
        catalogue_.FillImages(Resource::splash03, 8, 64, 64, "splash03");
        catalogue_.FillImages(Resource::star, 1, 64, 64, "star");
        catalogue_.FillImages(Resource::help, 16, 32, 32, "help");
        catalogue_.FillImages(Resource::fishhook, 1, 64, 64, "fishhook");
        catalogue_.FillImages(Resource::marker, 8, 64, 64, "marker");
        catalogue_.FillImages(Resource::ascii8, 128, 8, 8, "ascii8");
        catalogue_.GiveSound(Resource::mizu07_wav, MizuHandle);
        catalogue_.GiveSound(Resource::water01_a_wav, WaterHandle);
        TestSupport::CaptureTrace(trace);
    }

    void TearDown() override {
        TestSupport::StopTraceCapture();
        catalogue_.Clear();
        application_.reset();
        Platform::SetKit(nullptr);
    }

    // "fish[9]" for the handle of fish frame 9; "?" for an unknown handle.
    std::string ImageName(long long handle) const { return catalogue_.ImageName(handle); }

    // Names of the images drawn by DrawRotatedImage, in order.
    std::vector<std::string> RotatedImagesDrawn() const {
        std::vector<std::string> out;
        for (const Platform::FakeCall& c : kit.CallsOf("DrawRotatedImage")) {
            out.push_back(ImageName(c.ints[2]));
        }
        return out;
    }

    // Text written with the ascii8 font starting at screen (x, y) with pen advance `dx`; blanks
    // fill the cells where nothing was drawn.
    std::string FontTextAt(int x, int y, int dx) const { return TestSupport::FontTextAt(kit, catalogue_, x, y, dx); }

    std::vector<std::string> TraceOf(std::string_view event) const { return TestSupport::EventLines(trace, event); }

    ScriptedKit kit;
    std::vector<std::string> trace;

private:
    TestSupport::FakeCatalogue catalogue_{kit};
    std::optional<TestSupport::InstalledApplication> application_;
};

} // namespace GameTest
