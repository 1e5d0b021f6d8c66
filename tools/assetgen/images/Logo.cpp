// The team's emblem on white: a fish leaping over a breaking wave inside a round badge, with the name
// lettered underneath. The picture is cut into 6 x 8 tiles of 32 x 32 by the game.
#include "images/Painters.h"
#include "images/StrokeText.h"

#include <algorithm>
#include <cmath>

namespace assetgen {

void PaintBadge(Canvas& c, double scale, double originX, double originY) {
    // Logical coordinates: the logo's pixels; canvas pixel (x, y) shows the logical point below.
    auto lx = [&](int x) { return (x + 0.5) / scale + originX; };
    auto ly = [&](int y) { return (y + 0.5) / scale + originY; };
    // The canvas pixels covering logical pixels [from, to).
    auto xs = [&](double from, double to, auto&& body) {
        const int x0 = std::max(0, static_cast<int>(std::floor((from - originX) * scale)));
        const int x1 = std::min(c.Width(), static_cast<int>(std::ceil((to - originX) * scale)));
        for (int x = x0; x < x1; ++x) {
            body(x);
        }
    };
    auto ys = [&](double from, double to, auto&& body) {
        const int y0 = std::max(0, static_cast<int>(std::floor((from - originY) * scale)));
        const int y1 = std::min(c.Height(), static_cast<int>(std::ceil((to - originY) * scale)));
        for (int y = y0; y < y1; ++y) {
            body(y);
        }
    };
    auto circle = [&](double x, double y, double radius, Rgb colour) {
        c.FillCircle((x - originX) * scale, (y - originY) * scale, radius * scale, colour);
    };
    const double cx = 96, cy = 96, r = 78;
    const Rgb navy = Hex("#1a3a8a");
    const Rgb blue = Hex("#2f7ad8");
    const Rgb sky = Hex("#d8f0ff");
    const Rgb red = Hex("#e8402a");
    ys(0, 200, [&](int y) {
        xs(0, 192, [&](int x) {
            double px = lx(x);
            double py = ly(y);
            double d = std::hypot(px - cx, py - cy);
            if (d > r + 1) {
                return;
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
                out = depth < 5 ? White : (depth < 12 ? blue : navy);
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
                out = White;
            }
            c.Set(x, y, Mix(c.Get(x, y), out, std::clamp((r + 0.5 - d) * scale, 0.0, 1.0)));
        });
    });
    // The leaping fish: an arched body, tail down in the wave on the left, head up on the right.
    // Body coordinates: u along the spine towards the head, v across it towards the belly.
    const double angle = -0.62;
    const double ox = 102, oy = 84;
    const double bendK = 0.006;
    auto toBody = [&](double px, double py, double& u, double& v) {
        u = (px - ox) * std::cos(angle) + (py - oy) * std::sin(angle);
        v = -(px - ox) * std::sin(angle) + (py - oy) * std::cos(angle);
        v -= bendK * u * u;
    };
    // 0 nothing, 1 back, 2 belly, 3 fin, 4 gill line.
    auto part = [&](double px, double py) {
        double u = 0;
        double v = 0;
        toBody(px, py, u, v);
        double half = 13 * std::sqrt(std::max(0.0, 1 - std::pow(u / 36.0, 2.0)));
        if (u > -30) {
            half = std::max(half, 0.0);
        }
        if (std::fabs(u) < 36 && std::fabs(v) < half) {
            if (std::fabs(u - 20 + v * v * 0.02) < 0.8 && v > -half * 0.7) {
                return 4;
            }
            if (u > -6 && u < 6 && v > 2 && v < 2 + (6 - std::fabs(u)) * 0.9) {
                return 3; // pectoral fin
            }
            return v > half * 0.3 ? 2 : 1;
        }
        // Tail: a fan from the narrow stem to a forked end.
        double waist = 3.5;
        if (u <= -30 && u > -54) {
            double t = (-30 - u) / 24.0;
            double spread = waist + t * 13;
            double fork = t > 0.7 ? (t - 0.7) / 0.3 * (1 - std::fabs(v) / spread) : 0;
            if (std::fabs(v) < spread && fork < 0.35) {
                return 3;
            }
        }
        if (u > -14 && u < 14 && v < -half + 1 && v > -half - 10 + std::fabs(u + 4) * 0.7) {
            return 3; // dorsal fin
        }
        if (u > -26 && u < -16 && v > half - 1 && v < half + 6 - std::fabs(u + 21) * 1.0) {
            return 3; // anal fin
        }
        return 0;
    };
    const Rgb finRed = Hex("#c02818");
    const Rgb cream = Hex("#ffe8c8");
    // The outline is one logical pixel wide, whatever the scale.
    ys(10, 180, [&](int y) {
        xs(10, 182, [&](int x) {
            const double px = lx(x);
            const double py = ly(y);
            int k = part(px, py);
            if (k != 0) {
                c.Set(x, y, k == 1 ? red : (k == 2 ? cream : (k == 3 ? finRed : navy)));
            } else if (part(px + 1, py) || part(px - 1, py) || part(px, py + 1) || part(px, py - 1)) {
                c.Set(x, y, navy);
            }
        });
    });
    // Scales: small arcs over the red back.
    ys(10, 180, [&](int y) {
        xs(10, 182, [&](int x) {
            double u = 0;
            double v = 0;
            toBody(lx(x), ly(y), u, v);
            if (part(lx(x), ly(y)) == 1 && u < 16 && u > -28) {
                double row = std::floor((v + 20) / 4.0);
                double cu = std::fmod(u + 40 + row * 2.5, 5.0);
                if (std::fabs(cu - 2.5) < 0.5 && std::fmod(v + 20, 4.0) > 1.5) {
                    c.Set(x, y, Hex("#ff7858"));
                }
            }
        });
    });
    // The eye, placed on the body.
    {
        double u = 27;
        double v = -3.5 + bendK * u * u;
        double ex = ox + u * std::cos(angle) - v * std::sin(angle);
        double ey = oy + u * std::sin(angle) + v * std::cos(angle);
        circle(ex, ey, 3.4, navy);
        circle(ex, ey, 2.3, White);
        circle(ex + 0.6, ey + 0.3, 1.2, navy);
    }
    // Drops flung off the wave.
    const double drops[][3] = {{40, 96, 3.2},  {50, 84, 2.6},   {60, 78, 3.0},
                               {34, 108, 2.4}, {148, 110, 2.8}, {156, 100, 2.2}};
    for (const auto& d : drops) {
        circle(d[0], d[1], d[2] + 1, navy);
        circle(d[0], d[1], d[2], White);
    }
}

Canvas PaintLogo() {
    Canvas c(192, 256, White);
    PaintBadge(c, 1.0, 0.0, 0.0);
    const Rgb navy = Hex("#1a3a8a");
    const Rgb red = Hex("#e8402a");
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
