// Support shared by the unit-test fixtures: a scratch directory of the running test's own, whole
// files read and written, a fresh application object, the trace captured as lines and read back,
// catalogue image sets and sounds filled with fake images and handles, and readers of the fake
// kit's draw log.
//
// Scripted random draws live in the fake kit itself (Platform::FakeKit::randomScript).
#pragma once

#include "WholeFile.h"
#include "framework/Application.h"
#include "framework/InputControl.h"
#include "framework/SceneBase.h"
#include "framework/Trace.h"
#include "platform/FakeKit.h"
#include "replay/TraceEvents.h"
#include "resource/Catalogue.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace TestSupport {

// ---- Scratch directory ----------------------------------------------------------------------------

// "<Suite>.<Test>" of the running test, with the '/' of parameterised names turned into '_' so
// that the name is one path component.
inline std::string CurrentTestName() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name) {
        if (c == '/') {
            c = '_';
        }
    }
    return name;
}

// WADAMOKU_TEST_TMP/<area>/<Suite>.<Test>: emptied and made on construction, removed with the
// object (errors ignored, so a test that left a file open does not fail in its tear-down).
class ScratchDir {
public:
    explicit ScratchDir(const std::string& area)
        : path_(std::filesystem::path(WADAMOKU_TEST_TMP) / area / CurrentTestName()) {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
        std::filesystem::create_directories(path_);
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

// ---- Files --------------------------------------------------------------------------------------

using WholeFile::ReadFile;
using WholeFile::WriteFile;

// ---- Environment ------------------------------------------------------------------------------------

// Sets (or, with nullptr, unsets) an environment variable for the object's lifetime.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// ---- Application ----------------------------------------------------------------------------------

enum class InputState { None, Fresh };

// A test's own application object at its construction values, installed as
// Application::Instance() for this object's lifetime; the one installed before comes back
// afterwards. Fixtures hold one in a std::optional so that it goes (with its scene) in their
// tear-down, while their kit is still installed.
class InstalledApplication {
public:
    InstalledApplication() : previous_(Framework::Application::Install(&app)) {}
    ~InstalledApplication() { Framework::Application::Install(previous_); }
    InstalledApplication(const InstalledApplication&) = delete;
    InstalledApplication& operator=(const InstalledApplication&) = delete;

    Framework::Application app;

private:
    Framework::Application* previous_;
};

// A fresh application installed in `slot`, with a `width` x `height` surface and, for
// InputState::Fresh, an input state of its own (the scenes read one; without it the angler reads
// every button as off).
inline Framework::Application& InstallApplication(std::optional<InstalledApplication>& slot, int width, int height,
                                                  InputState input) {
    slot.reset();
    Framework::Application& app = slot.emplace().app;
    app.screenWidth = width;
    app.screenHeight = height;
    if (input == InputState::Fresh) {
        app.input = std::make_unique<Framework::InputControl>();
    }
    return app;
}

// One frame of `scene` as the main loop runs it, the kit reporting button bits `bits`; what the
// scene's RunFrame returned.
inline Framework::SceneBase* RunSceneFrame(Platform::FakeKit& kit, Framework::SceneBase& scene, std::int32_t bits) {
    kit.buttonBits = bits;
    Framework::SceneBase* next = scene.RunFrame();
    Framework::Application::Instance().frameCount += 1;
    return next;
}

// ---- Trace ----------------------------------------------------------------------------------------

// Appends every finished trace line to `lines` until StopTraceCapture.
inline void CaptureTrace(std::vector<std::string>& lines) {
    Framework::SetTraceSink([&lines](const std::string& line) { lines.push_back(line); });
}

inline void StopTraceCapture() {
    Framework::SetTraceSink({});
}

// The value of field `key` in a trace line as written: `quoted` for a string, whose text is then
// the string's (escapes left as they are); otherwise the bare token (a number, true, false, null).
struct TraceToken {
    bool present = false;
    bool quoted = false;
    std::string text;
};

inline TraceToken ReadTraceToken(const std::string& line, const std::string& key) {
    const std::string marker = "\"" + key + "\":";
    const std::size_t start = line.find(marker);
    if (start == std::string::npos) {
        return {};
    }
    std::size_t from = start + marker.size();
    if (from < line.size() && line[from] == '"') {
        ++from;
        return {true, true, line.substr(from, line.find('"', from) - from)};
    }
    return {true, false, line.substr(from, line.find_first_of(",}", from) - from)};
}

// The value of `"key":"..."` (a string) or `"key":N` (a bare token) in a trace line; "" when absent.
inline std::string TraceValue(const std::string& line, const std::string& key) {
    return ReadTraceToken(line, key).text;
}

// The value of `"key":"..."` in a trace line; "" when absent or not a string.
inline std::string TraceString(const std::string& line, const std::string& key) {
    TraceToken token = ReadTraceToken(line, key);
    return token.quoted ? token.text : std::string();
}

// The lines of `trace` whose event is `event`, in order.
inline std::vector<std::string> EventLines(const std::vector<std::string>& trace, std::string_view event) {
    const std::string marker = "\"" + std::string(Framework::Trace::EventField) + "\":\"" + std::string(event) + "\"";
    std::vector<std::string> out;
    for (const std::string& line : trace) {
        if (line.find(marker) != std::string::npos) {
            out.push_back(line);
        }
    }
    return out;
}

// The "name" of every `event` line of `trace`, in order; "" where it is null (music stopped).
inline std::vector<std::string> EventNames(const std::vector<std::string>& trace, const std::string& event) {
    std::vector<std::string> out;
    for (const std::string& line : EventLines(trace, event)) {
        out.push_back(TraceString(line, "name"));
    }
    return out;
}

// "key=value" of every settings write (`save` line) of `trace`, in order.
inline std::vector<std::string> SavedKeys(const std::vector<std::string>& trace) {
    std::vector<std::string> out;
    for (const std::string& line : EventLines(trace, "save")) {
        out.push_back(TraceString(line, "key") + "=" + TraceString(line, "value"));
    }
    return out;
}

// ---- Fake catalogue -------------------------------------------------------------------------------

// Fills catalogue image sets with fake kit images of a given size and gives catalogue sounds
// handles, remembering a name per image handle; Clear puts back what it filled. The kit must
// outlive the object.
class FakeCatalogue {
public:
    explicit FakeCatalogue(Platform::FakeKit& kit) : kit_(kit) {}

    // Gives frames[0 .. count) images of width x height named "<name>[k]".
    void FillImages(Resource::ImageFrame* frames, int count, int width, int height, const std::string& name) {
        for (int k = 0; k < count; ++k) {
            frames[k].handle = kit_.AddImage(width, height);
            frames[k].width = width;
            frames[k].height = height;
            names_[frames[k].handle] = name + "[" + std::to_string(k) + "]";
        }
        filled_.emplace_back(frames, count);
    }

    // Fills every image set of the catalogue at its frame size, named after its row.
    void FillAllImages() {
        for (const Resource::ImageCatalogueRow& row : Resource::ImageCatalogue) {
            FillImages(row.frames, row.columns * row.rows, row.frameWidth, row.frameHeight, row.name);
        }
    }

    // Gives `entry` kit handle `handle` of kind `kind`.
    void GiveSound(Resource::SoundEntry& entry, int handle, std::int32_t kind = Resource::SoundKindSound) {
        entry = Resource::SoundEntry{handle, kind};
        sounds_.push_back(&entry);
    }

    // Gives every sound of the catalogue a handle, `firstHandle` upwards in row order, keeping
    // each row's kind.
    void GiveAllSounds(int firstHandle) {
        for (const Resource::SoundCatalogueRow& row : Resource::SoundCatalogue) {
            GiveSound(*row.entry, firstHandle++, row.kind);
        }
    }

    // "fish[9]" for the handle of fish frame 9; "?" for an unknown handle.
    std::string ImageName(long long handle) const {
        auto it = names_.find(handle);
        return it == names_.end() ? "?" : it->second;
    }

    // Puts every frame and sound given since construction (or the last Clear) back to empty.
    void Clear() {
        for (auto& [frames, count] : filled_) {
            for (int k = 0; k < count; ++k) {
                frames[k] = Resource::ImageFrame{};
            }
        }
        for (Resource::SoundEntry* entry : sounds_) {
            *entry = Resource::SoundEntry{};
        }
        filled_.clear();
        sounds_.clear();
        names_.clear();
    }

private:
    Platform::FakeKit& kit_;
    std::map<long long, std::string> names_;
    std::vector<std::pair<Resource::ImageFrame*, int>> filled_;
    std::vector<Resource::SoundEntry*> sounds_;
};

// ---- Draw log -------------------------------------------------------------------------------------

// The DrawText calls whose text is `text`, in order.
inline std::vector<Platform::FakeCall> DrawTextsEqual(const Platform::FakeKit& kit, const std::string& text) {
    std::vector<Platform::FakeCall> out;
    for (const Platform::FakeCall& c : kit.CallsOf("DrawText")) {
        if (c.text == text) {
            out.push_back(c);
        }
    }
    return out;
}

// Text written with the ascii8 font (glyph k is character 32 + k, drawn rotated about its centre,
// 4 px into its 8 x 8 cell) starting at screen (x, y) with pen advance `dx`; blanks fill the cells
// where nothing was drawn.
inline std::string FontTextAt(const Platform::FakeKit& kit, const FakeCatalogue& images, int x, int y, int dx) {
    std::string out;
    for (const Platform::FakeCall& c : kit.CallsOf("DrawRotatedImage")) {
        const std::string name = images.ImageName(c.ints[2]);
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

} // namespace TestSupport
