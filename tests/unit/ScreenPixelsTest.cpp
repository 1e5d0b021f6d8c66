// Every screen's picture, pixel for pixel: seeded sessions of the whole game run in this process
// on the headless SDL kit with the generated Resource folder, and chosen frames are hashed and
// compared with the hashes the drawing code gave when they were recorded. A change to the kit's
// drawing that moves a single pixel of any screen shows here.
//
// Only the chosen frames are drawn: the kit below skips every drawing call of the other frames
// (the scenes still run their Draw code, so everything they count per drawn frame moves on as
// usual). Each frame starts from a cleared surface, so the pictures are the ones a full run draws.
//
// A picture that differs is saved as a PNG beside the test's temp folder (the failure names it).
// With WADAMOKU_PIXEL_DUMP=DIR set, every chosen picture is written to DIR as PNG and as raw
// 0x00RRGGBB words (for comparing two builds pixel by pixel).
#include "framework/Application.h"
#include "framework/automation/Automation.h"
#include "framework/automation/CommandLine.h"
#include "platform/SdlKit.h"
#include "resource/Catalogue.h"
#include "scene/Autoplay.h"
#include "scene/LoadResource.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Platform::Color;

// The SDL kit, drawing only while `drawing` is set.
class ChosenFramesKit : public Platform::SdlKit {
public:
    explicit ChosenFramesKit(Platform::SdlKitOptions options) : SdlKit(std::move(options)) {}

    bool drawing = true;

    void ClearScreen() override {
        if (drawing) {
            SdlKit::ClearScreen();
        }
    }
    void DrawText(int x, int y, Color color, const std::string& text) override {
        if (drawing) {
            SdlKit::DrawText(x, y, color, text);
        }
    }
    void DrawBox(int x1, int y1, int x2, int y2, Color color, bool fill) override {
        if (drawing) {
            SdlKit::DrawBox(x1, y1, x2, y2, color, fill);
        }
    }
    void DrawQuadrangle(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, Color color,
                        bool fill) override {
        if (drawing) {
            SdlKit::DrawQuadrangle(x1, y1, x2, y2, x3, y3, x4, y4, color, fill);
        }
    }
    void DrawCircle(int x, int y, int radius, Color color, bool fill) override {
        if (drawing) {
            SdlKit::DrawCircle(x, y, radius, color, fill);
        }
    }
    void DrawOval(int x, int y, int radiusX, int radiusY, Color color, bool fill) override {
        if (drawing) {
            SdlKit::DrawOval(x, y, radiusX, radiusY, color, fill);
        }
    }
    void DrawLine(int x1, int y1, int x2, int y2, Color color, int thickness) override {
        if (drawing) {
            SdlKit::DrawLine(x1, y1, x2, y2, color, thickness);
        }
    }
    void DrawImage(int x, int y, int handle, bool trans) override {
        if (drawing) {
            SdlKit::DrawImage(x, y, handle, trans);
        }
    }
    void DrawExtendImage(int x1, int y1, int x2, int y2, int handle, bool trans) override {
        if (drawing) {
            SdlKit::DrawExtendImage(x1, y1, x2, y2, handle, trans);
        }
    }
    void DrawRectExtendImage(int x1, int y1, int x2, int y2, int srcX, int srcY, int srcW, int srcH, int handle,
                             bool trans) override {
        if (drawing) {
            SdlKit::DrawRectExtendImage(x1, y1, x2, y2, srcX, srcY, srcW, srcH, handle, trans);
        }
    }
    void DrawRotatedImage(int x, int y, double scale, double angle, int handle, bool trans, bool flip) override {
        if (drawing) {
            SdlKit::DrawRotatedImage(x, y, scale, angle, handle, trans, flip);
        }
    }
    void DrawRotatedImageAt(int x, int y, int cx, int cy, double scale, double angle, int handle, bool trans,
                            bool flip) override {
        if (drawing) {
            SdlKit::DrawRotatedImageAt(x, y, cx, cy, scale, angle, handle, trans, flip);
        }
    }
    void DrawModiImage(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, int handle,
                       bool trans) override {
        if (drawing) {
            SdlKit::DrawModiImage(x1, y1, x2, y2, x3, y3, x4, y4, handle, trans);
        }
    }
};

// FNV-1a (64 bits) over the red, green and blue bytes of every pixel, row by row.
std::uint64_t PictureHash(const std::vector<Color>& pixels) {
    std::uint64_t h = 14695981039346656037ULL;
    for (Color p : pixels) {
        for (int shift : {16, 8, 0}) {
            h = (h ^ ((p >> shift) & 0xFFu)) * 1099511628211ULL;
        }
    }
    return h;
}

