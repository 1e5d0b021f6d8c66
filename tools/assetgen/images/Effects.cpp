// Small play-field pictures: splashes, the landing star, the strike gauge and the hook.
#include "images/Painters.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace assetgen {

namespace {

constexpr double Pi = std::numbers::pi;

const Rgb Foam = Hex("#ffffff");
const Rgb Spray = Hex("#bfeaff");
const Rgb WaterLine = Hex("#5fb4e8");
const Rgb WaterDark = Hex("#2a6fb0");

// A droplet: a small round blob with a darker rim, clipped to its 64x64 cell.
void Droplet(Canvas& c, int cellY, double x, double y, double r) {
    if (y - r < 0 || y + r > 64) {
        return;
    }
    c.FillCircle(x, cellY + y, r + 0.8, WaterDark);
    c.FillCircle(x, cellY + y, r, Spray);
    c.Set(static_cast<int>(x - r * 0.4), static_cast<int>(cellY + y - r * 0.4), Foam);
}

// An elliptic ring (the pond is seen at a flat angle, so rings are four times wider than tall), drawn as
// one-pixel arcs; the back half is left out where the fish stands (|x| < gap).
void Ring(Canvas& c, int cellY, double cx, double cy, double rx, Rgb colour, double gap, double dash) {
    double ry = rx / 3.2;
    int steps = static_cast<int>(rx * 8);
    for (int i = 0; i < steps; ++i) {
        double a = 2 * Pi * i / steps;
        double x = cx + rx * std::cos(a);
        double y = cy + ry * std::sin(a);
        if (std::sin(a) < 0 && std::fabs(x - cx) < gap) {
            continue;
        }
        if (dash > 0 && std::fmod(a * rx, dash * 2) > dash) {
            continue;
        }
        c.Set(static_cast<int>(x), cellY + static_cast<int>(y), colour);
    }
}

} // namespace

Canvas PaintStar() {
    Canvas c(64, 64, Black);
    // A five-pointed star, white at the heart and warm yellow towards the points, in a soft round glow.
    std::vector<Point> star;
    for (int i = 0; i < 10; ++i) {
        double a = -Pi / 2 + i * Pi / 5;
        double r = (i % 2 == 0) ? 27.0 : 11.5;
        star.push_back({32 + r * std::cos(a), 32 + r * std::sin(a)});
    }
    auto inside = [&](double x, double y) {
        bool in = false;
        for (std::size_t i = 0, j = star.size() - 1; i < star.size(); j = i++) {
            if ((star[i].y > y) != (star[j].y > y) &&
                x < (star[j].x - star[i].x) * (y - star[i].y) / (star[j].y - star[i].y) + star[i].x) {
                in = !in;
            }
        }
        return in;
    };
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            double px = x + 0.5;
            double py = y + 0.5;
            double r = std::hypot(px - 32, py - 32);
            double edge = 1e9;
            for (std::size_t i = 0; i < star.size(); ++i) {
                edge = std::min(edge, SegmentDistance({px, py}, star[i], star[(i + 1) % star.size()]));
            }
            double cover = inside(px, py) ? std::min(1.0, edge + 0.5) : std::max(0.0, 0.5 - edge);
            double glow =
                std::clamp(0.75 * std::exp(-r * r / 260.0) + 0.3 * std::exp(-edge / 3.0) * (1 - cover), 0.0, 1.0);
            Rgb out = Scale(Hex("#ffb030"), glow * std::clamp((31 - r) / 6.0, 0.0, 1.0));
            Rgb face = Mix(White, Hex("#ffe060"), std::clamp((r - 5) / 18.0, 0.0, 1.0));
            // A thin darker rim inside the edge gives the star a clear shape when it spins.
            if (inside(px, py) && edge < 1.6) {
                face = Mix(face, Hex("#ffa020"), 0.7);
            }
            out = Mix(out, face, cover);
            c.Set(x, y, out);
        }
    }
    return c;
}

