// The shared drawing routines: what they ask the kit to draw, to the pixel.
#include "ResourceFixture.h"

#include "resource/DrawRoutines.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

class DrawRoutines : public ResourceTest::ResourceFixture {
protected:
    // The fake kit is told that any file exists before the font images are loaded. Calls made
    // while loading are cleared at the end, so that tests count their own draws alone. If the
    // ASSERT fails, gtest skips the test body.
    void SetUp() override {
        ResourceFixture::SetUp();
        kit.anyFileExists = true;
        std::int32_t count = 0;
        ASSERT_EQ(Resource::LoadImageEntry(16, &count), 0); // ascii8
        image100x60 = kit.AddImage(100, 60);
        kit.ClearCalls();
    }
    int image100x60 = -1;
};

struct DrawCase {
    const char* label;
    // Takes the image as an argument because the table is built before a fixture has added one and
    // its handle is known.
    std::function<void(int image)> draw;
    const char* op;
    std::vector<long long> ints; // the recorded integer arguments; the image handle as -2
};

const Platform::Color Red = 0xFF0000;

// Rotated corners are worked out from the centre and then truncated. For box_rotated, corner (-50,
// -30) turned by 0.3 is (-38.9, -43.4), which gives (262, 157). For image_turned_squeezed_turned
// the same turned corner is scaled to (-77.8, -21.7), turned by 0.2 to (-71.9, -36.7) and lands on
// (229, 164).
const DrawCase DrawCases[] = {
    // Integer halves: 101 / 2 = 50 on both sides.
    {"box_unrotated_odd_size",
     [](int) { Resource::DrawRotatedBox(300, 200, 101, 61, Red, 0.0, true); },
     "DrawBox",
     {250, 170, 350, 230, Red, 1}},
    {"box_rotated",
     [](int) { Resource::DrawRotatedBox(300, 200, 100, 60, Red, 0.3, false); },
     "DrawQuadrangle",
     {262, 157, 356, 187, 338, 243, 244, 213, Red, 0}},
    // Truncation toward zero, not floor: a corner at -0.9 px stays on the centre.
    {"box_rotated_tiny",
     [](int) { Resource::DrawRotatedBox(10, 10, 2, 2, Red, 0.1, true); },
     "DrawQuadrangle",
     {10, 9, 11, 10, 10, 11, 9, 10, Red, 1}},
    {"image_stretched",
     [](int h) { Resource::DrawScaledRotatedImage(300, 200, 2.0, 0.5, 0.0, 0.0, h); },
     "DrawExtendImage",
     {200, 185, 400, 215, -2, 1}},
    {"image_squeezed_and_turned",
     [](int h) { Resource::DrawScaledRotatedImage(300, 200, 1.0, 0.25, 0.3, 0.0, h); },
     "DrawModiImage",
     {262, 190, 356, 197, 338, 210, 244, 203, -2, 1}},
    // Turned by the first angle, squeezed, then turned by the second (swapping the two angles
    // gives (224, 156), (407, 223), (376, 244), (193, 177)).
    {"image_turned_squeezed_turned",
     [](int h) { Resource::DrawScaledRotatedImage(300, 200, 2.0, 0.5, 0.3, 0.2, h); },
     "DrawModiImage",
     {229, 164, 412, 215, 371, 236, 188, 185, -2, 1}},
    {"image_equal_scales",
     [](int h) { Resource::DrawScaledRotatedImage(300, 200, 1.5, 1.5, 0.3, 0.2, h); },
     "DrawRotatedImageAt",
     {300, 200, 50, 30, -2, 1, 0}},
    {"part_whole_frame_scaled",
     [](int) {
         // The position is the centre of the whole frame, not of the part: the left edge is 100 -
         // 16 * 2 = 68 and the right edge 68 + 32 * 2 = 132.
         Resource::DrawImagePart(100, 100, 32, 16, 2.0, Resource::ImageFrame{9, 32, 32});
     },
     "DrawRectExtendImage",
     {68, 68, 132, 100, 0, 0, 32, 16, 9, 1}},
    // Odd frame: 33 / 2 = 16; the part's far edge -26.5 truncates to -26.
    {"part_negative_truncates_toward_zero",
     [](int) {
         Resource::DrawImagePart(-10, 0, 5, 3, 1.5, Resource::ImageFrame{9, 33, 9});
     },
     "DrawRectExtendImage",
     {-34, -6, -26, -1, 0, 0, 5, 3, 9, 1}},
};

class DrawRoutineCase : public DrawRoutines, public ::testing::WithParamInterface<DrawCase> {};