std::string Hex(std::uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(value));
    return text;
}

// One picture to check: the frame (the application's frameCount while it is drawn) and its hash.
struct Shot {
    const char* what;
    std::int32_t frame;
    std::uint64_t hash;
};

struct Session {
    const char* name;
    std::vector<std::string> args; // game options, besides the seed, settings and input file
    std::string script;            // --input lines ("" for none)
    std::vector<Shot> shots;       // in frame order
};

void PrintTo(const Session& session, std::ostream* out) {
    *out << session.name;
}

// Button bits: 1 Down, 2 Left, 4 Right, 8 Up, 0x10 button 1, 0x1000 Escape.
//
// Every shot showing a turned picture (the hook, the logo's falling tiles, the stars, the turned
// messages) was re-recorded when turned pictures began to be mapped whole onto their turned corners
// instead of going through SDL's rotate-and-blit, which lost a row or column of them.
const std::vector<Session>& Sessions() {
    static const std::vector<Session> sessions = {
        {"menus",
         {},
         "# the logo runs out by itself; then the title, CONFIG and back, START, HARD\n"
         "870 0x4\n871 0\n900 0x10\n901 0\n"
         "1000 0x1\n1001 0\n1040 0x1000\n1041 0\n"
         "1110 0x10\n1111 0\n1200 0x1\n1201 0\n1300 0x10\n1301 0\n",
         {
             {"loading", 10, 0x283c0d982d8dac19},
             {"logo still", 150, 0x2b0158947ef6b6ed},
             // Re-recorded when the tiles became free again from the release on (a pile under a
             // sideways pull slides before the ball comes) and began to be drawn to the nearest pixel,
             // and again when the physics turned its bodies with the portable sine and cosine.
             {"logo collapse", 420, 0xf7145c0fa7c2ad91},
             {"logo fading", 700, 0x76114cc7e5c060f7},
             {"title fading in", 800, 0xba887045ad2a7c51},
             {"title", 860, 0x6502faacffc403c9},
             {"title sliding", 880, 0x3a1cf5831607abfc},
             {"config", 990, 0x423865991c8f12e0},
             {"config cursor moved", 1030, 0x32c58a0a485f09c5},
             {"title again", 1100, 0xcb07fc5474447dad},
             {"stage select", 1180, 0xfb3f927f6d819f5e},
             {"stage select cursor moved", 1250, 0xc6ca8ddec11ae9e7},
             {"play opening bars", 1375, 0x666540093aa72b73},
         }},
        {"normal level",
         {"--level", "0:0", "--autoplay"},
         "",
         {
             {"title card", 120, 0x230f07c7c516d387},
             {"title card leaving", 280, 0x365cf6206c1b89f0},
             {"start", 310, 0x8daa3a35864e46b7},
             {"fishing", 420, 0x02a3fe798a43ce4a},
             {"hooked", 500, 0xaf1b2c51c1056056},
             {"landed", 510, 0xeeafce611dd2f265},
             {"play", 700, 0x242905456d0913ec},
             {"tally counting", 990, 0x8c8e28fd9e0655a0},
             {"tally full", 1100, 0x36b14ed392672006},
             {"closing bars", 1135, 0xd96aaab10fad5437},
             {"next title card", 1200, 0x277a3eaddf76546a},
         }},
        {"saint maniac third level",
         {"--level", "3:2", "--autoplay"},
         "",
         {
             {"title card", 200, 0x162e2d56676cb22f},
             {"busy pond", 900, 0x2e32e1016c550748},
             {"busy pond later", 1600, 0x01de39bd36494776},
         }},
        {"time up",
         {"--level", "1:0"},
         "",
         {
             {"afternoon", 9000, 0x4484140874558abb},
             {"sunset", 10500, 0x9dd9f37be780ca35},
             {"night", 11080, 0x2f0717be7b1f8035},
             {"time-up panel", 11140, 0xf245be64b423eff4},
             {"time-up panel waiting", 11300, 0x7c4e41450a299eb8},
         }},
        {"ending roll",
         {"--level", "0:2", "--autoplay"},
         "# on the roll: Up fifteen times for the fastest scroll\n"
         "2700 0x8\n2701 0\n2702 0x8\n2703 0\n2704 0x8\n2705 0\n2706 0x8\n2707 0\n2708 0x8\n2709 0\n"
         "2710 0x8\n2711 0\n2712 0x8\n2713 0\n2714 0x8\n2715 0\n2716 0x8\n2717 0\n2718 0x8\n2719 0\n"
         "2720 0x8\n2721 0\n2722 0x8\n2723 0\n2724 0x8\n2725 0\n2726 0x8\n2727 0\n2728 0x8\n2729 0\n",
         {
             // Re-recorded when the run's record began to be saved as the last level ends: its tally
             // shows the new HIGH SCORE.
             {"tally of the last level", 2400, 0x0ca4e1d63d870dca},
             {"cast", 2650, 0xc5c59a98e3cf5315},
             {"cast faster", 2760, 0x740365772cb873bb},
             {"staff", 2900, 0x107607b08bb51a41},
             {"closing block", 3050, 0xca1f61adabc00e32},
             {"results", 3300, 0xca1f61adabc00e32},
         }},
    };
    return sessions;
}