Canvas PaintSplash01() {
    Canvas c(64, 512);
    for (int f = 0; f < 8; ++f) {
        int cy = f * 64;
        // Two rings growing outwards half a cycle apart, so frame 7 leads back into frame 0.
        for (int k = 0; k < 2; ++k) {
            double phase = std::fmod(f / 8.0 + k * 0.5, 1.0);
            double rx = 13 + phase * 17;
            Rgb colour = phase < 0.45 ? Foam : (phase < 0.8 ? Spray : WaterLine);
            Ring(c, cy, 32, 33, rx, colour, 12, phase > 0.6 ? 3.0 : 0.0);
            if (phase < 0.5) {
                Ring(c, cy, 32, 34, rx - 1.5, WaterLine, 12, 0.0);
            }
        }
        // Little sparkles of foam at the fish's sides.
        for (int k = 0; k < 3; ++k) {
            double a = (f + k * 3) * 0.9;
            int x = 32 + static_cast<int>(std::cos(a) * 15);
            int y = 33 + static_cast<int>(std::sin(a) * 3);
            if (std::fabs(x - 32.0) > 11) {
                c.Set(x, cy + y, Foam);
            }
        }
    }
    return c;
}

Canvas PaintSplash02() {
    Canvas c(64, 512);
    // Spray thrown up as the fish leaves the water: a column and droplets on ballistic paths.
    struct Drop {
        double vx, vy, r;
    };
    Drop drops[14];
    for (int i = 0; i < 14; ++i) {
        drops[i] = {(Hash01(i, 1, 21) - 0.5) * 3.2, -(3.5 + Hash01(i, 2, 21) * 3.5), 1.0 + Hash01(i, 3, 21) * 1.6};
    }
    for (int f = 0; f < 8; ++f) {
        int cy = f * 64;
        double t = f + 1.0;
        // The column of water: tall and narrow at first, sinking back.
        double h = std::max(0.0, 26 * std::sin(std::min(1.0, t / 5.0) * Pi) - f * 1.5);
        if (h > 1) {
            c.FillEllipse(32, cy + 58 - h / 2, 4.5 - f * 0.3, h / 2 + 1, WaterDark);
            c.FillEllipse(32, cy + 58 - h / 2, 3.5 - f * 0.3, h / 2, Spray);
            c.FillEllipse(31, cy + 58 - h / 2, 1.2, h / 2 - 1, Foam);
        }
        for (int i = 0; i < 14; ++i) {
            double x = 32 + drops[i].vx * t * 2.0;
            double y = 58 + drops[i].vy * t * 2.0 + 0.45 * t * t * 2.0;
            Droplet(c, cy, x, y, drops[i].r * (1.0 - f / 12.0));
        }
        // The disturbed surface at the foot of the spray.
        Ring(c, cy, 32, 58, 8 + f * 2.2, f < 5 ? Foam : Spray, 0, f > 4 ? 2.0 : 0.0);
    }
    return c;
}

Canvas PaintSplash03() {
    Canvas sheet(64, 512);
    // The crown splash of a fish falling back: a ring of spikes rising and collapsing, drops flung out.
    for (int f = 0; f < 8; ++f) {
        // Each frame is painted on its own so that the outline pass touches only this frame.
        Canvas c(64, 64);
        const int cy = 0;
        double t = f / 7.0;
        double crownH = 22 * std::sin(std::min(1.0, (f + 1) / 8.0 * 1.5) * Pi) * (1 - t * 0.4);
        double rx = 9 + t * 12;
        if (crownH > 1) {
            // The hollow left by the fish, then the crown's wall rising from the rim in jagged points.
            c.FillEllipse(32, cy + 56, rx + 2, 4, WaterDark);
            c.FillEllipse(32, cy + 56, rx, 3, WaterLine);
            for (int x = static_cast<int>(32 - rx); x <= static_cast<int>(32 + rx); ++x) {
                double a = std::acos(std::clamp((x + 0.5 - 32) / rx, -1.0, 1.0));
                double base = 56 + 3 * std::sin(a);
                double jag = std::pow(std::fabs(std::cos(a * 4.5)), 4.0);
                double h = crownH * (0.45 + 0.55 * jag) * (0.6 + 0.4 * std::sin(a));
                for (int y = static_cast<int>(base - h); y <= static_cast<int>(base); ++y) {
                    double rel = (base - y) / std::max(h, 1.0);
                    c.Set(x, cy + y, rel > 0.8 ? Foam : (rel > 0.3 ? Spray : WaterLine));
                }
                if (jag > 0.9) {
                    Droplet(c, cy, x + (x - 32) * 0.3 * t, base - h - 3 - t * 8, 1.4);
                }
            }
            c.Outline(Key, WaterDark);
            c.FillEllipse(32, cy + 58, rx + 1, 2, Foam);
        }
        Ring(c, cy, 32, 56, rx + 4 + t * 6, t < 0.6 ? Foam : Spray, 0, t > 0.5 ? 2.5 : 0.0);
        if (f >= 5) {
            Ring(c, cy, 32, 56, rx - 2, Spray, 0, 2.0);
        }
        sheet.Blit(c, 0, f * 64, false);
    }
    return sheet;
}