// Keeps the calls whose name starts with Draw and expects exactly one, so an extra draw fails as
// well as a wrong one.
TEST_P(DrawRoutineCase, DrawsExactlyThis) {
    const DrawCase& c = GetParam();
    c.draw(image100x60);
    std::vector<Platform::FakeCall> draws;
    for (const Platform::FakeCall& call : kit.calls) {
        if (call.op.rfind("Draw", 0) == 0) {
            draws.push_back(call);
        }
    }
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].op, c.op);
    std::vector<long long> want = c.ints;
    // Puts the real handle in place of -2. The swap covers the whole list, so no case may use -2
    // as a coordinate.
    for (long long& v : want) {
        if (v == -2) {
            v = image100x60;
        }
    }
    EXPECT_EQ(draws[0].ints, want);
}

INSTANTIATE_TEST_SUITE_P(DrawRoutines, DrawRoutineCase, ::testing::ValuesIn(DrawCases),
                         [](const ::testing::TestParamInfo<DrawCase>& info) { return std::string(info.param.label); });

// The table compares integers alone; here the real arguments are checked, and the angle must be
// the sum 0.3 + 0.2.
TEST_F(DrawRoutines, EqualScalesTurnOnceByBothAngles) {
    Resource::DrawScaledRotatedImage(300, 200, 1.5, 1.5, 0.3, 0.2, image100x60);
    const auto draws = kit.CallsOf("DrawRotatedImageAt");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_DOUBLE_EQ(draws[0].reals[0], 1.5);
    EXPECT_DOUBLE_EQ(draws[0].reals[1], 0.5);
}

// One glyph draw as (x, y, glyph handle).
struct Glyph {
    long long x;
    long long y;
    long long handle;
    bool operator==(const Glyph&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Glyph& g) {
    return os << "(" << g.x << "," << g.y << " #" << g.handle << ")";
}

class FontText : public DrawRoutines {
protected:
    std::vector<Glyph> Glyphs() const {
        std::vector<Glyph> out;
        for (const Platform::FakeCall& c : kit.CallsOf("DrawRotatedImage")) {
            out.push_back({c.ints[0], c.ints[1], c.ints[2]});
        }
        return out;
    }
    // The font images start at the space, code 32, so 'A' (65) is entry 33.
    static long long HandleOf(char ch) { return Resource::ascii8[static_cast<unsigned char>(ch) - 32].handle; }
};

// With an advance of 6 the space takes the pen from 16 to 22, so B is centred at 26.
TEST_F(FontText, SpaceAdvancesWithoutDrawing) {
    Resource::DrawFontText(10, 20, 6, 0, 1.0, "A B");
    // Cells at the pen; each glyph is centred at pen + (4, 4).
    EXPECT_EQ(Glyphs(), (std::vector<Glyph>{{14, 24, HandleOf('A')}, {26, 24, HandleOf('B')}}));
}

// The z is the ninth byte, so its pen has moved eight times: 8 * 5 + 4 = 44 and 8 * 2 + 4 = 20.
TEST_F(FontText, BytesOutsidePrintableAsciiAreSkippedButAdvance) {
    // 0x7F, a byte of 200, a two-byte character and a control byte: each takes one advance.
    Resource::DrawFontText(0, 0, 5, 2, 1.0, "!\x7F~\xC8\xE3\x81\x82\t%s", "z");
    EXPECT_EQ(Glyphs(), (std::vector<Glyph>{{4, 4, HandleOf('!')}, {14, 8, HandleOf('~')}, {44, 20, HandleOf('z')}}));
}

// The third glyph is at 100 + 2 * 12 + 4 = 128: the scale of 2 changes neither the advance nor the
// offset of 4.
TEST_F(FontText, FormatsAndPassesTheScaleUnrotatedTransparentUnflipped) {
    Resource::DrawFontText(100, 50, 12, 0, 2.0, "%03d", 7);
    const auto draws = kit.CallsOf("DrawRotatedImage");
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[2].ints, (std::vector<long long>{128, 54, HandleOf('7'), 1, 0}));
    EXPECT_DOUBLE_EQ(draws[2].reals[0], 2.0);
    EXPECT_DOUBLE_EQ(draws[2].reals[1], 0.0);
}

// With an advance of 1, the last of the 511 glyphs has its pen at 510.
TEST_F(FontText, LongTextIsCutAt511Characters) {
    const std::string text(600, 'x');
    Resource::DrawFontText(0, 0, 1, 0, 1.0, "%s", text.c_str());
    const auto draws = kit.CallsOf("DrawRotatedImage");
    ASSERT_EQ(draws.size(), 511u);
    EXPECT_EQ(draws.back().ints[0], 510 + 4);
}

} // namespace