class ScreenPixels : public ::testing::TestWithParam<Session> {
protected:
    void TearDown() override {
        application_.reset();
        Resource::ResetCatalogue();
        Resource::ResetBgm();
        Resource::SetResourceRoot("");
        Platform::SetKit(nullptr);
    }

    std::optional<TestSupport::InstalledApplication> application_;
};

TEST_P(ScreenPixels, ChosenFramesHashAsRecorded) {
    const Session& session = GetParam();
    TestSupport::ScratchDir scratch("pixels");
    std::vector<std::string> args = {"--headless", "--seed", "7", "--settings", (scratch.Path() / "G.ini").string()};
    if (!session.script.empty()) {
        std::ofstream(scratch.Path() / "input.txt") << session.script;
        args.insert(args.end(), {"--input", (scratch.Path() / "input.txt").string()});
    }
    args.insert(args.end(), session.args.begin(), session.args.end());
    Framework::LaunchOptions options;
    std::string error;
    ASSERT_EQ(Framework::CommandLine::Parse(args, options, error), Framework::CommandLine::Outcome::Run) << error;

    Framework::Automation automation;
    ASSERT_TRUE(automation.Prepare(options, error)) << error;
    if (options.autoplay) {
        automation.AddInputSource(Scene::Autoplay::MakeInputSource());
    }
    Platform::SdlKitOptions kitOptions;
    kitOptions.headless = true;
    kitOptions.clockStart = 10'000'000; // as the game program starts it
    ChosenFramesKit kit(kitOptions);
    Platform::SetKit(&kit);
    automation.Install(kit, options.seed);
    Resource::SetResourceRoot(WADAMOKU_RESOURCE_DIR);

    Framework::Application& app = application_.emplace().app;
    app.options = options;
    app.firstSceneFactory = [] { return Framework::MakeScene<Scene::LoadResource>(); };
    ASSERT_EQ(app.PreInitLibrary(), 0);
    ASSERT_EQ(app.InitLibrary(), 0);

    const char* dump = std::getenv("WADAMOKU_PIXEL_DUMP");
    const std::filesystem::path failures = std::filesystem::path(WADAMOKU_TEST_TMP) / "pixels-differing";
    std::size_t next = 0;
    while (next < session.shots.size() && app.running) {
        const Shot& shot = session.shots[next];
        const std::int32_t frame = app.frameCount;
        kit.drawing = frame == shot.frame;
        if (!app.MainLoopPass()) {
            break;
        }
        if (app.frameCount == frame || frame != shot.frame) {
            continue; // no frame was due, or one that is not checked
        }
        ++next;
        const std::vector<Color> picture = kit.ReadPicture();
        ASSERT_EQ(picture.size(), 640u * 480u);
        const std::uint64_t hash = PictureHash(picture);
        const std::string file = std::string(session.name) + " - " + shot.what;
        if (dump != nullptr) {
            std::filesystem::create_directories(dump);
            kit.SaveScreenshot((std::filesystem::path(dump) / (file + ".png")).string());
            std::ofstream raw(std::filesystem::path(dump) / (file + ".raw"), std::ios::binary);
            raw.write(reinterpret_cast<const char*>(picture.data()),
                      static_cast<std::streamsize>(picture.size() * sizeof(Color)));
        }
        if (hash != shot.hash) {
            std::filesystem::create_directories(failures);
            const std::filesystem::path png = failures / (file + ".png");
            kit.SaveScreenshot(png.string());
            ADD_FAILURE() << shot.what << " (frame " << shot.frame << ", scene " << app.scene->SceneName() << "): hash "
                          << Hex(hash) << ", recorded " << Hex(shot.hash) << "; picture: " << png;
        }
    }
    EXPECT_EQ(next, session.shots.size()) << "the session ended at frame " << app.frameCount;
    app.scene.reset();
    kit.Shutdown();
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenPixels, ::testing::ValuesIn(Sessions()),
                         [](const ::testing::TestParamInfo<Session>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c != '\0'; ++c) {
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             }
                             return name;
                         });

} // namespace
