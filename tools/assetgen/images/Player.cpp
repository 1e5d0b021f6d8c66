// The angler: a child in a straw hat holding a bamboo rod. Frames 0–3 stand and 4–7 walk facing right,
// 8–15 the same facing left. In every frame the feet are at the bottom centre (32, 64) and the rod's tip is
// the pixel (48, 16): the game hangs the line from there whichever way the angler faces.
#include "images/Painters.h"

#include <cmath>
#include <string_view>

namespace assetgen {

namespace {

const Rgb Skin = Hex("#f8c890");
const Rgb SkinShade = Hex("#e0a070");
const Rgb Hair = Hex("#3a2418");
const Rgb Straw = Hex("#f0d070");
const Rgb StrawShade = Hex("#c8a040");
const Rgb Band = Hex("#e03030");
const Rgb Shirt = Hex("#ffffff");
const Rgb ShirtShade = Hex("#c8d8f0");
const Rgb Stripe = Hex("#3a8ae0");
const Rgb Shorts = Hex("#2a4a9a");
const Rgb ShortsShade = Hex("#1a3070");
const Rgb Sandal = Hex("#c83a2a");
const Rgb Outline = Hex("#2a1a14");
const Rgb Bamboo = Hex("#d8b060");
const Rgb BambooNode = Hex("#8a6028");

// Leg placement for one frame: horizontal offsets of the front and back foot, and a body bob.
struct Stride {
    int front;
    int back;
    int bob;
    bool blink;
};

// Head and body facing right, 25 columns wide with column 12 on the frame's centre line (x = 32), from the
// hat's crown (y = 18) down to the shorts (y = 50). Legs, arms and rod are drawn separately.
constexpr std::string_view UpperBody = R"(
........YYYYYYYY.........
.......YwwYYYYYYy........
.......YwYYYYYYYy........
.......YYYYYYYYYy........
.......RRRRRRRRRR........
..yYYYYRRRRRRRRRRYYYYYy..
.yYYYYYYYYYYYYYYYYYYYYYy.
..yyyyyyyyyyyyyyyyyyyyy..
......HHHHHHHHHHHHH......
.....HHHHHHSSSSSSSSS.....
.....HHHHHSSSSSSSEESs....
.....HHHHsSSSSSSSEESS....
.....HHHssSSSSSSSSSSS....
......HHHsSSSSSSSPPSS....
......HHSSSSSSSSSSSEs....
.......sSSSSSSSSSSSS.....
........sSSSSSSSSSs......
..........sSSSs..........
........TTTTTTTTTT.......
.......tTTTTTTTTTTT......
.......tBBBBBBBBBBB......
.......tTTTTTTTTTTT......
........tTTTTTTTTT.......
........BBBBBBBBBB.......
........tTTTTTTTTT.......
........tTTTTTTTTT.......
........BBBBBBBBBB.......
........tTTTTTTTTT.......
........NNNNNNNNNN.......
........NNNNNNNNNN.......
........NNNNNNNNNN.......
........nNNNNnNNNN.......
........nnNNnnNNNn.......
)";

constexpr std::string_view Palette = "Y#f0d070 y#c8a040 w#fff0b0 R#e03030 H#3a2418 S#f8c890 s#e0a070 E#2a1a14 "
                                     "P#f89090 T#ffffff t#c8d8f0 B#3a8ae0 N#2a4a9a n#1a3070";

// The figure facing right, without its arms and rod.
Canvas Figure(const Stride& s) {
    Canvas c(64, 64);
    int b = s.bob;
    // Legs: from the hips (y 51) down to the sandals (y 61..63).
    auto leg = [&](int dx, Rgb skin) {
        int hipX = 31 + (dx > 0 ? 1 : -1);
        int footX = 31 + dx;
        for (int y = 51; y < 61; ++y) {
            double t = (y - 51.0) / 10.0;
            int x = static_cast<int>(std::lround(hipX + (footX - hipX) * t));
            c.FillRect(x, y, x + 3, y + 1, skin);
        }
        c.FillRect(footX - 1, 61, footX + 4, 64, Sandal);
        c.FillRect(footX + 3, 62, footX + 5, 64, Sandal);
        c.FillRect(footX, 61, footX + 3, 62, Hex("#f06050"));
    };
    leg(s.back, SkinShade);
    leg(s.front, Skin);
    c.Pixmap(UpperBody, Palette, 20, 18 + b);
    if (s.blink) {
        c.FillRect(37, 28 + b, 39, 30 + b, Skin);
        c.FillRect(36, 29 + b, 39, 30 + b, Outline);
    } else {
        c.Set(38, 28 + b, White);
    }
    return c;
}

// Arms and rod. Facing right both hands hold the grip in front; facing left the rod is carried over the
// shoulder behind the back, so the tip stays at (48, 16) either way.
void ArmsAndRod(Canvas& c, bool facingLeft, int bob) {
    const Rgb sleeve = Shirt;
    if (!facingLeft) {
        // Back arm, then rod, then front arm over it.
        c.Line(29, 39 + bob, 38, 44 + bob, SkinShade, 2.5);
        c.Line(39, 47, 45, 26, Bamboo, 2.4);
        c.Line(45, 26, 48.5, 16.5, Bamboo, 1.0);
        c.Set(41, 40, BambooNode);
        c.Set(43, 33, BambooNode);
        c.FillRect(33, 37 + bob, 37, 41 + bob, sleeve);
        c.FillRect(33, 40 + bob, 37, 41 + bob, ShirtShade);
        c.Line(35, 41 + bob, 39, 42 + bob, Skin, 2.5);
        c.FillRect(38, 41 + bob, 42, 44 + bob, Skin);
    } else {
        // Mirrored figure faces left; the rod rests on the right shoulder, pointing back and up.
        c.Line(36, 41, 45, 26, Bamboo, 2.4);
        c.Line(45, 26, 48.5, 16.5, Bamboo, 1.0);
        c.Set(41, 33, BambooNode);
        c.FillRect(35, 37 + bob, 39, 41 + bob, ShirtShade);
        c.FillRect(36, 37 + bob, 40, 40 + bob, Skin);
        c.FillRect(26, 37 + bob, 30, 41 + bob, sleeve);
        c.Line(27, 41 + bob, 25, 46 + bob, Skin, 2.5);
    }
}

} // namespace

Canvas PaintPlayer() {
    Canvas sheet(512, 128);
    const Stride strides[8] = {
        {2, -3, 0, false}, {2, -3, 0, false}, {2, -3, 1, false}, {2, -3, 0, true},
        {5, -5, 0, false}, {1, -2, 1, false}, {-4, 4, 0, false}, {-1, 2, 1, false},
    };
    for (int facing = 0; facing < 2; ++facing) {
        for (int k = 0; k < 8; ++k) {
            Canvas frame = Figure(strides[k]);
            if (facing == 1) {
                frame = frame.Mirrored();
                // Mirroring moves the picture's centre column: shift back so the feet stay at x = 32.
                Canvas shifted(64, 64);
                shifted.Blit(frame, 1, 0);
                frame = shifted;
            }
            ArmsAndRod(frame, facing == 1, strides[k].bob);
            frame.Outline(Key, Outline);
            // The rod tip itself, on top of the outline.
            frame.Set(48, 16, Bamboo);
            sheet.Blit(frame, k * 64, facing * 64, false);
        }
    }
    return sheet;
}

} // namespace assetgen
