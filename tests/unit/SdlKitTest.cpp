// The SDL kit, headless: a small off-screen surface whose pixels are read back after drawing.
// Test pictures and sounds are written by the tests themselves into the build's temp folder.
#include "platform/SdlKit.h"
#include "platform/BmpCheck.h"
#include "platform/LruCache.h"
#include "platform/NullKit.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Platform::Color;
using Platform::SdlKit;
using Platform::SdlKitOptions;

// ---- Test files ---------------------------------------------------------------------------------

struct Rgb {
    // Channels are plain int so the pattern formulas and the differences taken in Near can go
    // negative without wrapping; MakeBmp narrows each to one byte, so a picture function has to
    // return 0..255.
    int r, g, b;
};
// Also the colour key that StartKit gives the kit, so a picture pixel of exactly this value
// disappears when it is drawn with the transparency flag on.
constexpr Rgb Magenta{255, 0, 255};
constexpr Rgb Red{255, 0, 0};
constexpr Rgb Green{0, 255, 0};
constexpr Rgb Blue{0, 0, 255};
constexpr Rgb White{255, 255, 255};

using PixelFn = std::function<Rgb(int x, int y)>;

// Writes the low 16 bits of v, low byte first, as BMP and WAV headers want them; higher bits are
// dropped. The vector is not grown, so at and at + 1 must already be inside it. Put16(b, 28, 24)
// stores 24, 0.
void Put16(std::vector<unsigned char>& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<unsigned char>(v);
    b[at + 1] = static_cast<unsigned char>(v >> 8);
}
// Two 16-bit halves, low half first. v goes whole into the first call because Put16 discards the
// upper bits itself. The value 54 becomes the bytes 54, 0, 0, 0.
void Put32(std::vector<unsigned char>& b, std::size_t at, std::uint32_t v) {
    Put16(b, at, v);
    Put16(b, at + 2, v >> 16);
}

// A 24-bit bottom-up Windows bitmap; pixel(x, y) with y = 0 the top row.
std::vector<unsigned char> MakeBmp(int w, int h, const PixelFn& pixel) {
    // BMP rows are padded to a multiple of four bytes. A width of 13 needs 39 bytes and gets (39 +
    // 3) / 4 * 4 = 40; a width of 8 needs 24 and stays at 24.
    const int stride = (w * 3 + 3) / 4 * 4;
    const int dataSize = stride * h;
    // The 54 bytes are the 14-byte file header and the 40-byte info header. Zero fill also serves
    // as the value of every field not written below, such as "no compression" at offset 30, and of
    // the row padding.
    std::vector<unsigned char> b(static_cast<std::size_t>(54 + dataSize), 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, static_cast<std::uint32_t>(b.size()));
    // Offset 10 says where the pixels start and offset 14 how long the info header is. The load
    // tests overwrite these same offsets to make broken pictures, so the layout here and the
    // Patched cases belong together.
    Put32(b, 10, 54);
    Put32(b, 14, 40);
    Put32(b, 18, static_cast<std::uint32_t>(w));
    // A positive height tells the reader that the bottom row comes first, which the row order in
    // the loop below must match.
    Put32(b, 22, static_cast<std::uint32_t>(h));
    Put16(b, 26, 1);
    Put16(b, 28, 24);
    Put32(b, 34, static_cast<std::uint32_t>(dataSize));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const Rgb c = pixel(x, y);
            // The top row is stored last. For the 8x8 marker, pixel (7, 0) lands at 54 + 7 * 24 +
            // 7 * 3 = 243, in the last of the eight 24-byte rows.
            const std::size_t at = static_cast<std::size_t>(54 + (h - 1 - y) * stride + x * 3);
            // A 24-bit BMP stores blue, green, red in that order; writing red first would swap the
            // two in each test picture.
            b[at] = static_cast<unsigned char>(c.b);
            b[at + 1] = static_cast<unsigned char>(c.g);
            b[at + 2] = static_cast<unsigned char>(c.r);
        }
    }
    return b;
}

std::vector<unsigned char> SolidBmp(int w, int h, Rgb c) {
    return MakeBmp(w, h, [c](int, int) { return c; });
}

// 8x8 blue with a red top-left pixel and a green top-right pixel: shows position, turn and mirror.
std::vector<unsigned char> MarkerBmp() {
    return MakeBmp(8, 8, [](int x, int y) {
        if (y == 0 && x == 0) {
            return Red;
        }
        if (y == 0 && x == 7) {
            return Green;
        }
        return Blue;
    });
}

// Mono 8-bit PCM WAV of silence.
std::vector<unsigned char> SilentWav(int samples) {
    // Unsigned 8-bit PCM has its zero level at 128, so filling with 128 gives silence. The fill
    // also covers the 44 header bytes, but the tags and fields below overwrite each of those.
    std::vector<unsigned char> b(static_cast<std::size_t>(44 + samples), 128);
    const char* tags[] = {"RIFF", "WAVE", "fmt ", "data"};
    // Byte offsets of the four tags, paired by index with the array above. The tags are copied
    // without their terminating zero, since the next header field starts right after the fourth
    // character.
    const std::size_t at[] = {0, 8, 12, 36};
    for (int i = 0; i < 4; ++i) {
        std::copy(tags[i], tags[i] + 4, b.begin() + static_cast<std::ptrdiff_t>(at[i]));
    }
    // The RIFF size leaves out the tag and the size field themselves: 44 + samples - 8 = 36 +
    // samples.
    Put32(b, 4, static_cast<std::uint32_t>(36 + samples));
    Put32(b, 16, 16);
    Put16(b, 20, 1);    // PCM
    Put16(b, 22, 1);    // mono
    Put32(b, 24, 8000); // samples per second
    // Rate times block align, 8000 * 1. One sample is one byte, so 800 samples last a tenth of a
    // second and 9 * 8000 last nine seconds, which is what the long-sound tests build on.
    Put32(b, 28, 8000); // bytes per second
    Put16(b, 32, 1);    // block align
    Put16(b, 34, 8);    // bits per sample
    Put32(b, 40, static_cast<std::uint32_t>(samples));
    return b;
}

// May be called any number of times: creating a directory that already exists is not an error. The
// tests also use this path to name files that must not exist, so such names must not be written by
// another test.
std::filesystem::path TempDir() {
    std::filesystem::path dir = std::filesystem::path(WADAMOKU_TEST_TMP) / "sdlkit";
    std::filesystem::create_directories(dir);
    return dir;
}

// An existing file of the same name is truncated, so leftovers of an earlier run do not leak in.
// The stream closes when the function returns, before the caller can hand the path to a loader.
// Tests that need different contents need different names.
std::string WriteTemp(const std::string& name, const std::vector<unsigned char>& bytes) {
    const std::filesystem::path path = TempDir() / name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path.string();
}

// Colours are packed as 0xRRGGBB in the low 24 bits; the three helpers shift and mask one channel
// each, so a top byte, if there is one, is ignored.
int R(Color c) {
    return static_cast<int>((c >> 16) & 0xFF);
}
int G(Color c) {
    return static_cast<int>((c >> 8) & 0xFF);
}
int B(Color c) {
    return static_cast<int>(c & 0xFF);
}

::testing::AssertionResult Near(Color actual, Rgb expected, int tolerance = 2) {
    // Each channel is judged on its own and may be off by the tolerance. The default of 2 leaves
    // room for rounding in blends and scaling; callers that pass 0 demand the exact colour.
    if (std::abs(R(actual) - expected.r) <= tolerance && std::abs(G(actual) - expected.g) <= tolerance &&
        std::abs(B(actual) - expected.b) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "pixel (" << R(actual) << ", " << G(actual) << ", " << B(actual)
                                         << "), expected (" << expected.r << ", " << expected.g << ", " << expected.b
                                         << ") +-" << tolerance;
}

// Table rows print as their names in failure messages.
template <class Row>
requires requires(const Row& row) {
    // Restricts the printer to types with a name member, so GoogleTest keeps its own printing for
    // other parameter types such as bool and Path. The overload is found through the row types,
    // which live in this same namespace.
    row.name;
}
void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}

// ---- Fixture ------------------------------------------------------------------------------------

class HeadlessKit : public ::testing::Test {
protected:
    // The probe coordinates and clipping cases in the tables below are written out for a 64x48
    // surface; changing the size means going through those tables again.
    static constexpr int Width = 64;
    static constexpr int Height = 48;

    // Drawing and the rest need no sound (see HeadlessSoundKit).
    void SetUp() override { StartKit(SoundOff()); }
    // Runs after tests that have already shut the kit down themselves, so it relies on a second
    // Shutdown being accepted, which the life cycle test checks. The pointer is empty if the kit
    // was never created.
    void TearDown() override {
        if (kit) {
            kit->Shutdown();
        }
    }

    static SdlKitOptions SoundOff() {
        SdlKitOptions options;
        options.sound = false;
        return options;
    }

    // Replaces the running kit with a headless one built from the given options. The screen mode
    // is set before Init, the draw target and the colour key after it. The assertion leaves just
    // this function on failure: in SetUp that skips the test body, but a test calling it directly
    // carries on.
    void StartKit(SdlKitOptions options) {
        if (kit) {
            // make_unique constructs the new kit before the assignment destroys the old one, so
            // the old one has to let go of SDL here or the two would overlap.
            kit->Shutdown();
        }
        options.headless = true;
        kit = std::make_unique<SdlKit>(options);
        kit->SetScreenMode(Width, Height, 32, 60);
        ASSERT_EQ(kit->Init(), 0);
        kit->SetDrawTargetBackBuffer();
        kit->SetTransparentColor(255, 0, 255);
    }

    // One frame from bitmap bytes; -1 when the kit refuses them.
    int LoadOne(const std::vector<unsigned char>& bmp, int w, int h) {
        // Loads the bytes as a grid of one column and one row, so w and h must fit the picture.
        // Callers check for a handle of at least 0 before drawing; -1 stands for a refused
        // picture.
        int handle = -1;
        if (kit->CreateDividedImageFromMemory(bmp.data(), bmp.size(), 1, 1, 1, w, h, true, &handle) != 0) {
            return -1;
        }
        return handle;
    }

    // Covers the surface with exactly c by first putting blending off and brightness to full. Both
    // settings stay that way afterwards, so a test has to call this before it sets its own draw
    // state, or that state is lost.
    void Fill(Rgb c) {
        kit->SetDrawBlendMode(Platform::BlendNone, 0);
        kit->SetDrawBright(255, 255, 255);
        kit->DrawBox(0, 0, Width, Height, kit->GetColor(c.r, c.g, c.b), true);
    }

    bool AllBlack() {
        for (int y = 0; y < Height; ++y) {
            for (int x = 0; x < Width; ++x) {
                // Compares with exactly 0, so even a faint trace of a draw counts as not black.
                if (kit->ReadPixel(x, y) != 0) {
                    return false;
                }
            }
        }
        return true;
    }

    std::unique_ptr<SdlKit> kit;
};

// ---- Blend mode x draw path x brightness ------------------------------------------------------

// The upright shapes are axis-aligned rectangles drawn as geometry, which the software renderer
// would otherwise fill by its own rule (alpha blending whatever the blend mode).
enum class Path {
    // The enumerator values index the name table in PathName. A new path needs its name at the
    // same position there, a case in DrawSource, and an entry in ShapePaths to be tested.
    Image,
    ExtendImage,
    RotatedImage,
    TurnedImage, // flipped and turned a little: mapped onto its corners, where RotatedImage may be copied
    ModiImage,
    Box,
    Quadrangle,
    Circle,
    ThickLine,
    UprightQuadrangle,
    UprightThickLine
};

const char* PathName(Path p) {
    constexpr const char* names[] = {
        "Image",      "ExtendImage", "RotatedImage", "TurnedImage",       "ModiImage",       "Box",
        "Quadrangle", "Circle",      "ThickLine",    "UprightQuadrangle", "UprightThickLine"};
    // The names end up in test names, so they may hold letters and digits but no spaces, and two
    // paths must not share one.
    return names[static_cast<int>(p)];
}

struct BlendSetting {
    const char* name;
    int mode;
    int parameter;
    // What the expected result is computed with, while the raw parameter goes to the kit: 300
    // becomes 255 and -20 becomes 0. With blending off it is 255, which the renderer comparisons
    // use as full opacity.
    int effective; // the parameter after clamping
};

struct Bright {
    const char* name;
    int r, g, b;
    // Raw values go to SetDrawBright and these go into the expected colour, so a row such as 300,
    // -1, 128 with 255, 0, 128 checks the clamping.
    Rgb effective; // after clamping
};

// The three channels of each colour differ, so a result with two channels exchanged does not pass
// for the right one.
constexpr Rgb Background{40, 80, 160};
constexpr Rgb Source{200, 120, 60};

