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

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace PlayTest {

// The recording fake, with random draws taken from `randomScript` while it holds values.
class PlayKit : public Platform::FakeKit {
public:
    std::deque<int> randomScript;

    int GetRandom(int max) override {
        if (randomScript.empty()) {
            return FakeKit::GetRandom(max);
        }
        const int value = randomScript.front();
        randomScript.pop_front();
        return value;
    }
};

// The value of `"key":"..."` (a string) or `"key":N` (a number) in a trace line; "" when absent.
inline std::string TraceValue(const std::string& line, const std::string& key) {
    const std::string marker = "\"" + key + "\":";
    const std::size_t start = line.find(marker);
    if (start == std::string::npos) {
        return {};
    }
    std::size_t from = start + marker.size();
    if (line[from] == '"') {
        ++from;
        return line.substr(from, line.find('"', from) - from);
    }
    return line.substr(from, line.find_first_of(",}", from) - from);
}

class PlayFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::SetKit(&kit);
        Framework::Application& app = Framework::Application::Instance();
        app.Reset();
        app.screenWidth = 640;
        app.screenHeight = 480;
        app.frameCount = 0;
        app.input = std::make_unique<Framework::InputControl>();

        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        for (char& c : name) {
            if (c == '/') {
                c = '_';
            }
        }
        dir_ = std::filesystem::path(WADAMOKU_TEST_TMP) / "play" / name;
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
        std::filesystem::create_directories(dir_);
        app.options.settingsFile = (dir_ / "Game.ini").string();

        for (const Resource::ImageCatalogueRow& row : Resource::ImageCatalogue) {
            const int count = row.columns * row.rows;
            for (int k = 0; k < count; ++k) {
                Resource::ImageFrame& frame = row.frames[k];
                frame.handle = kit.AddImage(row.frameWidth, row.frameHeight);
                frame.width = row.frameWidth;
                frame.height = row.frameHeight;
                names_[frame.handle] = std::string(row.name) + "[" + std::to_string(k) + "]";
            }
        }
        int handle = 900;
        for (const Resource::SoundCatalogueRow& row : Resource::SoundCatalogue) {
            *row.entry = Resource::SoundEntry{handle++, row.kind};
        }
        Resource::ResetBgm();
        Framework::SetTraceSink([this](const std::string& line) { trace.push_back(line); });
    }

    void TearDown() override {
        Framework::SetTraceSink({});
        Resource::ResetBgm();
        Resource::ResetCatalogue();
        kit.SetInputFilter({});
        Framework::Application::Instance().Reset();
        Platform::SetKit(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    static Framework::Application& App() { return Framework::Application::Instance(); }

    // The input state of a frame whose kit bits are `bits` (as the scene base's refresh does).
    static void Input(std::int32_t bits) { App().input->Update(bits); }

    // One frame of `scene` as the main loop runs it, the kit reporting `bits`.
    Framework::SceneBase* Frame(Framework::SceneBase& scene, std::int32_t bits = 0) {
        kit.buttonBits = bits;
        Framework::SceneBase* next = scene.RunFrame();
        App().frameCount += 1;
        return next;
    }

    // "sysmes[3]" for the handle of sysmes frame 3; "?" for an unknown handle.
    std::string ImageName(long long handle) const {
        auto it = names_.find(static_cast<int>(handle));
        return it == names_.end() ? "?" : it->second;
    }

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

    // Text written with the ascii8 font at scale `scale`, starting at screen (x, y) with pen
    // advance `dx`; blanks fill the cells where nothing was drawn.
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

    // The DrawText calls whose text is `text`.
    std::vector<Platform::FakeCall> Texts(const std::string& text) const {
        std::vector<Platform::FakeCall> out;
        for (const Platform::FakeCall& c : kit.CallsOf("DrawText")) {
            if (c.text == text) {
                out.push_back(c);
            }
        }
        return out;
    }

    std::vector<std::string> Events(const std::string& event) const {
        std::vector<std::string> out;
        for (const std::string& line : trace) {
            if (line.find("\"event\":\"" + event + "\"") != std::string::npos) {
                out.push_back(line);
            }
        }
        return out;
    }
    // Names of the sound effects started, in order.
    std::vector<std::string> Effects() const { return Names("se"); }
    // Music changes ("" for none), in order.
    std::vector<std::string> MusicChanges() const { return Names("bgm"); }
    // "section.key=value" of every settings write, in order.
    std::vector<std::string> Saves() const {
        std::vector<std::string> out;
        for (const std::string& line : Events("save")) {
            out.push_back(TraceValue(line, "key") + "=" + TraceValue(line, "value"));
        }
        return out;
    }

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
    std::vector<std::string> Names(const std::string& event) const {
        std::vector<std::string> out;
        for (const std::string& line : Events(event)) {
            out.push_back(TraceValue(line, "name") == "null" ? "" : TraceValue(line, "name"));
        }
        return out;
    }

    std::map<int, std::string> names_;
    std::filesystem::path dir_;
};

} // namespace PlayTest