Canvas PaintMarker() {
    Canvas c(256, 128);
    const Rgb dim = Hex("#3a4a66");
    const Rgb dimRim = Hex("#1a2030");
    for (int f = 0; f < 8; ++f) {
        int ox = (f % 4) * 64;
        int oy = (f / 4) * 64;
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                double dx = x + 0.5 - 32;
                double dy = y + 0.5 - 32;
                double r = std::hypot(dx, dy);
                if (r < 19 || r > 29) {
                    continue;
                }
                // Segment k runs clockwise from the top, with a small gap between segments.
                double a = std::atan2(dx, -dy);
                if (a < 0) {
                    a += 2 * Pi;
                }
                double pos = a / (2 * Pi) * 8;
                int k = static_cast<int>(pos);
                double frac = pos - k;
                if (frac < 0.08 || frac > 0.92) {
                    continue;
                }
                bool rim = r < 20 || r > 28 || frac < 0.14 || frac > 0.86;
                Rgb colour;
                if (k <= f) {
                    // Lit: from yellow-white for the first steps to hot orange for the last ones.
                    Rgb hot = Mix(Hex("#fff8a0"), Hex("#ff7a20"), k / 7.0);
                    colour = rim ? Mix(hot, Hex("#802000"), 0.55) : (r < 23 ? Mix(hot, White, 0.5) : hot);
                } else {
                    colour = rim ? dimRim : dim;
                }
                c.Set(ox + x, oy + y, colour);
            }
        }
        // A small crosshair dot at the hook.
        if (f == 7) {
            c.FillCircle(ox + 32, oy + 32, 3.5, Hex("#ffffff"));
            c.FillCircle(ox + 32, oy + 32, 2, Hex("#ff7a20"));
        }
    }
    return c;
}

Canvas PaintFishHook() {
    Canvas c(64, 64);
    const Rgb steel = Hex("#c9d3de");
    const Rgb light = Hex("#ffffff");
    const Rgb rim = Hex("#2b3443");
    // Shank from the eye straight down, the bend, and the point rising with a barb.
    auto pen = [&](Rgb colour, double w) {
        c.Line(32, 35, 32, 51, colour, w);
        for (int i = 0; i <= 24; ++i) {
            double a = Pi * i / 24.0;
            double x = 25.5 + 6.5 * std::cos(a);
            double y = 51 + 7 * std::sin(a);
            c.FillCircle(x, y, w / 2, colour);
        }
        c.Line(19, 51, 19, 43, colour, w);
        c.Line(19, 43, 22.5, 47.5, colour, w);
    };
    pen(rim, 4.2);
    pen(steel, 2.2);
    // The eye: a ring centred on the picture's centre, where the line is tied.
    c.FillCircle(32, 32, 4.2, rim);
    c.FillCircle(32, 32, 3.2, steel);
    c.FillCircle(32, 32, 1.6, rim);
    c.Set(32, 32, Key);
    c.Set(31, 32, Key);
    c.Set(31, 31, Key);
    c.Set(32, 31, Key);
    c.Set(29, 30, light);
    c.Set(31, 38, light);
    c.Set(31, 39, light);
    c.Set(31, 40, light);
    c.Set(23, 56, light);
    c.Set(24, 57, light);
    // A red whipping under the eye.
    c.FillRect(30, 36, 34, 38, Hex("#e03030"));
    c.FillRect(30, 36, 34, 37, Hex("#ff7060"));
    return c;
}

} // namespace assetgen