// Expected result of one channel: brightness multiplies the source, then the blend mixes it in.
int Expect(int source, int bright, int dest, int mode, int p) {
    // Integer division cuts fractions off at each step. Red 200 at brightness 128 gives 25600 /
    // 255 = 100. Over a background of 40, alpha 128 gives (100 * 128 + 40 * 127) / 255 = 70, and
    // add 128 gives 40 + 50 = 90. With blending off, p and dest play no part.
    const int s = source * bright / 255;
    switch (mode) {
    case Platform::BlendAlpha:
        return (s * p + dest * (255 - p)) / 255;
    case Platform::BlendAdd:
        return std::min(255, dest + s * p / 255);
    default:
        return s;
    }
}

// Every case is one combination of path, blend and brightness; the tuple order is the order of the
// generators in the instantiation below.
class SdlKitBlend : public HeadlessKit, public ::testing::WithParamInterface<std::tuple<Path, BlendSetting, Bright>> {};

// Draws Source over a region containing (32, 24) by the given path.
void DrawSource(SdlKit& kit, Path path, int image16, int image8) {
    // Used by the untextured shapes. The pictures passed in are already filled with Source, so
    // both kinds of path should end in the same colour. Each shape is placed to cover (29, 21),
    // (32, 24) and (35, 27), the points the test reads.
    const Color c = kit.GetColor(Source.r, Source.g, Source.b);
    switch (path) {
    case Path::Image:
        kit.DrawImage(24, 16, image16, false);
        break;
    case Path::ExtendImage:
        kit.DrawExtendImage(20, 12, 44, 36, image8, false);
        break;
    case Path::RotatedImage:
        // Scaled by 1.5 the 16x16 picture is 24 pixels square, so a turn of 0.3 radians about (32,
        // 24) leaves the probes well inside it.
        kit.DrawRotatedImage(32, 24, 1.5, 0.3, image16, false, false);
        break;
    case Path::TurnedImage:
        // The pivot (8, 8) is the middle of the 16x16 picture, so this too is centred on (32, 24),
        // but flipped and turned the other way.
        kit.DrawRotatedImageAt(32, 24, 8, 8, 1.5, -0.05, image16, false, true);
        break;
    case Path::ModiImage:
        kit.DrawModiImage(20, 14, 44, 12, 46, 36, 18, 34, image8, false);
        break;
    case Path::Box:
        kit.DrawBox(20, 12, 44, 36, c, true);
        break;
    case Path::Quadrangle:
        // A diamond about (32, 24), 20 pixels to each side and 16 up and down. Its edges are
        // slanted, unlike those of the upright quadrangle further down.
        kit.DrawQuadrangle(32, 8, 52, 24, 32, 40, 12, 24, c, true);
        break;
    case Path::Circle:
        kit.DrawCircle(32, 24, 12, c, true);
        break;
    case Path::ThickLine:
        // The middle of this slanted line is (32, 24). The outer probes lie 0.6 pixels from its
        // axis, far inside the half width of 5.
        kit.DrawLine(16, 12, 48, 36, c, 10);
        break;
    case Path::UprightQuadrangle:
        kit.DrawQuadrangle(20, 12, 44, 12, 44, 36, 20, 36, c, true);
        break;
    case Path::UprightThickLine:
        kit.DrawLine(32, 8, 32, 40, c, 12);
        break;
    }
}

TEST_P(SdlKitBlend, ResultFollowsBrightnessAndBlendMaths) {
    const auto& [path, blend, bright] = GetParam();
    // Both sizes are loaded for each case because DrawSource picks one by path; the shapes use
    // neither.
    const int image16 = LoadOne(SolidBmp(16, 16, Source), 16, 16);
    const int image8 = LoadOne(SolidBmp(8, 8, Source), 8, 8);
    ASSERT_GE(image16, 0);
    ASSERT_GE(image8, 0);
    // Has to come before the two state calls below, since Fill resets brightness and blend.
    Fill(Background);
    kit->SetDrawBright(bright.r, bright.g, bright.b);
    kit->SetDrawBlendMode(blend.mode, blend.parameter);
    DrawSource(*kit, path, image16, image8);
    const Rgb expected{Expect(Source.r, bright.effective.r, Background.r, blend.mode, blend.effective),
                       Expect(Source.g, bright.effective.g, Background.g, blend.mode, blend.effective),
                       Expect(Source.b, bright.effective.b, Background.b, blend.mode, blend.effective)};
    // The middle and one point up-left and down-right of it. For the shapes cut into triangles or
    // spans, more than one part is sampled this way.
    for (const auto& [x, y] : {std::pair{32, 24}, std::pair{29, 21}, std::pair{35, 27}}) {
        EXPECT_TRUE(Near(kit->ReadPixel(x, y), expected)) << "at (" << x << ", " << y << ")";
    }
    // Far outside the drawn region the background is untouched.
    EXPECT_TRUE(Near(kit->ReadPixel(1, 1), Background, 0));
}

// The out-of-range rows test clamping: alpha 300 must act like 255 and replace the background, and
// add -20 must act like 0 and leave the background as it was.
constexpr BlendSetting Blends[] = {
    {"None", Platform::BlendNone, 0, 255},     {"Alpha128", Platform::BlendAlpha, 128, 128},
    {"Add128", Platform::BlendAdd, 128, 128},  {"AlphaOver255", Platform::BlendAlpha, 300, 255},
    {"AddBelow0", Platform::BlendAdd, -20, 0}, {"Add255", Platform::BlendAdd, 255, 255},
};
// Tinted has a different factor per channel, Clamped goes past both ends of the range.
constexpr Bright Brights[] = {
    {"Full", 255, 255, 255, {255, 255, 255}},
    {"Half", 128, 128, 128, {128, 128, 128}},
    {"Tinted", 255, 128, 64, {255, 128, 64}}, // channel order
    {"Clamped", 300, -1, 128, {255, 0, 128}},
};
// Lists all eleven paths. With six blends and four brightness settings the suite has 11 * 6 * 4 =
// 264 cases, so one more path adds 24.
constexpr Path ShapePaths[] = {
    Path::Image,      Path::ExtendImage, Path::RotatedImage, Path::TurnedImage,       Path::ModiImage,       Path::Box,
    Path::Quadrangle, Path::Circle,      Path::ThickLine,    Path::UprightQuadrangle, Path::UprightThickLine};

INSTANTIATE_TEST_SUITE_P(PathsModesBrightness, SdlKitBlend,
                         ::testing::Combine(::testing::ValuesIn(ShapePaths), ::testing::ValuesIn(Blends),
                                            ::testing::ValuesIn(Brights)),
                         [](const auto& info) {
                             // Builds names such as Image_Alpha128_Half. GoogleTest needs them
                             // unique within the suite, which holds as long as the names in each
                             // table are.
                             return std::string(PathName(std::get<0>(info.param))) + "_" +
                                    std::get<1>(info.param).name + "_" + std::get<2>(info.param).name;
                         });

TEST_F(HeadlessKit, EachDrawSetsItsOwnModulationOnASharedTexture) {
    // Every path shares the picture's texture; one draw's brightness and blend must not stay
    // on it for the next draw of another path.
    const int image = LoadOne(SolidBmp(8, 8, Source), 8, 8);
    ASSERT_GE(image, 0);
    Fill(Background);
    // Four ways of laying the 8x8 picture unscaled with its top-left corner at (x, y). The rotated
    // draw takes the middle instead of the corner, hence the shift by 4.
    const std::function<void(int x, int y)> draws[] = {
        [&](int x, int y) { kit->DrawImage(x, y, image, false); },
        [&](int x, int y) { kit->DrawModiImage(x, y, x + 8, y, x + 8, y + 8, x, y + 8, image, false); },
        [&](int x, int y) { kit->DrawRotatedImage(x + 4, y + 4, 1.0, 0.0, image, false, false); },
        [&](int x, int y) { kit->DrawExtendImage(x, y, x + 8, y + 8, image, false); },
    };
    int x = 0;
    for (const auto& dirty : draws) {
        // Runs all 16 ordered pairs, a path followed by itself included, since a path could also
        // trip over its own leftovers.
        for (const auto& clean : draws) {
            // Settings that would show clearly if they leaked: a strong tint and an add at 77
            // instead of a plain copy. The draw they apply to goes to rows 40 to 47, clear of the
            // rows read below.
            kit->SetDrawBright(60, 30, 255);
            kit->SetDrawBlendMode(Platform::BlendAdd, 77);
            dirty(0, 40);
            kit->SetDrawBright(255, 255, 255);
            kit->SetDrawBlendMode(Platform::BlendNone, 0);
            // With full brightness and no blending the pixel must equal Source exactly; any tint
            // or alpha left on the texture would change it.
            clean(x, 0);
            EXPECT_TRUE(Near(kit->ReadPixel(x + 4, 4), Source, 0)) << "draw pair at x = " << x;
            // Eight pictures fill a 64-pixel row, so the ninth pair starts again at x = 0. Drawing
            // over an earlier picture does no harm because blending is off for the clean draw.
            x = (x + 8) % 64;
        }
    }
}

// ---- Transparency flag --------------------------------------------------------------------------

class SdlKitTransparency : public HeadlessKit,
                           public ::testing::WithParamInterface<std::tuple<Path, bool, BlendSetting>> {};

// Reads one pixel in the magenta part. With the flag on the background must show through in every
// blend mode; with it off magenta is blended like any other colour.
TEST_P(SdlKitTransparency, KeyPixelsHideOnlyWithTheFlag) {
    const auto& [path, trans, blend] = GetParam();
    // Magenta everywhere except a white column at x = 0, so the picture is not all key.
    const auto bmp = MakeBmp(16, 16, [](int x, int) { return x == 0 ? White : Magenta; });
    const int image = LoadOne(bmp, 16, 16);
    ASSERT_GE(image, 0);
    Fill(Background);
    kit->SetDrawBlendMode(blend.mode, blend.parameter);
    // Each draw puts the middle of the picture near (32, 24), away from the white column, also
    // where the flip moves that column to the other side.
    switch (path) {
    case Path::Image:
        kit->DrawImage(24, 16, image, trans);
        break;
    case Path::ExtendImage:
        kit->DrawExtendImage(20, 12, 44, 36, image, trans);
        break;
    case Path::RotatedImage:
        kit->DrawRotatedImage(32, 24, 1.0, 0.0, image, trans, false);
        break;
    case Path::TurnedImage:
        kit->DrawRotatedImage(32, 24, 1.5, 0.05, image, trans, true);
        break;
    default:
        kit->DrawModiImage(20, 12, 44, 12, 44, 36, 20, 36, image, trans);
        break;
    }
    // Brightness is 255 because Fill left it full. For alpha 200 over the background: red (255 *
    // 200 + 40 * 55) / 255 = 208, green 80 * 55 / 255 = 17, blue (255 * 200 + 160 * 55) / 255 =
    // 234.
    const Rgb shown{Expect(Magenta.r, 255, Background.r, blend.mode, blend.effective),
                    Expect(Magenta.g, 255, Background.g, blend.mode, blend.effective),
                    Expect(Magenta.b, 255, Background.b, blend.mode, blend.effective)};
    // The default tolerance of 2 applies to the hidden case as well, so this check allows slight
    // rounding even where nothing should be drawn.
    EXPECT_TRUE(Near(kit->ReadPixel(32, 24), trans ? Background : shown));
}

constexpr Path ImagePaths[] = {Path::Image, Path::ExtendImage, Path::RotatedImage, Path::TurnedImage, Path::ModiImage};
// Three blends for five picture paths and both flag values give 30 cases. Add at 255 saturates
// red: 40 + 255 is cut to 255.
constexpr BlendSetting KeyBlends[] = {{"None", Platform::BlendNone, 0, 255},
                                      {"Alpha200", Platform::BlendAlpha, 200, 200},
                                      {"Add255", Platform::BlendAdd, 255, 255}};

INSTANTIATE_TEST_SUITE_P(PathsFlagModes, SdlKitTransparency,
                         ::testing::Combine(::testing::ValuesIn(ImagePaths), ::testing::Bool(),
                                            ::testing::ValuesIn(KeyBlends)),
                         [](const auto& info) {
                             return std::string(PathName(std::get<0>(info.param))) +
                                    (std::get<1>(info.param) ? "_KeyOn_" : "_KeyOff_") + std::get<2>(info.param).name;
                         });

TEST_F(HeadlessKit, ColourKeyIsTheOneSetWhenThePictureWasLoaded) {
    // Replaces the magenta key that the fixture set, so the two pictures below are loaded under a
    // green key.
    kit->SetTransparentColor(0, 255, 0);
    const int greenKeyed = LoadOne(SolidBmp(8, 8, Green), 8, 8);
    const int magentaShown = LoadOne(SolidBmp(8, 8, Magenta), 8, 8);
    kit->SetTransparentColor(255, 0, 255); // later changes leave loaded pictures as they were
    Fill(Background);
    kit->DrawImage(0, 0, greenKeyed, true);
    // Magenta is the current key again by now, yet this picture must show: were the key looked up
    // at draw time, both this pixel and the one before would come out the other way round.
    kit->DrawImage(10, 0, magentaShown, true);
    EXPECT_TRUE(Near(kit->ReadPixel(3, 3), Background, 0));
    EXPECT_TRUE(Near(kit->ReadPixel(13, 3), Magenta, 0));
}

