// The team's emblem on white: a fish leaping over a breaking wave inside a round badge, with the name
// lettered underneath. The picture is cut into 6 x 8 tiles of 32 x 32 by the game.
#include "images/Painters.h"
#include "images/StrokeText.h"

#include <algorithm>
#include <cmath>

namespace assetgen {

Canvas PaintLogo() {
    Canvas c(192, 256, kWhite);
    const double cx = 96, cy = 96, r = 78;
    const Rgb navy = Hex("#1a3a8a");
    const Rgb blue = Hex("#2f7ad8");
    const Rgb sky = Hex("#d8f0ff");
    const Rgb red = Hex("#e8402a");
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 192; ++x) {
            double px = x + 0.5;
            double py = y + 0.5;
            double d = std::hypot(px - cx, py - cy);
            if (d > r + 1) {
                continue;
            }
            Rgb out = sky;
            // A red sun low behind the fish.
            if (std::hypot(px - 120, py - 70) < 26) {
                out = Hex("#ffb070");
            }
            // The wave: a great curl rising from the left, foam fingers along its lip.
            double waveTop = 128 - 34 * std::exp(-std::pow((px - 62) / 30.0, 2.0)) + 6 * std::sin(px / 9.0);
            if (py > waveTop) {
                double depth = py - waveTop;
                out = depth < 5 ? kWhite : (depth < 12 ? blue : navy);
                if (depth > 14 && std::fmod(px * 0.6 + depth, 12.0) < 2.0) {
                    out = blue; // flowing lines in the water
                }
            }
            // The curl's hollow.
            if (std::hypot(px - 70, py - 106) < 14 && py > 96) {
                out = sky;
            }
            out = Mix(out, navy, std::clamp(d - r + 0.5, 0.0, 1.0));
            if (d > r - 5) {
                out = navy; // the badge's rim
            }
            if (d > r - 3.5 && d < r - 2) {
                out = kWhite;
            }
            c.Set(x, y, Mix(c.Get(x, y), out, std::clamp(r + 0.5 - d, 0.0, 1.0)));
        }
    }
    // The leaping fish: an arched body, tail down on the left, head up on the right.
    auto inFish = [&](double px, double py) {
        double a = -0.6;
        double u = (px - 104) * std::cos(a) + (py - 80) * std::sin(a);
        double v = -(px - 104) * std::sin(a) + (py - 80) * std::cos(a);
        v -= 0.012 * u * u;
        double half = 12 * std::sqrt(std::max(0.0, 1 - std::pow(u / 34.0, 2.0)));
        bool body = std::fabs(u) < 34 && std::fabs(v) < half;
        bool tail = u < -28 && u > -50 && std::fabs(v) < (-28 - u) * 0.8 && !(u < -44 && std::fabs(v) < 6);
        bool fin = u > -12 && u < 12 && v < -half + 1 && v > -half - 9 + std::fabs(u) * 0.5;
        return std::pair<bool, double>{body || tail || fin, v / std::max(half, 1.0)};
    };
    for (int y = 20; y < 170; ++y) {
        for (int x = 20; x < 180; ++x) {
            auto [inside, rel] = inFish(x + 0.5, y + 0.5);
            if (inside) {
                c.Set(x, y, rel > 0.35 ? Hex("#ffe0c0") : red);
            } else if (inFish(x + 1.5, y + 0.5).first || inFish(x - 0.5, y + 0.5).first ||
                       inFish(x + 0.5, y + 1.5).first || inFish(x + 0.5, y - 0.5).first) {
                c.Set(x, y, navy);
            }
        }
    }
    // The fish's eye.
    c.FillCircle(124, 60, 3.2, navy);
    c.FillCircle(124, 60, 2.0, kWhite);
    c.FillCircle(124.6, 60.4, 1.0, navy);
    // Drops flung off the wave.
    for (int i = 0; i < 6; ++i) {
        c.FillCircle(44 + i * 9, 88 - (i % 3) * 7, 2.3, navy);
        c.FillCircle(44 + i * 9, 88 - (i % 3) * 7, 1.3, kWhite);
    }
    // Lettering under the badge.
    StrokeText text("WADAMOKU", 3.2, 1.5, 0.0);
    text.CentreOn(96, 214);
    for (int y = 196; y < 240; ++y) {
        for (int x = 0; x < 192; ++x) {
            double d = text.Distance(x + 0.5, y + 0.5);
            double cover = PenCoverage(d, 2.2);
            if (cover > 0) {
                c.Set(x, y, Mix(c.Get(x, y), navy, cover));
            }
        }
    }
    // A thin red rule with a dot, under the name.
    c.FillRect(40, 236, 152, 238, red);
    c.FillCircle(96, 237, 3, red);
    return c;
}

} // namespace assetgen
