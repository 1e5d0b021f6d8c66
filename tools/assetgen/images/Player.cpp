// The angler: a child in a straw hat holding a bamboo rod. Frames 0–3 stand and 4–7 walk facing right,
// 8–15 the same facing left. In every frame the feet are at the bottom centre (32, 64) and the rod's tip is
// the pixel (48, 16): the game hangs the line from there whichever way the angler faces.
#include "images/Painters.h"

#include <cmath>

namespace assetgen {

namespace {

const Rgb kSkin = Hex("#f8c890");
const Rgb kSkinShade = Hex("#e0a070");
const Rgb kHair = Hex("#3a2418");
const Rgb kStraw = Hex("#f0d070");
const Rgb kStrawShade = Hex("#c8a040");
const Rgb kBand = Hex("#e03030");
const Rgb kShirt = Hex("#ffffff");
const Rgb kShirtShade = Hex("#c8d8f0");
const Rgb kStripe = Hex("#3a8ae0");
const Rgb kShorts = Hex("#2a4a9a");
const Rgb kShortsShade = Hex("#1a3070");
const Rgb kSandal = Hex("#c83a2a");
const Rgb kOutline = Hex("#2a1a14");
const Rgb kBamboo = Hex("#d8b060");
const Rgb kBambooNode = Hex("#8a6028");

// Leg placement for one frame: horizontal offsets of the front and back foot, and a body bob.
struct Stride {
    int front;
    int back;
    int bob;
    bool blink;
};

// The figure facing right, without its arms and rod.
Canvas Figure(const Stride& s) {
    Canvas c(64, 64);
    int b = s.bob;
    // Legs: from the hips (y 51) to the feet (y 63).
    auto leg = [&](int dx, Rgb skin) {
        int hipX = 30 + (dx > 0 ? 1 : 0);
        int footX = 30 + dx;
        for (int y = 51 + b; y < 61; ++y) {
            double t = (y - 51.0 - b) / (10.0 - b);
            int x = static_cast<int>(std::lround(hipX + (footX - hipX) * t));
            c.FillRect(x, y, x + 3, y + 1, skin);
        }
        c.FillRect(footX - 1, 61, footX + 4, 64, kSandal);
        c.FillRect(footX + 3, 62, footX + 5, 64, kSandal);
    };
    leg(s.back, kSkinShade);
    leg(s.front, kSkin);
    // Shorts and shirt.
    c.FillRect(26, 46 + b, 38, 52 + b, kShorts);
    c.FillRect(26, 50 + b, 31, 52 + b, kShortsShade);
    c.FillRect(31, 48 + b, 32, 52 + b, kShortsShade);
    c.FillRect(26, 36 + b, 38, 47 + b, kShirt);
    c.FillRect(26, 36 + b, 29, 47 + b, kShirtShade);
    for (int y = 39 + b; y < 47 + b; y += 3) {
        c.FillRect(26, y, 38, y + 1, kStripe);
    }
    // Head with hair at the back of the neck.
    c.FillRect(26, 25 + b, 38, 36 + b, kSkin);
    c.FillRect(27, 36 + b, 37, 37 + b, kSkin);
    c.FillRect(25, 26 + b, 30, 33 + b, kHair);
    c.FillRect(30, 26 + b, 38, 28 + b, kHair);
    c.FillRect(34, 28 + b, 35, 29 + b, kHair);
    // Ear.
    c.FillRect(29, 30 + b, 31, 32 + b, kSkinShade);
    // Eye, cheek and mouth, facing right.
    if (s.blink) {
        c.FillRect(34, 31 + b, 37, 32 + b, kOutline);
    } else {
        c.FillRect(35, 30 + b, 37, 32 + b, kOutline);
        c.Set(36, 30 + b, kWhite);
    }
    c.FillRect(34, 33 + b, 36, 34 + b, Hex("#f89090"));
    c.Set(37, 34 + b, Hex("#a04030"));
    // Straw hat: crown and a wide brim, with a red band.
    c.FillRect(27, 19 + b, 37, 25 + b, kStraw);
    c.FillRect(28, 18 + b, 36, 19 + b, kStraw);
    c.FillRect(27, 23 + b, 37, 25 + b, kBand);
    c.FillRect(21, 25 + b, 44, 27 + b, kStraw);
    c.FillRect(21, 26 + b, 44, 27 + b, kStrawShade);
    c.FillRect(29, 20 + b, 31, 22 + b, Hex("#fff0b0"));
    return c;
}

// Arms and rod. Facing right both hands hold the grip in front; facing left the rod is carried over the
// shoulder behind the back, so the tip stays at (48, 16) either way.
void ArmsAndRod(Canvas& c, bool facingLeft, int bob) {
    const Rgb sleeve = kShirt;
    if (!facingLeft) {
        // Back arm, then rod, then front arm over it.
        c.FillRect(28, 38 + bob, 31, 42 + bob, kShirtShade);
        c.Line(30, 41 + bob, 38, 44 + bob, kSkinShade, 2.5);
        c.Line(38.5, 45, 45, 24, kBamboo, 2.2);
        c.Line(45, 24, 48.5, 16.5, kBamboo, 1.0);
        for (double t : {0.3, 0.6}) {
            c.Set(static_cast<int>(38.5 + (45 - 38.5) * t), static_cast<int>(45 + (24 - 45) * t), kBambooNode);
        }
        c.FillRect(33, 38 + bob, 36, 41 + bob, sleeve);
        c.Line(35, 40 + bob, 40, 42 + bob, kSkin, 2.5);
        c.FillRect(38, 41 + bob, 42, 44 + bob, kSkin);
    } else {
        // Mirrored figure faces left; the rod rests on the right shoulder, pointing back and up.
        c.Line(37, 38, 45, 24, kBamboo, 2.2);
        c.Line(45, 24, 48.5, 16.5, kBamboo, 1.0);
        c.Set(41, 31, kBambooNode);
        c.FillRect(33, 38 + bob, 37, 41 + bob, kShirtShade);
        c.FillRect(34, 36 + bob, 38, 40 + bob, kSkin);
        c.FillRect(28, 38 + bob, 31, 42 + bob, sleeve);
        c.Line(29, 41 + bob, 25, 45 + bob, kSkin, 2.5);
    }
}

} // namespace

Canvas PaintPlayer() {
    Canvas sheet(512, 128);
    const Stride strides[8] = {
        {2, -1, 0, false}, {2, -1, 0, false}, {2, -1, 1, false}, {2, -1, 0, true},
        {5, -4, 0, false}, {1, 0, 1, false},  {-3, 4, 0, false}, {1, 0, 1, false},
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
            frame.Outline(kKey, kOutline);
            // The rod tip itself, on top of the outline.
            frame.Set(48, 16, kBamboo);
            sheet.Blit(frame, k * 64, facing * 64, false);
        }
    }
    return sheet;
}

} // namespace assetgen