// ---- Upright copies, byte for byte against SDL's own renderer ---------------------------------------

// The kit lays upright copies straight into its surface. The same copy made by SDL's software
// renderer, from the texture the kit would otherwise make, must give the same bytes. The picture is
// 13 pixels wide, so its rows end between whole groups of four; it holds key pixels, black and
// bright colours, and the background is bright enough for an add to saturate.

constexpr int CopyW = 13;
// Small enough that a copy at four times the size, 52x28, still fits the 64x48 surface.
constexpr int CopyH = 7;

Rgb CopyPicture(int x, int y) {
    // The key test comes first and wins where both patterns meet: (3, 1) satisfies the two
    // conditions and is magenta. The pattern shifts with each row, so the key pixels do not line
    // up in columns and sit at varying places within a group of four.
    if ((x + 2 * y) % 5 == 0) {
        return Magenta;
    }
    // Opaque black, for instance at (1, 3). It has the same RGB as a hidden key pixel in
    // ArgbSurface but full alpha, so code that takes black for transparent would give itself away
    // here.
    if ((x * y) % 7 == 3) {
        return Rgb{0, 0, 0};
    }
    // The remainders keep each channel within a byte, and neighbouring pixels differ strongly, so
    // a copy shifted by a pixel is noticed.
    return Rgb{(x * 53 + y * 29 + 40) % 256, (x * 17 + y * 101 + 7) % 256, (x * x * 5 + y * 61 + 200) % 256};
}

Rgb CopyBackground(int x, int y) {
    // Depends on nothing but the coordinates, so the kit and the reference renderer start from
    // identical pixels without sharing a surface.
    return Rgb{(x * 37 + y * 11 + 90) % 256, (x * 5 + y * 71 + 180) % 256, (x * x + y * 3) % 256};
}

// An ARGB8888 surface of `pixel`, key pixels fully transparent black when `keyed`.
SDL_Surface* ArgbSurface(int w, int h, const PixelFn& pixel, bool keyed) {
    // The caller owns the surface and has to free it. On failure the loop is skipped and null is
    // returned, which RendererPicture then reports.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    for (int y = 0; s != nullptr && y < h; ++y) {
        // Rows are stepped by the pitch, which is in bytes and may be larger than w * 4.
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<unsigned char*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < w; ++x) {
            const Rgb c = pixel(x, y);
            // Tests for the same magenta the fixture sets as key. A hidden pixel gets alpha 0 and
            // black, so blending keeps the background and adding adds nothing; the others get full
            // alpha.
            const bool hidden = keyed && c.r == Magenta.r && c.g == Magenta.g && c.b == Magenta.b;
            row[x] = hidden ? 0u
                            : 0xFF000000u | static_cast<std::uint32_t>(c.r) << 16 |
                                  static_cast<std::uint32_t>(c.g) << 8 | static_cast<std::uint32_t>(c.b);
        }
    }
    return s;
}

// SDL's software renderer on a surface of the kit's size: the background, then whatever `draw`
// does with the renderer (and, unless null, a texture of CopyPicture, keyed or not). The
// picture's RGB, row by row.
std::vector<Color> RendererPicture(int width, int height, bool keyed,
                                   const std::function<void(SDL_Renderer*, SDL_Texture*)>& draw) {
    // Starts as zeros and is returned that way if the renderer cannot be set up; the failure is
    // then already recorded, and the size still suits ExpectPicture.
    std::vector<Color> pixels(static_cast<std::size_t>(width * height));
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = surface != nullptr ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    SDL_Surface* back = ArgbSurface(width, height, CopyBackground, false);
    SDL_Surface* picture = ArgbSurface(CopyW, CopyH, CopyPicture, keyed);
    // Without a renderer no texture is made; a picture surface that failed leaves its texture null
    // too, so one check on the two textures below covers every earlier step.
    SDL_Texture* backTexture = renderer != nullptr ? SDL_CreateTextureFromSurface(renderer, back) : nullptr;
    SDL_Texture* texture = renderer != nullptr ? SDL_CreateTextureFromSurface(renderer, picture) : nullptr;
    if (backTexture != nullptr && texture != nullptr) {
        // A plain copy, so the background arrives unchanged whatever default blend mode the
        // texture was given on creation.
        SDL_SetTextureBlendMode(backTexture, SDL_BLENDMODE_NONE);
        SDL_RenderCopy(renderer, backTexture, nullptr, nullptr);
        // The callback sets tint, alpha and blend mode itself; the texture comes to it with SDL's
        // defaults.
        draw(renderer, texture);
        const SDL_Rect all{0, 0, width, height};
        // The last argument is the length of a row in bytes, four per pixel. It must be read
        // before the renderer is destroyed.
        SDL_RenderReadPixels(renderer, &all, SDL_PIXELFORMAT_ARGB8888, pixels.data(), width * 4);
    } else {
        ADD_FAILURE() << "reference renderer: " << SDL_GetError();
    }
    for (Color& p : pixels) {
        // The kit's pictures are compared as plain RGB, so the alpha byte of the ARGB read-back
        // has to go or no pixel would match.
        p &= 0x00FFFFFFu;
    }
    // The order matters: textures belong to the renderer and go before it, and the renderer draws
    // on surface, which therefore goes last.
    SDL_DestroyTexture(texture);
    SDL_DestroyTexture(backTexture);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(picture);
    SDL_FreeSurface(back);
    SDL_FreeSurface(surface);
    return pixels;
}

// The kit against the reference renderer: the kit's surface holds CopyBackground before the draw
// under test (PrepareKit), and its picture must then equal `expected` byte for byte.
class RendererComparison : public HeadlessKit {
protected:
    // Lays the background, then leaves the kit drawing with `blend` and `bright`.
    void PrepareKit(const BlendSetting& blend, const Bright& bright) {
        // The background goes through the kit's own loader and a plain copy. If that step were
        // inexact, each comparison would fail, so the draw under test is not the sole thing being
        // compared.
        const int back = LoadOne(MakeBmp(Width, Height, CopyBackground), Width, Height);
        ASSERT_GE(back, 0);
        // Neutral settings for the background alone; the settings of the case follow after the
        // copy. Reversing the two would tint or blend the background.
        kit->SetDrawBlendMode(Platform::BlendNone, 0);
        kit->SetDrawBright(255, 255, 255);
        kit->DrawImage(0, 0, back, false);
        kit->SetDrawBright(bright.r, bright.g, bright.b);
        kit->SetDrawBlendMode(blend.mode, blend.parameter);
    }

    void ExpectPicture(const std::vector<Color>& expected) {
        const std::vector<Color> drawn = kit->ReadPicture();
        // Stops before the loop if the sizes differ, since the loop indexes both vectors by the
        // same counter.
        ASSERT_EQ(drawn.size(), expected.size());
        int differing = 0;
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            // The counter goes up for each differing pixel, but just the first one prints its
            // place and values; the total follows at the end. Index 130 is reported as (130 % 64,
            // 130 / 64) = (2, 2).
            if (drawn[i] != expected[i] && differing++ == 0) {
                ADD_FAILURE() << "first differing pixel at (" << i % Width << ", " << i / Width << "): kit " << std::hex
                              << drawn[i] << ", renderer " << expected[i];
            }
        }
        EXPECT_EQ(differing, 0) << "pixels that differ";
    }

    // The texture's blend mode for the kit's blend setting.
    static SDL_BlendMode TextureMode(const BlendSetting& blend) {
        // With blending off the texture still uses BLEND: at full alpha an opaque pixel replaces
        // the background, while a key pixel with alpha 0 leaves it. NONE would write the hidden
        // pixels as black.
        return blend.mode == Platform::BlendAdd ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
    }
};

// The name of a combined case: its parts' names joined with '_', a key flag as KeyOn or KeyOff.
std::string NamePart(bool keyed) {
    // For a bool this overload is preferred to the template below, which would not compile for it
    // because a bool has no name member.
    return keyed ? "KeyOn" : "KeyOff";
}
template <class Part> std::string NamePart(const Part& part) {
    return part.name;
}
struct JoinedNames {
    // The part types are deduced from the tuple, so one functor names the cases of each renderer
    // comparison, whether three or four parts are combined.
    template <class... Parts> std::string operator()(const ::testing::TestParamInfo<std::tuple<Parts...>>& info) const {
        return std::apply(
            [](const Parts&... parts) {
                // The parts are added from left to right, with an underscore before each but the
                // first, as in Unscaled_Alpha128_Tinted_KeyOn.
                std::string name;
                ((name += (name.empty() ? "" : "_") + NamePart(parts)), ...);
                return name;
            },
            info.param);
    }
};

// One draw call of the kit and the rectangles SDL_RenderCopyF is given for it.
struct CopyGeometry {
    const char* name;
    // Draws the picture by one of the kit's calls; the case's blend and brightness are already set
    // by then.
    std::function<void(SdlKit&, int handle, bool trans)> draw;
    // In pixels of the picture: the whole 13x7, or the part a case cuts out.
    SDL_Rect source;
    // Position and size, whereas the kit's extend calls take two corners. The size is floating
    // point because a scaled rotation can land on fractions.
    SDL_FRect target;
};

// Each row states one copy twice, once for the kit and once for the renderer, and the two must
// agree. Corners (2, 1) and (54, 29) mean a target of 52x28, four times 13x7. The upright rotation
// at scale 1.5 about (30, 20) starts at (20.25, 14.75) and is 19.5x10.5. Targets past the surface
// are left for each side to clip.
const CopyGeometry CopyGeometries[] = {
    {"Unscaled", [](SdlKit& k, int h, bool t) { k.DrawImage(5, 3, h, t); }, {0, 0, 13, 7}, {5, 3, 13, 7}},
    {"ClippedTopLeft", [](SdlKit& k, int h, bool t) { k.DrawImage(-6, -2, h, t); }, {0, 0, 13, 7}, {-6, -2, 13, 7}},
    {"ClippedBottomRight", [](SdlKit& k, int h, bool t) { k.DrawImage(58, 44, h, t); }, {0, 0, 13, 7}, {58, 44, 13, 7}},
    {"FourTimes",
     [](SdlKit& k, int h, bool t) { k.DrawExtendImage(2, 1, 54, 29, h, t); },
     {0, 0, 13, 7},
     {2, 1, 52, 28}},
    {"UnevenStretch",
     [](SdlKit& k, int h, bool t) { k.DrawExtendImage(3, 4, 23, 15, h, t); },
     {0, 0, 13, 7},
     {3, 4, 20, 11}},
    {"Shrunk",
     [](SdlKit& k, int h, bool t) { k.DrawExtendImage(10, 10, 16, 13, h, t); },
     {0, 0, 13, 7},
     {10, 10, 6, 3}},
    {"PartStretchedAndClipped",
     [](SdlKit& k, int h, bool t) { k.DrawRectExtendImage(-5, 20, 40, 50, 2, 1, 9, 5, h, t); },
     {2, 1, 9, 5},
     {-5, 20, 45, 30}},
    {"RotatedUprightScaled",
     [](SdlKit& k, int h, bool t) { k.DrawRotatedImage(30, 20, 1.5, 0.0, h, t, false); },
     {0, 0, 13, 7},
     {static_cast<float>(30 - 6.5 * 1.5), static_cast<float>(20 - 3.5 * 1.5), static_cast<float>(13 * 1.5),
      static_cast<float>(7 * 1.5)}},
};

// The parameters are within range here, so this table tests arithmetic and not clamping. 255 and
// the values below it are both present because full opacity can be handled apart from a real mix.
constexpr BlendSetting CopyBlends[] = {
    {"None", Platform::BlendNone, 0, 255},        {"Alpha255", Platform::BlendAlpha, 255, 255},
    {"Alpha128", Platform::BlendAlpha, 128, 128}, {"Add255", Platform::BlendAdd, 255, 255},
    {"Add77", Platform::BlendAdd, 77, 77},
};
constexpr Bright CopyBrights[] = {
    {"Full", 255, 255, 255, {255, 255, 255}},
    {"Tinted", 200, 100, 30, {200, 100, 30}},
};

// Eight geometries, five blends, two brightness settings and both flag values make 160 cases, each
// comparing the full surface.
class SdlKitUprightCopy : public RendererComparison,
                          public ::testing::WithParamInterface<std::tuple<CopyGeometry, BlendSetting, Bright, bool>> {};

