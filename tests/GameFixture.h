// Shared set-up of the play-field tests: a recording fake kit whose random draws can be scripted,
// a 640 x 480 application, the image sets and sounds the play field uses filled with sized fake
// images, and a captured trace.
#pragma once

#include "framework/Application.h"
#include "framework/Trace.h"
#include "platform/FakeKit.h"
#include "resource/Catalogue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace GameTest {

// The recording fake, with random draws taken from `randomScript` while it holds values.
class ScriptedKit : public Platform::FakeKit {
public:
    std::deque<int> randomScript;

    int GetRandom(int max) override {
        if (randomScript.empty()) {
            return FakeKit::GetRandom(max);
        }
        const int value = randomScript.front();
        randomScript.pop_front();
        calls.push_back(Platform::FakeCall{"GetRandom", {max, value}, {}, {}});
        return value;
    }

    // Maxima of the GetRandom calls recorded so far.
    std::vector<long long> RandomMaxima() const {
        std::vector<long long> out;
        for (const Platform::FakeCall& c : CallsOf("GetRandom")) {
            out.push_back(c.ints[0]);
        }
        return out;
    }
};

// Kit handles given to the splash sounds.
constexpr int MizuHandle = 901;  // mizu07.wav: a fish leaves the water
constexpr int WaterHandle = 902; // water01_a.wav: a fish falls back in

class GameFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::SetKit(&kit);
        Framework::Application& app = Framework::Application::Instance();
        app.Reset();
        app.screenWidth = 640;
        app.screenHeight = 480;
        app.frameCount = 0;
        app.seOn = true;
        app.debugInfo = false;
        app.options = Framework::LaunchOptions{};
        Fill(Resource::fish, 64, 32, 32, "fish");
        Fill(Resource::splash01, 8, 64, 64, "splash01");
        Fill(Resource::splash02, 8, 64, 64, "splash02");
        Fill(Resource::splash03, 8, 64, 64, "splash03");
        Fill(Resource::star, 1, 64, 64, "star");
        Fill(Resource::help, 16, 32, 32, "help");
        Fill(Resource::fishhook, 1, 64, 64, "fishhook");
        Fill(Resource::marker, 8, 64, 64, "marker");
        Fill(Resource::ascii8, 128, 8, 8, "ascii8");
        Resource::mizu07_wav = Resource::SoundEntry{MizuHandle, Resource::SoundKindSound};
        Resource::water01_a_wav = Resource::SoundEntry{WaterHandle, Resource::SoundKindSound};
        Framework::SetTraceSink([this](const std::string& line) { trace.push_back(line); });
    }

    void TearDown() override {
        Framework::SetTraceSink({});
        for (auto& [frames, count] : filled_) {
            for (int i = 0; i < count; ++i) {
                frames[i] = Resource::ImageFrame{};
            }
        }
        Resource::mizu07_wav = Resource::SoundEntry{};
        Resource::water01_a_wav = Resource::SoundEntry{};
        Framework::Application::Instance().Reset();
        Framework::Application::Instance().options = Framework::LaunchOptions{};
        Platform::SetKit(nullptr);
    }

    // "fish[9]" for the handle of fish frame 9; "?" for an unknown handle.
    std::string ImageName(long long handle) const {
        auto it = names_.find(handle);
        return it == names_.end() ? "?" : it->second;
    }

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
    std::string FontTextAt(int x, int y, int dx) const {
        std::string out;
        for (const Platform::FakeCall& c : kit.CallsOf("DrawRotatedImage")) {
            const std::string name = ImageName(c.ints[2]);
            if (name.rfind("ascii8[", 0) != 0 || c.ints[1] != y + 4) {
                continue;
            }
            const long long offset = c.ints[0] - 4 - x;
            if (offset < 0 || offset % dx != 0) {
                continue;
            }
            const auto cell = static_cast<std::size_t>(offset / dx);
            if (out.size() <= cell) {
                out.resize(cell + 1, ' ');
            }
            out[cell] = static_cast<char>(32 + std::stoi(name.substr(7)));
        }
        return out;
    }

    std::vector<std::string> TraceOf(const std::string& event) const {
        std::vector<std::string> out;
        for (const std::string& line : trace) {
            if (line.find("\"event\":\"" + event + "\"") != std::string::npos) {
                out.push_back(line);
            }
        }
        return out;
    }

    ScriptedKit kit;
    std::vector<std::string> trace;

private:
    void Fill(Resource::ImageFrame* frames, int count, int width, int height, const std::string& name) {
        for (int i = 0; i < count; ++i) {
            frames[i].handle = kit.AddImage(width, height);
            frames[i].width = width;
            frames[i].height = height;
            names_[frames[i].handle] = name + "[" + std::to_string(i) + "]";
        }
        filled_.emplace_back(frames, count);
    }

    std::map<long long, std::string> names_;
    std::vector<std::pair<Resource::ImageFrame*, int>> filled_;
};

} // namespace GameTest