TEST_P(SdlKitUprightCopy, GivesTheRenderersBytes) {
    // Named references, not a structured binding: the reference's lambda captures them.
    const CopyGeometry& geometry = std::get<0>(GetParam());
    const BlendSetting& blend = std::get<1>(GetParam());
    const Bright& bright = std::get<2>(GetParam());
    const bool trans = std::get<3>(GetParam());
    const int picture = LoadOne(MakeBmp(CopyW, CopyH, CopyPicture), CopyW, CopyH);
    ASSERT_GE(picture, 0);
    // Lays the background and sets the draw state, so it must come directly before the draw under
    // test. The picture can be loaded earlier because loading leaves nothing on the surface.
    PrepareKit(blend, bright);
    geometry.draw(*kit, picture, trans);

    const Rgb tint = bright.effective;
    // The key flag selects the reference texture: with trans on its magenta pixels are
    // transparent, with trans off they are ordinary opaque magenta.
    ExpectPicture(RendererPicture(Width, Height, trans, [&](SDL_Renderer* renderer, SDL_Texture* texture) {
        // SDL takes the tint as bytes, so the clamped values go in; a raw 300 would wrap to 44 in
        // the cast.
        SDL_SetTextureColorMod(texture, static_cast<Uint8>(tint.r), static_cast<Uint8>(tint.g),
                               static_cast<Uint8>(tint.b));
        // The blend parameter acts as the texture's alpha for both the mix and the add; blending
        // off uses 255.
        SDL_SetTextureAlphaMod(texture, static_cast<Uint8>(blend.effective));
        SDL_SetTextureBlendMode(texture, TextureMode(blend));
        SDL_RenderCopyF(renderer, texture, &geometry.source, &geometry.target);
    }));
}

INSTANTIATE_TEST_SUITE_P(GeometriesModesBrightnessFlag, SdlKitUprightCopy,
                         ::testing::Combine(::testing::ValuesIn(CopyGeometries), ::testing::ValuesIn(CopyBlends),
                                            ::testing::ValuesIn(CopyBrights), ::testing::Bool()),
                         JoinedNames());

// ---- Textured quadrangles, byte for byte against SDL's own renderer --------------------------------

// The kit maps pictures onto quadrangles straight into its surface, four pixels of a row at a time.
// SDL's software renderer drawing the same geometry (what the kit would otherwise hand it) must
// give the same bytes: a skewed quadrangle, a turned one larger than the surface, and a turned and
// squashed one like the pond's water.

struct QuadCase {
    const char* name;
    // Corners run clockwise from the one that gets the picture's top-left pixel. Skewed goes (20,
    // 14), (44, 12), (46, 36), (18, 34).
    int x[4], y[4];
};

const QuadCase Quads[] = {
    {"Skewed", {20, 44, 46, 18}, {14, 12, 36, 34}},
    {"TurnedOverTheEdges", {-10, 40, 70, 20}, {5, -6, 30, 44}},
    {"TurnedAndSquashed", {9, 53, 55, 11}, {14, 22, 34, 26}},
};

// Three quadrangles, five blends, two brightness settings and both flag values make 60 cases.
class SdlKitQuad : public RendererComparison,
                   public ::testing::WithParamInterface<std::tuple<QuadCase, BlendSetting, Bright, bool>> {};

TEST_P(SdlKitQuad, GivesTheRenderersBytes) {
    const QuadCase& quad = std::get<0>(GetParam());
    const BlendSetting& blend = std::get<1>(GetParam());
    const Bright& bright = std::get<2>(GetParam());
    const bool trans = std::get<3>(GetParam());
    const int picture = LoadOne(MakeBmp(CopyW, CopyH, CopyPicture), CopyW, CopyH);
    ASSERT_GE(picture, 0);
    PrepareKit(blend, bright);
    // The kit takes whole-number corners in the order of the table; the reference below must use
    // the same order, or its picture would be turned or mirrored.
    kit->DrawModiImage(quad.x[0], quad.y[0], quad.x[1], quad.y[1], quad.x[2], quad.y[2], quad.x[3], quad.y[3], picture,
                       trans);

    // The geometry the kit would otherwise hand the renderer: brightness and alpha in the
    // vertices, the whole picture from corner to corner.
    const SDL_Color c{static_cast<Uint8>(bright.effective.r), static_cast<Uint8>(bright.effective.g),
                      static_cast<Uint8>(bright.effective.b), static_cast<Uint8>(blend.effective)};
    ExpectPicture(RendererPicture(Width, Height, trans, [&](SDL_Renderer* renderer, SDL_Texture* texture) {
        // Tint and alpha are not set on the texture here as in the upright copies, because they
        // travel in the vertex colour.
        SDL_SetTextureBlendMode(texture, TextureMode(blend));
        // Texture coordinates run from 0 to 1 over the whole picture, in the same clockwise order
        // as the corners.
        const SDL_FPoint corners[4] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
        SDL_Vertex v[4];
        for (int k = 0; k < 4; ++k) {
            // All four vertices carry the same colour, so the tint and the alpha are constant over
            // the quadrangle.
            v[k] = SDL_Vertex{SDL_FPoint{static_cast<float>(quad.x[k]), static_cast<float>(quad.y[k])}, c, corners[k]};
        }
        // Two triangles sharing the diagonal from corner 0 to corner 2. Each triangle maps the
        // picture on its own, so for a quadrangle that is no parallelogram, such as Skewed,
        // cutting along the other diagonal would give different pixels.
        const int order[6] = {0, 1, 2, 0, 2, 3};
        SDL_RenderGeometry(renderer, texture, v, 4, order, 6);
    }));
}

INSTANTIATE_TEST_SUITE_P(QuadsModesBrightnessFlag, SdlKitQuad,
                         ::testing::Combine(::testing::ValuesIn(Quads), ::testing::ValuesIn(CopyBlends),
                                            ::testing::ValuesIn(CopyBrights), ::testing::Bool()),
                         JoinedNames());

// ---- Rectangle fills, byte for byte against SDL's own renderer ---------------------------------

// The kit fills upright rectangles (boxes, upright quadrangles, the spans of round shapes and the
// clear) straight into its surface, four pixels at a time. SDL's software renderer filling the
// same rectangle over the same varied background must give the same bytes; the widths leave rows
// that end between whole groups of four.

struct FillCase {
    const char* name;
    std::function<void(SdlKit&, Color)> draw;
    // Left, top, width and height of what the kit call covers, before any clipping.
    SDL_FRect rect; // as the renderer is given it
};

// The right and bottom corners of a box are not part of it: (5, 3) to (18, 10) is 13x7.
// OnePixelWideBox passes its x corners in reverse, 21 then 20, and must still fill column 20
// alone, rows 9 to 29.
const FillCase Fills[] = {
    {"Box", [](SdlKit& k, Color c) { k.DrawBox(5, 3, 18, 10, c, true); }, {5, 3, 13, 7}},
    {"OnePixelWideBox", [](SdlKit& k, Color c) { k.DrawBox(21, 9, 20, 30, c, true); }, {20, 9, 1, 21}},
    {"ClippedBox", [](SdlKit& k, Color c) { k.DrawBox(-4, -3, 7, 6, c, true); }, {-4, -3, 11, 9}},
    {"BoxOverTheEdges", [](SdlKit& k, Color c) { k.DrawBox(58, 40, 90, 70, c, true); }, {58, 40, 32, 30}},
    {"UprightQuadrangle",
     [](SdlKit& k, Color c) { k.DrawQuadrangle(30, 20, 47, 20, 47, 33, 30, 33, c, true); },
     {30, 20, 17, 13}},
};

class SdlKitFill : public RendererComparison,
                   public ::testing::WithParamInterface<std::tuple<FillCase, BlendSetting, Bright>> {};

TEST_P(SdlKitFill, GivesTheRenderersBytes) {
    const FillCase& fill = std::get<0>(GetParam());
    const BlendSetting& blend = std::get<1>(GetParam());
    const Bright& bright = std::get<2>(GetParam());
    PrepareKit(blend, bright);
    fill.draw(*kit, kit->GetColor(Source.r, Source.g, Source.b));

    // The renderer gets the finished colour, because a fill has no texture to tint. With
    // brightness 200, 100, 30 Source becomes 200 * 200 / 255 = 156, 120 * 100 / 255 = 47 and 60 *
    // 30 / 255 = 7, with fractions cut off.
    const SDL_Color colour{static_cast<Uint8>(Source.r * bright.effective.r / 255),
                           static_cast<Uint8>(Source.g * bright.effective.g / 255),
                           static_cast<Uint8>(Source.b * bright.effective.b / 255),
                           static_cast<Uint8>(blend.mode == Platform::BlendNone ? 255 : blend.effective)};
    // Unlike the copies, a fill has no key pixels to hide, so blending off maps to a plain
    // overwrite.
    const SDL_BlendMode mode = blend.mode == Platform::BlendNone ? SDL_BLENDMODE_NONE : TextureMode(blend);
    // The reference texture is made but not used here, so the key flag has no effect on the
    // result.
    ExpectPicture(RendererPicture(Width, Height, false, [&](SDL_Renderer* renderer, SDL_Texture*) {
        SDL_SetRenderDrawBlendMode(renderer, mode);
        SDL_SetRenderDrawColor(renderer, colour.r, colour.g, colour.b, colour.a);
        SDL_RenderFillRectF(renderer, &fill.rect);
    }));
}

INSTANTIATE_TEST_SUITE_P(ShapesModesBrightness, SdlKitFill,
                         ::testing::Combine(::testing::ValuesIn(Fills), ::testing::ValuesIn(CopyBlends),
                                            ::testing::ValuesIn(CopyBrights)),
                         JoinedNames());

TEST_F(HeadlessKit, ClearingLeavesBlackEverywhereWhateverTheDrawState) {
    const int back = LoadOne(MakeBmp(Width, Height, CopyBackground), Width, Height);
    ASSERT_GE(back, 0);
    // Puts varied colours on the surface first; on the black surface of a fresh kit the test would
    // pass without any clear.
    kit->DrawImage(0, 0, back, false);
    kit->SetDrawBlendMode(Platform::BlendAdd, 128); // the clear ignores the draw state
    kit->ClearScreen();
    for (const Color p : kit->ReadPicture()) {
        // An assertion rather than an expectation, so a failed clear reports one pixel and not up
        // to 64 * 48 = 3072.
        ASSERT_EQ(p, 0u);
    }
}

// ---- Where things land --------------------------------------------------------------------------

struct Probe {
    // A pixel of the surface and the exact colour expected there. Black probes sit just outside
    // the picture and check that it does not spill over.
    int x, y;
    Rgb colour;
};

struct PlacementCase {
    const char* name;
    std::function<void(SdlKit&, int marker)> draw;
    // Worked example: RectPartOutsideFrame takes 4x4 from (6, -2) of the 8x8 marker, of which
    // columns 6 and 7 of rows 0 and 1 exist. Stretched to 8x8 at (40, 0) each pixel doubles, so
    // the green pixel (7, 0) fills columns 42 and 43 of rows 4 and 5, and the places of the
    // missing pixels stay black.
    std::vector<Probe> probes;
};

class SdlKitPlacement : public HeadlessKit, public ::testing::WithParamInterface<PlacementCase> {};

// Nothing is drawn before the case's own call, so the surface around the marker is still black
// from the start of the kit.
TEST_P(SdlKitPlacement, MarkedPixelsLandWhereExpected) {
    const int marker = LoadOne(MarkerBmp(), 8, 8);
    ASSERT_GE(marker, 0);
    GetParam().draw(*kit, marker);
    for (const Probe& p : GetParam().probes) {
        // Tolerance 0, since these draws copy colours without blending or tint; a pixel mixed from
        // two neighbours fails.
        EXPECT_TRUE(Near(kit->ReadPixel(p.x, p.y), p.colour, 0)) << "at (" << p.x << ", " << p.y << ")";
    }
}

constexpr Rgb Black{0, 0, 0};
// Centred on (32, 24) the marker covers columns 28 to 35 and rows 20 to 27. A turn by Pi / 2 takes
// the red corner from (28, 20) to (35, 20) and the green one from (35, 20) to (35, 27).
constexpr double Pi = std::numbers::pi;

// Angles turn clockwise on screen (y down).
const PlacementCase Placements[] = {
    {"Plain",
     [](SdlKit& k, int m) { k.DrawImage(10, 5, m, false); },
     {{10, 5, Red}, {17, 5, Green}, {9, 5, Black}, {10, 4, Black}, {17, 12, Blue}, {18, 12, Black}}},
    {"RotatedNone",
     [](SdlKit& k, int m) { k.DrawRotatedImage(32, 24, 1.0, 0.0, m, false, false); },
     {{28, 20, Red}, {35, 20, Green}, {35, 27, Blue}, {36, 24, Black}}},
    {"RotatedFlip",
     [](SdlKit& k, int m) { k.DrawRotatedImage(32, 24, 1.0, 0.0, m, false, true); },
     {{35, 20, Red}, {28, 20, Green}}},
    {"RotatedQuarter",
     [](SdlKit& k, int m) { k.DrawRotatedImage(32, 24, 1.0, Pi / 2, m, false, false); },
     {{35, 20, Red}, {35, 27, Green}}},
    {"RotatedHalf",
     [](SdlKit& k, int m) { k.DrawRotatedImage(32, 24, 1.0, Pi, m, false, false); },
     {{35, 27, Red}, {28, 27, Green}}},
    {"RotatedBackQuarter",
     [](SdlKit& k, int m) { k.DrawRotatedImage(32, 24, 1.0, -Pi / 2, m, false, false); },
     {{28, 27, Red}, {28, 20, Green}}},
    {"RotatedDouble",
     [](SdlKit& k, int m) { k.DrawRotatedImage(32, 24, 2.0, 0.0, m, false, false); },
     {{24, 16, Red}, {25, 17, Red}, {26, 16, Blue}, {38, 16, Green}, {39, 17, Green}, {40, 16, Black}}},
    {"AtTopLeft",
     [](SdlKit& k, int m) { k.DrawRotatedImageAt(10, 10, 0, 0, 1.0, 0.0, m, false, false); },
     {{10, 10, Red}, {17, 10, Green}, {9, 10, Black}}},
    {"AtBottomRight",
     [](SdlKit& k, int m) { k.DrawRotatedImageAt(40, 40, 8, 8, 1.0, 0.0, m, false, false); },
     {{32, 32, Red}, {39, 32, Green}, {40, 40, Black}}},
    {"AtTopLeftQuarter",
     [](SdlKit& k, int m) { k.DrawRotatedImageAt(20, 20, 0, 0, 1.0, Pi / 2, m, false, false); },
     {{19, 20, Red}, {19, 27, Green}, {20, 20, Black}}},
    {"AtFlipped",
     [](SdlKit& k, int m) { k.DrawRotatedImageAt(20, 20, 2, 0, 1.0, 0.0, m, false, true); },
     {{21, 20, Red}, {14, 20, Green}}},
    {"ExtendReversed",
     [](SdlKit& k, int m) { k.DrawExtendImage(30, 10, 14, 18, m, false); },
     {{28, 10, Red}, {29, 10, Red}, {14, 10, Green}, {15, 10, Green}, {30, 10, Black}}},
    {"RectPart",
     [](SdlKit& k, int m) { k.DrawRectExtendImage(0, 0, 8, 8, 4, 0, 4, 4, m, false); },
     {{6, 0, Green}, {7, 1, Green}, {0, 0, Blue}, {8, 0, Black}}},
    {"RectPartOutsideFrame",
     [](SdlKit& k, int m) { k.DrawRectExtendImage(40, 0, 48, 8, 6, -2, 4, 4, m, false); },
     {{42, 4, Green}, {43, 5, Green}, {40, 4, Blue}, {42, 3, Black}, {44, 4, Black}}},
    {"ModiCorners",
     [](SdlKit& k, int m) { k.DrawModiImage(8, 8, 24, 8, 24, 24, 8, 24, m, false); },
     {{8, 8, Red}, {9, 9, Red}, {22, 8, Green}, {16, 16, Blue}, {24, 16, Black}}},
};

INSTANTIATE_TEST_SUITE_P(Draws, SdlKitPlacement, ::testing::ValuesIn(Placements),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Turned pictures ----------------------------------------------------------------------------

// A picture drawn turned, scaled or flipped must come out whole: every pixel on its outline shows
// the picture's one-pixel border (a turn by a degree or two must not lose an edge row or column),
// it covers about its scaled area, and its middle and a marked block land where the turn about
// the pivot puts them. Below full size the border is thinner than a pixel, so only the area and
// the places are checked there.

constexpr int TurnW = 16;
// Width and height differ, so a turn that mixes up the two axes changes the outline.
constexpr int TurnH = 10;
constexpr int AnchorX = 32; // where the pivot is drawn
constexpr int AnchorY = 24;
// Differs from the middle (8, 5) in both directions, so a pivot that is ignored or mirrored moves
// the picture by whole pixels.
constexpr int OffPivotX = 5; // the pivot of the off-centre cases, pixels of the picture
constexpr int OffPivotY = 3;

// A red border round blue, with a green 4x4 block whose middle is (5, 4).
Rgb TurnPicture(int x, int y) {
    if (x == 0 || y == 0 || x == TurnW - 1 || y == TurnH - 1) {
        return Red;
    }
    // None of the three colours is black or magenta, so a non-zero pixel on the surface can be
    // counted as part of the picture.
    return (x >= 3 && x < 7 && y >= 2 && y < 6) ? Green : Blue;
}

struct TurnCase {
    const char* name;
    // May be negative, which turns the picture by half a round as well; the area check uses its
    // square and the tolerance its absolute value.
    double scale;
    double degrees; // clockwise on screen
    bool flip;
    bool offCentre; // pivot (OffPivotX, OffPivotY) instead of the middle
};

// Where the turn puts the point (px, py) of the picture (pixels of the picture as loaded).
std::pair<double, double> Landing(const TurnCase& c, double px, double py) {
    // Divided by 2.0, so an odd size would put the pivot on half a pixel instead of rounding it
    // down.
    const double pivotX = c.offCentre ? OffPivotX : TurnW / 2.0;
    const double pivotY = c.offCentre ? OffPivotY : TurnH / 2.0;
    // Flipped, the picture runs the other way from its pivot; a negative scale turns it half round.
    const double dx = (c.flip ? pivotX - px : px - pivotX) * c.scale;
    const double dy = (py - pivotY) * c.scale;
    const double a = c.degrees * Pi / 180.0;
    // With y pointing down this turns clockwise. The block middle (5, 4) about the pivot (8, 5)
    // has dx = -3 and dy = -1; a quarter turn at scale 1 puts it at (32 + 1, 24 - 3) = (33, 21).
    // Flipped, dx would be +3 and the block would land at (33, 27).
    return {AnchorX + dx * std::cos(a) - dy * std::sin(a), AnchorY + dx * std::sin(a) + dy * std::cos(a)};
}

// The drawn pixels: how many, the sums of their centres (all, and the green ones), and the first
// pixel of the outline that does not show the border.
struct TurnTally {
    // The sums are divided by their counts in the test to give the centre of the picture and of
    // the green block, so both counts have to be checked for zero first.
    int covered = 0;
    double sumX = 0.0, sumY = 0.0;
    int green = 0;
    double greenX = 0.0, greenY = 0.0;
    int outlineFaults = 0;
    std::pair<int, int> firstFault{-1, -1};
};

TurnTally TallyTurned(const std::vector<Color>& drawn, int width, int height) {
    // Places off the surface count as not covered. A picture that reached the surface's edge would
    // therefore have an outline along it.
    auto covered = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < width && y < height && drawn[static_cast<std::size_t>(y * width + x)] != 0;
    };
    TurnTally t;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (!covered(x, y)) {
                continue;
            }
            const Color p = drawn[static_cast<std::size_t>(y * width + x)];
            ++t.covered;
            // The middle of pixel x is at x + 0.5. Columns 24 to 39 then average 32, the same
            // measure that Landing returns.
            t.sumX += x + 0.5;
            t.sumY += y + 0.5;
            if (p == 0x00FF00u) {
                ++t.green;
                t.greenX += x + 0.5;
                t.greenY += y + 0.5;
            }
            // A pixel is on the outline if one of its four direct neighbours is empty. A hole
            // inside the picture has such neighbours too, so it shows up as outline pixels without
            // the red border.
            const bool outline = !covered(x - 1, y) || !covered(x + 1, y) || !covered(x, y - 1) || !covered(x, y + 1);
            // Counts each fault and keeps the place of the first. The count is raised after the
            // colour test, so it holds faults alone.
            if (outline && p != 0xFF0000u && t.outlineFaults++ == 0) {
                t.firstFault = {x, y};
            }
        }
    }
    return t;
}

class SdlKitTurn : public HeadlessKit, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(SdlKitTurn, PictureComesOutWholeWhereTheTurnPutsIt) {
    const TurnCase& c = GetParam();
    const int picture = LoadOne(MakeBmp(TurnW, TurnH, TurnPicture), TurnW, TurnH);
    ASSERT_GE(picture, 0);
    const double radians = c.degrees * Pi / 180.0;
    // Two entry points are tested: the one with an explicit pivot, and the one that turns about
    // the middle by itself.
    if (c.offCentre) {
        kit->DrawRotatedImageAt(AnchorX, AnchorY, OffPivotX, OffPivotY, c.scale, radians, picture, false, c.flip);
    } else {
        kit->DrawRotatedImage(AnchorX, AnchorY, c.scale, radians, picture, false, c.flip);
    }
    const TurnTally t = TallyTurned(kit->ReadPicture(), Width, Height);
    // Ends the test before the divisions below if nothing, or no green, was drawn.
    ASSERT_GT(t.covered, 0);
    ASSERT_GT(t.green, 0);

    // 160 pixels at scale 1, 640 at scale 2 and 40 at half size. The allowed error grows with the
    // outline, where rounding happens: 26 * scale / 2 gives 13, 26 and 6.5 pixels.
    const double area = TurnW * TurnH * c.scale * c.scale;
    EXPECT_NEAR(t.covered, area, (TurnW + TurnH) * std::abs(c.scale) / 2.0) << "pixels covered";
    // Each pixel shows what its centre falls on, so the middle may sit up to half a pixel off (an odd
    // number of rows between edges on half pixels).
    const auto [middleX, middleY] = Landing(c, TurnW / 2.0, TurnH / 2.0);
    EXPECT_NEAR(t.sumX / t.covered, middleX, 0.6) << "middle, x";
    EXPECT_NEAR(t.sumY / t.covered, middleY, 0.6) << "middle, y";
    // The centre of the whole picture stays the same if it is mirrored about its middle; the block
    // sits off the middle, so it shows a wrong flip or a turn in the wrong direction.
    const auto [blockX, blockY] = Landing(c, 5.0, 4.0);
    EXPECT_NEAR(t.greenX / t.green, blockX, 1.0) << "green block, x";
    EXPECT_NEAR(t.greenY / t.green, blockY, 1.0) << "green block, y";
    if (std::abs(c.scale) >= 1.0) {
        EXPECT_EQ(t.outlineFaults, 0) << "outline pixels without the border, the first at (" << t.firstFault.first
                                      << ", " << t.firstFault.second << ")";
    }
}

// Columns are scale, degrees, flip and off-centre pivot. A new case has to stay within the 64x48
// surface, since clipped pixels would be missing from the area and shift the centres.
const TurnCase TurnCases[] = {
    {"OneDegree", 1.0, 1.0, false, false},
    {"ThreeDegrees", 1.0, 3.0, false, false},
    {"BackTwoDegrees", 1.0, -2.0, false, false},
    {"ThirtyDegrees", 1.0, 30.0, false, false},
    {"Quarter", 1.0, 90.0, false, false},
    {"Half", 1.0, 180.0, false, false},
    {"Flipped", 1.0, 0.0, true, false},
    {"FlippedTwoDegrees", 1.0, 2.0, true, false},
    {"DoubleOneDegree", 2.0, 1.0, false, false},
    {"HalfSizeThreeDegrees", 0.5, 3.0, false, false},
    {"NegativeScaleOneDegree", -1.0, 1.0, false, false},
    {"OffCentreBackTwoDegrees", 1.0, -2.0, false, true},
    {"OffCentreDoubleFlippedQuarter", 2.0, 90.0, true, true},
    {"OffCentreHalfSizeFortyDegrees", 0.5, 40.0, false, true},
};

INSTANTIATE_TEST_SUITE_P(Turns, SdlKitTurn, ::testing::ValuesIn(TurnCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Shape coverage -----------------------------------------------------------------------------

struct CoverageCase {
    const char* name;
    std::function<void(SdlKit&, Color)> draw;
    // Only the listed points are read, so a case should name pixels on both sides of each edge it
    // cares about.
    std::vector<std::pair<int, int>> lit;
    std::vector<std::pair<int, int>> dark;
};

class SdlKitCoverage : public HeadlessKit, public ::testing::WithParamInterface<CoverageCase> {};

TEST_P(SdlKitCoverage, ShapeCoversExactlyItsPixels) {
    // Drawn in white at the kit's starting draw state on a black surface, so lit means exactly
    // 0xFFFFFF and dark exactly 0.
    GetParam().draw(*kit, kit->GetColor(255, 255, 255));
    for (const auto& [x, y] : GetParam().lit) {
        EXPECT_EQ(kit->ReadPixel(x, y), 0xFFFFFFu) << "expected lit at (" << x << ", " << y << ")";
    }
    for (const auto& [x, y] : GetParam().dark) {
        EXPECT_EQ(kit->ReadPixel(x, y), 0u) << "expected dark at (" << x << ", " << y << ")";
    }
}

const CoverageCase Coverage[] = {
    {"BoxFilled",
     [](SdlKit& k, Color c) { k.DrawBox(10, 10, 20, 15, c, true); },
     {{10, 10}, {19, 14}, {15, 12}},
     {{9, 10}, {20, 14}, {19, 15}, {10, 9}}},
    {"BoxReversedCorners",
     [](SdlKit& k, Color c) { k.DrawBox(20, 15, 10, 10, c, true); },
     {{10, 10}, {19, 14}},
     {{20, 14}, {19, 15}}},
    {"BoxOutline",
     [](SdlKit& k, Color c) { k.DrawBox(10, 10, 20, 15, c, false); },
     {{10, 10}, {19, 10}, {10, 14}, {19, 14}, {15, 10}, {15, 14}},
     {{15, 12}, {20, 10}, {10, 15}}},
    {"BoxEmpty", [](SdlKit& k, Color c) { k.DrawBox(10, 10, 10, 15, c, true); }, {}, {{10, 10}, {9, 10}, {10, 12}}},
    {"CircleFilled",
     [](SdlKit& k, Color c) { k.DrawCircle(32, 24, 5, c, true); },
     {{32, 24}, {27, 24}, {37, 24}, {32, 19}, {32, 29}},
     {{26, 24}, {38, 24}, {32, 18}, {32, 30}, {28, 20}}},
    {"CircleOutline",
     [](SdlKit& k, Color c) { k.DrawCircle(32, 24, 5, c, false); },
     {{37, 24}, {27, 24}, {32, 19}, {32, 29}},
     {{32, 24}, {34, 24}, {39, 24}}},
    {"OvalFilled",
     [](SdlKit& k, Color c) { k.DrawOval(32, 24, 10, 3, c, true); },
     {{22, 24}, {42, 24}, {32, 21}, {32, 27}},
     {{21, 24}, {43, 24}, {32, 20}, {32, 28}}},
    {"LineThin", [](SdlKit& k, Color c) { k.DrawLine(5, 5, 15, 5, c, 1); }, {{5, 5}, {10, 5}}, {{10, 6}, {10, 4}}},
    {"LineThick",
     [](SdlKit& k, Color c) { k.DrawLine(5, 20, 25, 20, c, 4); },
     {{15, 18}, {15, 19}, {15, 20}, {15, 21}},
     {{15, 17}, {15, 22}}},
    {"QuadrangleOutline",
     [](SdlKit& k, Color c) { k.DrawQuadrangle(10, 10, 30, 10, 30, 30, 10, 30, c, false); },
     {{10, 10}, {20, 10}, {30, 20}, {20, 30}, {10, 20}},
     {{20, 20}, {31, 20}}},
};

INSTANTIATE_TEST_SUITE_P(Shapes, SdlKitCoverage, ::testing::ValuesIn(Coverage),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Image loading ------------------------------------------------------------------------------

struct LoadCase {
    const char* name;
    // A function, so the bytes are made when a test runs and not while the table is being set up.
    std::function<std::vector<unsigned char>()> bytes;
    // Number of frames wanted, the grid they are cut from and the size of one frame in pixels.
    int total, columns, rows, width, height;
    bool loads;
};

std::vector<unsigned char> GoodSheet() {
    // Two 8x8 frames side by side. Rows are 48 bytes, so the file has 54 + 48 * 8 = 438 bytes, the
    // figure the damaged cases below can be measured against.
    return MakeBmp(16, 8, [](int x, int) { return x < 8 ? Red : Green; });
}

// A good sheet with one header field overwritten, so each case has a single fault. Offsets: 10
// start of the pixels, 14 header size, 18 width, 22 height, 28 bits per pixel, 30 compression. The
// bit count is a two-byte field; a four-byte write there would run into the compression field.
std::vector<unsigned char> Patched(std::size_t at, std::uint32_t value, int bytes = 4) {
    auto b = GoodSheet();
    if (bytes == 2) {
        Put16(b, at, value);
    } else {
        Put32(b, at, value);
    }
    return b;
}

std::vector<unsigned char> Garbage(std::size_t size, const char* start) {
    std::vector<unsigned char> b(size);
    std::uint32_t x = 12345;
    for (auto& byte : b) {
        // A linear congruential generator with a fixed start, so the same size yields the same
        // bytes on each run. Unsigned overflow wraps by definition, and the byte is taken from
        // bits 16 to 23, which vary better than the lowest ones.
        x = x * 1103515245u + 12345u;
        byte = static_cast<unsigned char>(x >> 16);
    }
    // Puts a readable tag over the first bytes, so a reader that goes by the file's opening
    // characters gets past that check and meets nonsense afterwards.
    for (std::size_t i = 0; start[i] != '\0' && i < size; ++i) {
        b[i] = static_cast<unsigned char>(start[i]);
    }
    return b;
}

std::vector<unsigned char> Cut(std::size_t keep) {
    auto b = GoodSheet();
    // The minimum keeps resize from growing the vector, which would append zeros instead of
    // cutting.
    b.resize(std::min(keep, b.size()));
    return b;
}

// A height of -8 marks rows stored top first and is valid. Grid cases fail by arithmetic: 3 * 8 =
// 24 exceeds the width of 16, 2 * 8 = 16 exceeds the height of 8, and three frames do not fit two
// cells. CutInPixels keeps 236 of 438 bytes, so the pixel data ends early. The header cases claim
// sizes or positions that the file cannot back up.
const LoadCase LoadCases[] = {
    {"Good", GoodSheet, 2, 2, 1, 8, 8, true},
    {"GoodFewerFramesThanCells", GoodSheet, 1, 2, 1, 8, 8, true},
    {"TopDownRows", [] { return Patched(22, static_cast<std::uint32_t>(-8)); }, 2, 2, 1, 8, 8, true},
    {"GridWiderThanPicture", GoodSheet, 3, 3, 1, 8, 8, false},
    {"GridTallerThanPicture", GoodSheet, 4, 2, 2, 8, 8, false},
    {"MoreFramesThanCells", GoodSheet, 3, 2, 1, 8, 8, false},
    {"ZeroFrameSize", GoodSheet, 2, 2, 1, 0, 8, false},
    {"Empty", [] { return std::vector<unsigned char>(); }, 1, 1, 1, 8, 8, false},
    {"Garbage", [] { return Garbage(300, "XY"); }, 1, 1, 1, 8, 8, false},
    {"GarbageAfterMagic", [] { return Garbage(300, "BM"); }, 1, 1, 1, 8, 8, false},
    {"CutInPixels", [] { return Cut(54 + 24 * 8 - 10); }, 2, 2, 1, 8, 8, false},
    {"CutAfterHeader", [] { return Cut(54); }, 2, 2, 1, 8, 8, false},
    {"CutInHeader", [] { return Cut(20); }, 2, 2, 1, 8, 8, false},
    {"ZeroWidth", [] { return Patched(18, 0); }, 1, 1, 1, 8, 8, false},
    {"HugeWidth", [] { return Patched(18, 100000); }, 1, 1, 1, 8, 8, false},
    {"HugeHeightClaim", [] { return Patched(22, 0x7FFFFFFF); }, 1, 1, 1, 8, 8, false},
    {"OddBitCount", [] { return Patched(28, 7, 2); }, 1, 1, 1, 8, 8, false},
    {"CompressedTrueColour", [] { return Patched(30, 1); }, 1, 1, 1, 8, 8, false},
    {"PixelsPastTheEnd", [] { return Patched(10, 100000); }, 1, 1, 1, 8, 8, false},
    {"UnknownHeaderSize", [] { return Patched(14, 41); }, 1, 1, 1, 8, 8, false},
};

class SdlKitLoad : public HeadlessKit, public ::testing::WithParamInterface<LoadCase> {};

// Shared by both kits through their common base type. The handles must come in filled with -7, a
// value no case treats as a handle, so that a failed load which wrote something is noticed.
void CheckLoadResult(Platform::Kit& kit, const LoadCase& c, int result, const std::vector<int>& handles) {
    if (!c.loads) {
        EXPECT_EQ(result, -1);
        for (int h : handles) {
            EXPECT_EQ(h, -7) << "handles must stay untouched on failure";
        }
        return;
    }
    // Stops here on an unexpected refusal, before untouched -7 entries are used as handles.
    ASSERT_EQ(result, 0);
    for (int k = 0; k < c.total; ++k) {
        int w = 0;
        int h = 0;
        EXPECT_EQ(kit.GetImageSize(handles[static_cast<std::size_t>(k)], &w, &h), 0);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        // Compares each handle with all earlier ones, so two frames sharing one handle are found.
        for (int j = 0; j < k; ++j) {
            EXPECT_NE(handles[static_cast<std::size_t>(j)], handles[static_cast<std::size_t>(k)]);
        }
    }
}

TEST_P(SdlKitLoad, FromMemory) {
    const LoadCase& c = GetParam();
    const auto bytes = c.bytes();
    // Eight slots are more than any case asks for; the largest total in the table is 4.
    std::vector<int> handles(8, -7);
    const int result = kit->CreateDividedImageFromMemory(bytes.data(), bytes.size(), c.total, c.columns, c.rows,
                                                         c.width, c.height, true, handles.data());
    CheckLoadResult(*kit, c, result, handles);
}

TEST_P(SdlKitLoad, FromFile) {
    const LoadCase& c = GetParam();
    // The same bytes as in the memory test, through a file. The load_ prefix keeps these files
    // apart from the null_ ones of the test below.
    const std::string path = WriteTemp(std::string("load_") + c.name + ".bmp", c.bytes());
    std::vector<int> handles(8, -7);
    const int result = kit->LoadDividedImage(path, c.total, c.columns, c.rows, c.width, c.height, handles.data());
    CheckLoadResult(*kit, c, result, handles);
}

// The null kit accepts and refuses the same pictures, with the same frame sizes, so that a run on
// it fails to load exactly where a drawn run would.
TEST_P(SdlKitLoad, TheNullKitAcceptsAndRefusesAlike) {
    kit->Shutdown(); // one kit at a time, as in the game: both start SDL's audio and image readers
    const LoadCase& c = GetParam();
    const auto bytes = c.bytes();
    const std::string path = WriteTemp(std::string("null_") + c.name + ".bmp", bytes);
    Platform::NullKit null;
    ASSERT_EQ(null.Init(), 0);
    std::vector<int> handles(8, -7);
    int result = null.CreateDividedImageFromMemory(bytes.data(), bytes.size(), c.total, c.columns, c.rows, c.width,
                                                   c.height, true, handles.data());
    CheckLoadResult(null, c, result, handles);
    // A successful load from memory has filled in handles, so the marks must be restored before
    // the second load is judged.
    handles.assign(8, -7);
    result = null.LoadDividedImage(path, c.total, c.columns, c.rows, c.width, c.height, handles.data());
    CheckLoadResult(null, c, result, handles);
    null.Shutdown();
}

INSTANTIATE_TEST_SUITE_P(Pictures, SdlKitLoad, ::testing::ValuesIn(LoadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HeadlessKit, MissingFileAndNullInputsFail) {
    int handle = -7;
    EXPECT_EQ(kit->LoadDividedImage((TempDir() / "no-such-file.bmp").string(), 1, 1, 1, 8, 8, &handle), -1);
    // The size is not zero here, so the refusal has to come from the null pointer itself.
    EXPECT_EQ(kit->CreateDividedImageFromMemory(nullptr, 100, 1, 1, 1, 8, 8, true, &handle), -1);
    const auto good = GoodSheet();
    // The picture is good, so the missing place for the handles is the one thing to refuse.
    EXPECT_EQ(kit->CreateDividedImageFromMemory(good.data(), good.size(), 1, 1, 1, 8, 8, true, nullptr), -1);
    EXPECT_EQ(handle, -7);
    int w = 0;
    EXPECT_EQ(kit->GetImageSize(-1, &w, &w), -1);
    EXPECT_EQ(kit->GetImageSize(12345, &w, &w), -1);
}

TEST_F(HeadlessKit, FramesAreNumberedRowByRow) {
    const Rgb cells[2][2] = {{Red, Green}, {Blue, White}};
    // Each cell is 4x4: pixel (5, 2) falls in row 0, column 1 and is green.
    const auto bmp = MakeBmp(8, 8, [&cells](int x, int y) { return cells[y / 4][x / 4]; });
    const std::string path = WriteTemp("grid.bmp", bmp);
    int handles[4] = {-1, -1, -1, -1};
    ASSERT_EQ(kit->LoadDividedImage(path, 4, 2, 2, 4, 4, handles), 0);
    const Rgb expected[4] = {Red, Green, Blue, White};
    for (int k = 0; k < 4; ++k) {
        // Frames are laid ten pixels apart, leaving six black columns between them for the width
        // check at the end of the loop.
        kit->DrawImage(k * 10, 0, handles[k], false);
        // Opposite corners of the frame, so a cut that is off by a pixel in either direction picks
        // up the neighbouring cell's colour.
        for (const auto& [dx, dy] : {std::pair{0, 0}, std::pair{3, 3}}) {
            EXPECT_TRUE(Near(kit->ReadPixel(k * 10 + dx, dy), expected[k], 0)) << "frame " << k;
        }
        EXPECT_EQ(kit->ReadPixel(k * 10 + 4, 0), 0u) << "frame " << k << " is 4 pixels wide";
    }
}

TEST_F(HeadlessKit, ScreenshotIsAPngOfTheSurface) {
    Fill(Background);
    kit->DrawBox(0, 0, 32, 48, kit->GetColor(200, 10, 20), true);
    // One white pixel at (5, 7), so a screenshot that is shifted or upside down is told from a
    // right one.
    kit->DrawBox(5, 7, 6, 8, kit->GetColor(255, 255, 255), true);
    const std::string path = (TempDir() / "shot.png").string();
    // Removes the picture of an earlier run, which could otherwise be read back in place of one
    // that was not written. A missing file is no error here.
    std::filesystem::remove(path);
    ASSERT_EQ(kit->SaveScreenshot(path), 0);
    // Read it back through the picture loader and draw it on a cleared surface.
    int handle = -1;
    ASSERT_EQ(kit->LoadDividedImage(path, 1, 1, 1, Width, Height, &handle), 0);
    // Clears the original drawing, so the colours read below must come from the file.
    kit->ClearScreen();
    kit->DrawImage(0, 0, handle, false);
    EXPECT_TRUE(Near(kit->ReadPixel(5, 7), White, 0));
    EXPECT_TRUE(Near(kit->ReadPixel(31, 47), Rgb{200, 10, 20}, 0));
    EXPECT_TRUE(Near(kit->ReadPixel(32, 0), Background, 0));
    EXPECT_TRUE(Near(kit->ReadPixel(63, 47), Background, 0));

    // The folder does not exist, and the kit is expected to report that rather than create it.
    EXPECT_EQ(kit->SaveScreenshot((TempDir() / "no-such-dir" / "shot.png").string()), -1);
}

// ---- Clock --------------------------------------------------------------------------------------

struct ClockCase {
    const char* name;
    std::uint32_t start;
    // Milliseconds passed to Sleep one after the other; an empty list checks the start value
    // alone.
    std::vector<int> sleeps;
    std::int32_t expected;
};

class SdlKitClock : public HeadlessKit, public ::testing::WithParamInterface<ClockCase> {};

TEST_P(SdlKitClock, AdvancesOnlyBySleepAndWrapsAt31Bits) {
    SdlKitOptions options;
    options.clockStart = GetParam().start;
    // Shuts down the kit made by SetUp and starts one whose clock begins at the case's value.
    StartKit(options);
    const std::int32_t before = kit->GetMilliseconds();
    // A full round of frame calls without a Sleep: if one of them read real time, the check after
    // them could see the clock move.
    kit->ProcessMessages();
    kit->ClearScreen();
    kit->Present();
    EXPECT_EQ(kit->GetMilliseconds(), before) << "only Sleep moves the simulated clock";
    for (int ms : GetParam().sleeps) {
        kit->Sleep(ms);
    }
    EXPECT_EQ(kit->GetMilliseconds(), GetParam().expected);
}

// The clock runs modulo 2^31 and so stays non-negative as a signed 32-bit number. 0x7FFFFFFE + 3
// is 0x80000001, which leaves 1, and a start of 0xFFFFFFFF loses its top bit. Sleeps of zero or
// less do not turn it back.
const ClockCase ClockCases[] = {
    {"Start", 0, {}, 0},
    {"OneMsSleeps", 0, {1, 1, 1}, 3},
    {"LongSleep", 1000, {16}, 1016},
    {"ZeroAndNegativeSleeps", 5, {0, -5}, 5},
    {"UpToTheTop", 0x7FFFFFFE, {1}, 0x7FFFFFFF},
    {"WrapsToZero", 0x7FFFFFFF, {1}, 0},
    {"WrapsPastZero", 0x7FFFFFFE, {3}, 1},
    {"StartMaskedTo31Bits", 0xFFFFFFFFu, {}, 0x7FFFFFFF},
};

INSTANTIATE_TEST_SUITE_P(Sleeps, SdlKitClock, ::testing::ValuesIn(ClockCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Input --------------------------------------------------------------------------------------

TEST_F(HeadlessKit, InputFilterSeesDeviceBitsAndDecidesWhatTheGameReads) {
    EXPECT_EQ(kit->GetButtonBits(), 0) << "headless devices are silent";
    EXPECT_FALSE(kit->IsEscapeHeld());

    std::vector<std::int32_t> seen;
    std::int32_t scripted = Platform::BitDown | Platform::ButtonBitFor(1);
    // The filter receives the device state and its return value replaces it. It captures locals by
    // reference, so changing scripted later changes what the kit reports without setting the
    // filter again.
    kit->SetInputFilter([&](std::int32_t device) {
        seen.push_back(device);
        return scripted;
    });
    EXPECT_EQ(kit->GetButtonBits(), scripted);
    EXPECT_FALSE(kit->IsEscapeHeld());
    scripted = Platform::BitEscape;
    EXPECT_TRUE(kit->IsEscapeHeld());
    // One filter call for each of the three queries made since it was set, the escape query
    // included.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], 0);

    // Takes the filter off while the locals it refers to still exist; the kit is a fixture member
    // and outlives this test body.
    kit->SetInputFilter(nullptr);
    EXPECT_EQ(kit->GetButtonBits(), 0);
}

// ---- Text ---------------------------------------------------------------------------------------

TEST_F(HeadlessKit, TextIsTintedAndStartsAtItsTopLeft) {
    // Depends on a font installed on the machine, so a missing one stops the test with a hint
    // instead of a puzzling pixel count.
    ASSERT_TRUE(kit->HasFont()) << "install fonts-vlgothic or fonts-ipafont-gothic";
    // Halves green alone: 200 * 128 / 255 = 100, which is the bound used below with one to spare
    // for rounding. Blue is 0 in the text colour and must stay 0.
    kit->SetDrawBright(255, 128, 255);
    kit->DrawText(10, 12, kit->GetColor(255, 200, 0), "Aあ字");
    // Counts the lit pixels so the checks in the loop cannot pass on an empty surface. The text
    // must keep right of and below its start, and within 24 rows.
    int lit = 0;
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            const Color c = kit->ReadPixel(x, y);
            if (c == 0) {
                continue;
            }
            ++lit;
            EXPECT_GE(x, 10);
            EXPECT_GE(y, 12);
            EXPECT_LT(y, 12 + 24);
            EXPECT_EQ(B(c), 0);
            EXPECT_LE(G(c), 100 + 1) << "green 200 at brightness 128";
        }
    }
    EXPECT_GT(lit, 20);
}

TEST_F(HeadlessKit, TextCacheSurvivesManyStringsAndRepeats) {
    ASSERT_TRUE(kit->HasFont());
    for (int i = 0; i < 600; ++i) {
        // 300 different strings, each drawn twice with 299 others in between, so entries are
        // pushed out and made again if the cache holds fewer than that.
        kit->DrawText(0, 0, kit->GetColor(255, 255, 255), "score " + std::to_string(i % 300));
    }
    kit->ClearScreen();
    kit->DrawText(0, 0, kit->GetColor(255, 255, 255), "score 0");
    // The first string again, after all the others: it must still appear on the cleared surface,
    // whether it was kept or has to be made anew.
    EXPECT_FALSE(AllBlack());
    kit->DrawText(0, 0, kit->GetColor(255, 255, 255), "");
    // The bytes FF and FE occur in no valid UTF-8 text. These last two draws have no expected
    // picture; the test just has to get through them.
    kit->DrawText(0, 0, kit->GetColor(255, 255, 255), "\xFF\xFE bad utf-8");
}

TEST_F(HeadlessKit, MissingFontDrawsNothing) {
    SdlKitOptions options;
    options.fontPath = (TempDir() / "no-such-font.ttf").string();
    StartKit(options);
    // Init has succeeded inside StartKit, so a missing font must not keep the kit from starting;
    // it only leaves text out.
    EXPECT_FALSE(kit->HasFont());
    kit->DrawText(10, 10, kit->GetColor(255, 255, 255), "Wadamoku");
    EXPECT_TRUE(AllBlack());
}

// ---- Sound --------------------------------------------------------------------------------------

// A headless kit with its mixer open on SDL's dummy audio driver.
class HeadlessSoundKit : public HeadlessKit {
protected:
    // Takes the default options in place of SoundOff; StartKit still makes the kit headless.
    void SetUp() override { StartKit(SdlKitOptions{}); }
};

TEST_F(HeadlessKit, WithoutSoundNothingLoadsAndEverySoundCallIsHarmless) {
    EXPECT_EQ(kit->AudioDriverName(), "");
    // The file is a good one that loads with sound on, so the refusal comes from the sound being
    // off.
    EXPECT_EQ(kit->LoadSound(WriteTemp("silence-off.wav", SilentWav(800)), 3), -1);
    EXPECT_EQ(kit->LoadMusic(WriteTemp("music-off.wav", SilentWav(800))), -1);
    kit->PlaySound(0, Platform::PlayLoop, true);
    kit->PlayMusic(0, Platform::PlayLoop);
    kit->SetMusicVolume(100);
    kit->PauseSound(true);
    EXPECT_EQ(kit->SoundPlayCount(0), 0);
}

TEST_F(HeadlessSoundKit, SoundsOverlapUpToTheirBuffersAndStop) {
    EXPECT_EQ(kit->AudioDriverName(), "dummy");
    const std::string wav = WriteTemp("silence.wav", SilentWav(800));
    const int a = kit->LoadSound(wav, 3);
    // The same file loaded twice must give two handles with separate channels, which the count for
    // b below relies on.
    const int b = kit->LoadSound(wav, 3);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    ASSERT_NE(a, b);
    kit->SetSoundVolume(128, a);
    // Looping plays never end by themselves, so the counts do not depend on timing.
    for (int i = 0; i < 4; ++i) {
        kit->PlaySound(a, Platform::PlayLoop, true);
        // The count goes 1, 2, 3 and then stays at 3, the number of buffers given at loading.
        EXPECT_EQ(kit->SoundPlayCount(a), std::min(i + 1, 3));
    }
    EXPECT_EQ(kit->SoundPlayCount(b), 0) << "a sound plays on its own channels only";
    kit->StopSound(a);
    EXPECT_EQ(kit->SoundPlayCount(a), 0);

    kit->SetNextPlayVolume(10, b);
    kit->PlaySound(b, Platform::PlayLoop, true);
    // The last argument asks for a restart. With it false and the sound already looping, the call
    // must not begin a second play.
    kit->PlaySound(b, Platform::PlayLoop, false);
    EXPECT_EQ(kit->SoundPlayCount(b), 1) << "a play that does not restart leaves a sounding one alone";
    kit->StopSound(b);

    // Handles that were not given out: the calls must do nothing, and the count for such a handle
    // is 0.
    kit->PlaySound(-1, Platform::PlayBack, true);
    kit->StopSound(99);
    EXPECT_EQ(kit->SoundPlayCount(99), 0);
}

TEST_F(HeadlessSoundKit, LongSoundsShareTheMusicStreamOnePlayAtATime) {
    // Nine seconds: streamed, not decoded; two seconds: decoded onto channels as usual.
    const int longA = kit->LoadSound(WriteTemp("long-a.wav", SilentWav(9 * 8000)), 3);
    const int longB = kit->LoadSound(WriteTemp("long-b.wav", SilentWav(9 * 8000)), 3);
    const int shortOne = kit->LoadSound(WriteTemp("short.wav", SilentWav(2 * 8000)), 3);
    const int music = kit->LoadMusic(WriteTemp("music-long.wav", SilentWav(9 * 8000)));
    ASSERT_GE(longA, 0);
    ASSERT_GE(longB, 0);
    ASSERT_GE(shortOne, 0);
    ASSERT_GE(music, 0);
    // Counts in a fixed order, long A, long B, short, so each expectation below shows at once what
    // a call did to all three.
    auto counts = [&] {
        return std::vector<int>{kit->SoundPlayCount(longA), kit->SoundPlayCount(longB), kit->SoundPlayCount(shortOne)};
    };
    // Both sounds are loaded with three buffers and played twice. For the long one the second play
    // takes over from the first, because there is a single stream.
    kit->PlaySound(longA, Platform::PlayLoop, true);
    kit->PlaySound(longA, Platform::PlayLoop, true);
    kit->PlaySound(shortOne, Platform::PlayLoop, true);
    kit->PlaySound(shortOne, Platform::PlayLoop, true);
    EXPECT_EQ(counts(), (std::vector<int>{1, 0, 2})) << "a long sound plays once at a time, a short one overlaps";
    kit->PlaySound(longA, Platform::PlayLoop, false);
    EXPECT_EQ(counts(), (std::vector<int>{1, 0, 2}));
    kit->StopMusic();
    EXPECT_EQ(counts(), (std::vector<int>{1, 0, 2})) << "stopping the music leaves a long sound alone";
    kit->PlaySound(longB, Platform::PlayLoop, true);
    EXPECT_EQ(counts(), (std::vector<int>{0, 1, 2})) << "the next long sound takes the stream over";
    kit->StopSound(longA);
    EXPECT_EQ(counts(), (std::vector<int>{0, 1, 2})) << "stopping a long sound that is not sounding stops nothing";
    kit->PlayMusic(music, Platform::PlayLoop);
    EXPECT_EQ(counts(), (std::vector<int>{0, 0, 2})) << "the music takes the stream over";
    // Starts a long sound while the music holds the stream, then stops it, so stopping is also
    // tested right after a change of owner.
    kit->PlaySound(longA, Platform::PlayLoop, true);
    kit->StopSound(longA);
    kit->StopSound(shortOne);
    EXPECT_EQ(counts(), (std::vector<int>{0, 0, 0}));
}

TEST_F(HeadlessSoundKit, ALongSoundKeepsItsOwnVolumeAndTheMusicItsOwn) {
    // The stream's volume (the mixer's 0..128) follows whichever of the two sounds on it.
    const int piece = kit->LoadSound(WriteTemp("long-volume.wav", SilentWav(9 * 8000)), 3);
    const int music = kit->LoadMusic(WriteTemp("music-volume.wav", SilentWav(800)));
    ASSERT_GE(piece, 0);
    ASSERT_GE(music, 0);
    kit->SetMusicVolume(255);
    // 102 of 255 on the mixer's scale is 102 * 128 / 255 = 51.2, read back as 51.
    kit->SetSoundVolume(102, piece);
    kit->PlaySound(piece, Platform::PlayLoop, true);
    // An argument of -1 asks SDL_mixer for the current music volume without changing it.
    EXPECT_EQ(Mix_VolumeMusic(-1), 51);
    kit->SetMusicVolume(0);
    EXPECT_EQ(Mix_VolumeMusic(-1), 51) << "the music's volume waits for the music";
    kit->SetSoundVolume(255, piece);
    EXPECT_EQ(Mix_VolumeMusic(-1), 128) << "a sounding long sound takes its new volume at once";
    // 51 * 128 / 255 = 25.6 is expected as 26, so the conversion rounds to the nearest step
    // instead of cutting off. This volume holds for the coming play and must win over the 255 set
    // before.
    kit->SetNextPlayVolume(51, piece);
    kit->PlaySound(piece, Platform::PlayLoop, true);
    EXPECT_EQ(Mix_VolumeMusic(-1), 26) << "the next play's volume";
    // The 0 that was set while the long sound was playing takes effect now, which shows that it
    // was kept and not dropped.
    kit->PlayMusic(music, Platform::PlayLoop);
    EXPECT_EQ(Mix_VolumeMusic(-1), 0) << "the music plays at the music's volume";
    kit->StopMusic();
}

TEST_F(HeadlessSoundKit, BrokenOrMissingSoundFilesFail) {
    EXPECT_EQ(kit->LoadSound((TempDir() / "no-such.wav").string(), 3), -1);
    // Opens with a RIFF tag but holds nonsense after it, so looking at the first four bytes is not
    // enough to refuse it.
    EXPECT_EQ(kit->LoadSound(WriteTemp("garbage.wav", Garbage(500, "RIFF")), 3), -1);
    EXPECT_EQ(kit->LoadMusic((TempDir() / "no-such.mp3").string()), -1);
    const int music = kit->LoadMusic(WriteTemp("music.wav", SilentWav(800)));
    ASSERT_GE(music, 0);
    kit->SetMusicVolume(200);
    kit->PlayMusic(music, Platform::PlayLoop);
    kit->StopMusic();
    // A handle that was not given out; like the MIDI mode call after it, it has no expected result
    // beyond returning.
    kit->PlayMusic(music + 100, Platform::PlayLoop);
    kit->SetMidiMode(0);
}

// The null kit checks sound files as this kit does: it refuses the same files and gives handles
// for the rest (one kit at a time: both open the mixer).
TEST_F(HeadlessSoundKit, TheNullKitChecksSoundFilesAlike) {
    const std::string resource = WADAMOKU_RESOURCE_DIR;
    // The checks below refer to these files by position: 0 is missing, 3 and 4 come from the
    // resource folder, 6 is the nine-second file. Add new files at the end.
    const std::vector<std::string> paths = {
        (TempDir() / "no-such.wav").string(),
        WriteTemp("garbage-null.wav", Garbage(500, "RIFF")),
        WriteTemp("silent-null.wav", SilentWav(800)),
        resource + "/sound/on03.wav",
        resource + "/sound/furusato1.mp3",
        WriteTemp("garbage-null.mp3", Garbage(500, "XX")),
        WriteTemp("long-null.wav", SilentWav(9 * 8000)),
    };
    std::vector<bool> sounds;
    std::vector<bool> music;
    for (const std::string& path : paths) {
        // Each file is tried both as a sound and as music, whatever its kind. Only success is
        // kept, because the handle numbers of the two kits need not agree.
        sounds.push_back(kit->LoadSound(path, 3) >= 0);
        music.push_back(kit->LoadMusic(path) >= 0);
    }
    // Fixes the outcome for files that must load. Without this, two kits refusing everything would
    // count as agreeing.
    EXPECT_TRUE(sounds[3] && sounds[4] && music[4] && sounds[6]) << "the generated files load";
    EXPECT_FALSE(sounds[0] || music[0]) << "a missing file does not";
    kit->Shutdown();

    Platform::NullKit null;
    ASSERT_EQ(null.Init(), 0);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // Names the file in a failure message, since the comparison itself would print just true
        // or false.
        SCOPED_TRACE(paths[i]);
        EXPECT_EQ(null.LoadSound(paths[i], 3) >= 0, sounds[i]);
        EXPECT_EQ(null.LoadMusic(paths[i]) >= 0, music[i]);
    }
    null.Shutdown();
}

// ---- Life cycle and stray calls -----------------------------------------------------------------

TEST(SdlKitLifeCycle, CallsBeforeInitAndAfterShutdownAreHarmless) {
    SdlKitOptions options;
    options.headless = true;
    // Built directly instead of through the fixture, because the fixture's kit has been through
    // Init before a test body starts.
    SdlKit kit(options);
    kit.SetScreenMode(32, 32, 32, 60);
    // Before Init: nothing to draw on, no mixer; pictures may already be read.
    kit.ClearScreen();
    kit.DrawBox(0, 0, 10, 10, kit.GetColor(255, 255, 255), true);
    kit.DrawText(0, 0, 0xFFFFFF, "x");
    EXPECT_EQ(kit.ReadPixel(0, 0), 0u);
    EXPECT_EQ(kit.LoadSound("whatever.wav", 3), -1);
    EXPECT_EQ(kit.SaveScreenshot((TempDir() / "early.png").string()), -1);
    const auto bmp = SolidBmp(8, 8, Red);
    int early = -1;
    // Loading needs no Init, but the handle has to stay valid across the Init that follows.
    ASSERT_EQ(kit.CreateDividedImageFromMemory(bmp.data(), bmp.size(), 1, 1, 1, 8, 8, true, &early), 0);

    ASSERT_EQ(kit.Init(), 0);
    EXPECT_EQ(kit.Init(), 0) << "a second Init keeps the running kit";
    kit.DrawImage(0, 0, early, false);
    EXPECT_TRUE(Near(kit.ReadPixel(0, 0), Red, 0)) << "a picture read before Init draws after it";
    // Reading outside the surface gives 0, both left of it and at x = 32, the first column past a
    // width of 32.
    EXPECT_EQ(kit.ReadPixel(-1, 0), 0u);
    EXPECT_EQ(kit.ReadPixel(32, 0), 0u);

    EXPECT_EQ(kit.Shutdown(), 0);
    // The handle was good until Shutdown; using it now must do nothing, as must the sound call and
    // the second Shutdown.
    kit.DrawImage(0, 0, early, false);
    kit.PlaySound(0, Platform::PlayBack, true);
    EXPECT_EQ(kit.Shutdown(), 0);

    // The kit can start again; handles from before are gone.
    ASSERT_EQ(kit.Init(), 0);
    int w = 0;
    // Shutdown drops loaded pictures, and a new Init does not bring them back, so callers have to
    // load again after a restart.
    EXPECT_EQ(kit.GetImageSize(early, &w, &w), -1);
    kit.DrawImage(0, 0, early, false);
    EXPECT_EQ(kit.ReadPixel(0, 0), 0u);
}

TEST(SdlKitLifeCycle, WindowedModeDrawsIntoABackBufferOfTheScreenSize) {
    // The last argument 0 keeps a driver already set in the environment; the dummy driver is just
    // the default. It has to be set before Init, when SDL picks its video driver.
    setenv("SDL_VIDEODRIVER", "dummy", 0); // never open a real window from the tests
    // Default options, so this kit is not headless, unlike the ones made by the fixture.
    SdlKit kit;
    kit.SetWindowCaption("Wadamoku");
    kit.SetScreenMode(40, 30, 32, 60);
    kit.SetWaitVSync(false);
    ASSERT_EQ(kit.Init(), 0);
    EXPECT_FALSE(kit.IsHeadless());
    kit.SetDrawTargetBackBuffer();
    kit.ClearScreen();
    kit.DrawBox(10, 10, 20, 20, kit.GetColor(255, 128, 64), true);
    kit.Present();
    // The box is read after Present, so drawing code may count on the back buffer still holding
    // the last frame.
    EXPECT_TRUE(Near(kit.ReadPixel(10, 10), Rgb{255, 128, 64}, 0)) << "presenting keeps the back buffer";
    EXPECT_EQ(kit.ReadPixel(39, 29), 0u);
    // The surface is 40 wide, so x = 40 is the first column outside and reads as 0.
    EXPECT_EQ(kit.ReadPixel(40, 0), 0u);
    EXPECT_EQ(kit.SaveScreenshot((TempDir() / "windowed.png").string()), 0);
    EXPECT_EQ(kit.GetButtonBits(), 0) << "no key is down";
    EXPECT_EQ(kit.ProcessMessages(), 0);
    EXPECT_EQ(kit.Shutdown(), 0);
}

TEST_F(HeadlessKit, MessageBoxGoesToStderrHeadless) {
    ::testing::internal::CaptureStderr();
    kit->ShowMessageBox("DirectXの初期化に失敗しました", "Init Error");
    const std::string err = ::testing::internal::GetCapturedStderr();
    // The caption comes first and the text second, the reverse of the argument order, with a line
    // end after them. The comparison is exact, so any other output to stderr during the call fails
    // it.
    EXPECT_EQ(err, "Init Error: DirectXの初期化に失敗しました\n");
}

TEST_F(HeadlessKit, GeneratorIsSeededAndBounded) {
    kit->SeedRandom(42);
    std::vector<int> first;
    for (int i = 0; i < 50; ++i) {
        first.push_back(kit->GetRandom(10));
        // Both bounds are included: GetRandom(10) may return 0 and 10, eleven values in all.
        EXPECT_GE(first.back(), 0);
        EXPECT_LE(first.back(), 10);
    }
    kit->SeedRandom(42);
    for (int i = 0; i < 50; ++i) {
        // The same seed must repeat the whole sequence, so nothing else may draw numbers from the
        // generator between the calls.
        EXPECT_EQ(kit->GetRandom(10), first[static_cast<std::size_t>(i)]);
    }
    // The range 0 to 0 holds one value; a generator that divides by its argument would stumble
    // here.
    EXPECT_EQ(kit->GetRandom(0), 0);
}

// ---- The bounded cache behind the text ----------------------------------------------------------

TEST(LruCache, EvictsTheLeastRecentlyUsedAndReleasesIt) {
    Platform::LruCache<std::string, std::shared_ptr<int>> cache(3);
    // The test keeps its own reference, so the use count is 2 while the cache holds the value and
    // falls to 1 once the cache lets go of it.
    auto a = std::make_shared<int>(1);
    cache.Insert("a", a);
    cache.Insert("b", std::make_shared<int>(2));
    cache.Insert("c", std::make_shared<int>(3));
    ASSERT_NE(cache.Find("a"), nullptr); // "a" is now the most recent, "b" the least
    // The fourth entry in a cache of three pushes out "b". "a" is older but was looked up just
    // before, and a lookup counts as a use.
    cache.Insert("d", std::make_shared<int>(4));
    EXPECT_EQ(cache.Find("b"), nullptr);
    EXPECT_NE(cache.Find("a"), nullptr);
    EXPECT_EQ(cache.Size(), 3u);

    cache.Insert("c", std::make_shared<int>(30)); // replacing refreshes without growing
    // Find returns a pointer to the stored value, which is itself a shared pointer, hence the two
    // dereferences.
    EXPECT_EQ(**cache.Find("c"), 30);
    EXPECT_EQ(cache.Size(), 3u);
    // By now the order from newest to oldest is c, a, d: "a" was looked up after "d" went in, and
    // "c" was replaced after that. So "e" pushes out "d" and "f" pushes out "a".
    cache.Insert("e", std::make_shared<int>(5));
    cache.Insert("f", std::make_shared<int>(6));
    EXPECT_EQ(cache.Find("a"), nullptr);
    EXPECT_EQ(a.use_count(), 1) << "an evicted value is destroyed";

    cache.Clear();
    EXPECT_EQ(cache.Size(), 0u);
    EXPECT_EQ(cache.Find("f"), nullptr);
}

} // namespace
