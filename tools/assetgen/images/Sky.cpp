// The four sky layers of the play scene and the night pictures of the title.
#include "images/Painters.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace assetgen {

namespace {

struct SkyLook {
    Rgb zenith;
    Rgb horizon;
    Rgb cloudLight;
    Rgb cloudBody;
    Rgb cloudShade;
    double coverage; // 0..1, how much of the sky the clouds take
    int seed;
};

// Colour of a vertical gradient in three steps (pixel art: banded, not smooth).
Rgb Banded(Rgb top, Rgb bottom, double t, int bands) {
    double q = std::floor(std::clamp(t, 0.0, 0.999) * bands) / (bands - 1);
    return Mix(top, bottom, q);
}

// Cloud density at a point of a 256-wide layer, above 0 inside a cloud; repeats every 256 pixels across.
// Each cloud is a heap of round puffs on a flat base, its outline roughened a little by noise.
double CloudDensity(int x, int y, int seed, double coverage) {
    double best = -1;
    const int clouds = 3 + static_cast<int>(Hash01(seed, 0, 1) * 2);
    for (int k = 0; k < clouds; ++k) {
        double cx = (k + Hash01(seed, k, 2) * 0.5) * 256.0 / clouds;
        double base = 40 + Hash01(seed, k, 3) * 45;
        double width = 30 + Hash01(seed, k, 4) * 40;
        double dx = std::fmod(x - cx + 256 * 4 + 128, 256.0) - 128;
        if (std::fabs(dx) > width + 30) {
            continue;
        }
        for (int p = 0; p < 6; ++p) {
            double px = (p / 5.0 - 0.5) * width * 1.6 + (Hash01(seed * 7 + k, p, 5) - 0.5) * 10;
            double r =
                (10 + Hash01(seed * 7 + k, p, 6) * 12) * (1 - std::fabs(p / 5.0 - 0.5) * 0.8) * (0.6 + coverage * 0.8);
            double py = base - r * 0.6;
            double d = 1 - std::hypot(dx - px, (y - py) * 1.25) / r;
            if (y > base) {
                d = -1; // flat bottom
            }
            best = std::max(best, d);
        }
    }
    return best + (ValueNoise(x / 8.0, y / 6.0, seed, 32) - 0.5) * 0.18;
}

void PaintSkyLayer(Canvas& c, int oy, const SkyLook& look) {
    const double threshold = 0.0;
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 256; ++x) {
            Rgb out = Banded(look.zenith, look.horizon, std::pow(y / 127.0, 1.3), 12);
            double d = CloudDensity(x, y, look.seed, look.coverage);
            if (d > threshold) {
                out = look.cloudBody;
                if (CloudDensity(x, y + 5, look.seed, look.coverage) <= threshold) {
                    out = look.cloudShade;
                }
                if (CloudDensity(x + 3, y - 4, look.seed, look.coverage) <= threshold) {
                    out = look.cloudLight;
                }
            } else if (d > threshold - 0.06) {
                // A thin haze around each cloud softens its edge against the sky.
                out = Mix(out, look.cloudBody, 0.35);
            }
            c.Set(x, oy + y, out);
        }
    }
}

} // namespace

Canvas PaintBack2() {
    Canvas c(256, 512);
    const SkyLook day{Hex("#3f8ff0"), Hex("#bfe8ff"), Hex("#ffffff"), Hex("#eef6ff"), Hex("#b8cfe8"), 0.55, 11};
    const SkyLook afternoon{Hex("#4f7fd0"), Hex("#ffe2a8"), Hex("#fff6d8"), Hex("#f6dcb0"), Hex("#c8a890"), 0.5, 23};
    const SkyLook sunset{Hex("#3a3a8a"), Hex("#ff9a4a"), Hex("#ffd0a0"), Hex("#f08a80"), Hex("#9a5a8a"), 0.45, 37};
    PaintSkyLayer(c, 0, day);
    PaintSkyLayer(c, 128, afternoon);
    PaintSkyLayer(c, 256, sunset);
    // Night: deep blue, stars and a moon; this layer never drifts.
    const int oy = 384;
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 256; ++x) {
            c.Set(x, oy + y, Banded(Hex("#070b26"), Hex("#2a3c78"), std::pow(y / 127.0, 1.5), 10));
        }
    }
    for (int i = 0; i < 90; ++i) {
        int x = static_cast<int>(Hash01(i, 0, 5) * 256);
        int y = static_cast<int>(std::pow(Hash01(i, 1, 5), 1.6) * 100);
        double b = Hash01(i, 2, 5);
        c.Set(x, oy + y, b > 0.6 ? White : Hex("#a8b8e8"));
        if (b > 0.93 && y > 2) {
            c.Set(x - 1, oy + y, Hex("#8090c8"));
            c.Set(x + 1, oy + y, Hex("#8090c8"));
            c.Set(x, oy + y - 1, Hex("#8090c8"));
            c.Set(x, oy + y + 1, Hex("#8090c8"));
        }
    }
    // The moon with a soft halo.
    const double mx = 186, my = 30, mr = 11;
    for (int y = 0; y < 80; ++y) {
        for (int x = 140; x < 236; ++x) {
            double r = std::hypot(x + 0.5 - mx, y + 0.5 - my);
            if (r > mr && r < mr + 22) {
                double h = 1 - (r - mr) / 22;
                double q = std::floor(h * 4) / 4;
                c.Set(x, oy + y, Mix(c.Get(x, oy + y), Hex("#5870b8"), q * 0.7));
            }
        }
    }
    c.FillCircle(mx, oy + my, mr, Hex("#fff6d0"));
    c.FillCircle(mx + 3, oy + my + 3, 2.5, Hex("#e8dca8"));
    c.FillCircle(mx - 4, oy + my - 2, 2, Hex("#e8dca8"));
    c.FillCircle(mx - 1, oy + my + 6, 1.5, Hex("#e8dca8"));
    // A few thin night clouds low in the sky.
    for (int y = 70; y < 128; ++y) {
        for (int x = 0; x < 256; ++x) {
            double n = Fbm(x / 32.0, y / 6.0, 71, 3, 8);
            if (n > 0.66) {
                c.Set(x, oy + y, Mix(c.Get(x, oy + y), Hex("#4a5a98"), 0.6));
            }
        }
    }
    return c;
}

Canvas PaintTitle2() {
    Canvas c(512, 512, Black);
    const double mx = 340, my = 150, mr = 62;
    for (int y = 0; y < 512; ++y) {
        for (int x = 0; x < 512; ++x) {
            double r = std::hypot(x + 0.5 - mx, y + 0.5 - my);
            double glow = 0.55 * std::exp(-(r - mr) / 40.0) + 0.25 * std::exp(-(r - mr) / 120.0);
            if (r < mr) {
                glow = 1.0;
            }
            Rgb out = Scale(Hex("#6078c0"), std::clamp(glow, 0.0, 1.0));
            if (r < mr) {
                // Face of the moon with soft maria.
                double m = Fbm(x / 30.0, y / 30.0, 9, 2);
                double limb = std::sqrt(1 - std::pow(r / mr, 2.0));
                double shade = std::clamp((m - 0.5) * 2.5, 0.0, 0.3);
                out = Mix(Hex("#c8c0a0"), Hex("#fff8e0"), std::clamp(0.45 + limb * 0.55 - shade, 0.0, 1.0));
                out = Mix(out, Hex("#6078c0"), std::clamp((r - mr + 1.5) / 1.5, 0.0, 1.0));
            }
            // Moonlight on the water below: broken horizontal streaks narrowing towards the horizon.
            if (y > 300) {
                double t = (y - 300) / 212.0;
                double width = 20 + t * 90;
                double dx = std::fabs(x + 0.5 - mx) / width;
                double streak = ValueNoise(x / (6.0 + t * 10), y / 2.0, 17);
                if (dx < 1 && streak > 0.45 + dx * 0.4) {
                    double b = (1 - dx) * (0.5 + 0.5 * (1 - t));
                    out = Mix(out, Hex("#fff0c0"), b);
                }
            }
            c.Set(x, y, out);
        }
    }
    // A fish leaping across the moon, its silhouette dark against the light.
    auto fishBody = [&](double px, double py) {
        // Local frame of the fish: along its back arc, tilted upward to the right.
        double a = -0.5;
        double u = (px - 348) * std::cos(a) + (py - 152) * std::sin(a);
        double v = -(px - 348) * std::sin(a) + (py - 152) * std::cos(a);
        v -= 0.006 * u * u; // arched body
        double half = 11 * std::sqrt(std::max(0.0, 1 - std::pow(u / 32.0, 2.0)));
        bool body = u > -32 && u < 32 && std::fabs(v) < half;
        bool tail = u < -26 && u > -46 && std::fabs(v) < (-26 - u) * 0.7 && !(u < -40 && std::fabs(v) < (u + 46) * 1.2);
        bool fin = u > -10 && u < 10 && v < -half + 1 && v > -half - 8 + std::fabs(u) * 0.6;
        return body || tail || fin;
    };
    for (int y = 80; y < 260; ++y) {
        for (int x = 240; x < 440; ++x) {
            if (fishBody(x + 0.5, y + 0.5)) {
                c.Set(x, y, Hex("#101830"));
            }
        }
    }
    // Drops thrown off by the leap.
    for (int i = 0; i < 9; ++i) {
        double x = 282 + i * 8 + Hash01(i, 0, 3) * 6;
        double y = 236 - i * 3 - Hash01(i, 1, 3) * 16;
        c.FillCircle(x, y, 1.5 + Hash01(i, 2, 3) * 1.5, Hex("#c0d8ff"));
    }
    return c;
}

Canvas PaintTitle3() {
    Canvas c(512, 128);
    // Backdrop navy at the top edge (the title fills its background with this colour), waves below.
    const Rgb navy{0, 0, 95};
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 512; ++x) {
            double t = y / 127.0;
            Rgb water = Mix(Hex("#0a2a8a"), Hex("#0a5aa0"), std::pow(t, 0.7));
            // Wave rows: crests get taller and further apart towards the viewer.
            double rowH = 3 + t * 14;
            double phase = std::fmod(y / rowH + 0.0, 1.0);
            // A whole number of waves across the band, so that its left and right edges meet.
            double cycles = std::max(1.0, std::round(512.0 / (18.0 + t * 40)));
            double wave = std::sin((x * cycles / 512.0 + std::floor(y / rowH) * 0.37) * 2 * std::numbers::pi);
            double crestLine = 0.25 + 0.2 * wave;
            if (phase < crestLine && phase > crestLine - 0.12 - t * 0.06) {
                water = Mix(water, Hex("#7ac8ff"), 0.55 + 0.3 * (1 - t));
            } else if (phase < crestLine + 0.2) {
                water = Mix(water, Hex("#2a78d0"), 0.5);
            }
            // A faint navy horizon haze over the first rows, meeting the backdrop.
            water = Mix(water, navy, std::clamp(1 - y / 10.0, 0.0, 1.0));
            c.Set(x, y, water);
        }
    }
    // Sparkles of light on the water (repeat across: positions are taken modulo the width).
    for (int i = 0; i < 60; ++i) {
        int x = static_cast<int>(Hash01(i, 0, 41) * 512);
        int y = 8 + static_cast<int>(Hash01(i, 1, 41) * 110);
        int len = 2 + static_cast<int>(Hash01(i, 2, 41) * (2 + y / 16.0));
        for (int k = 0; k < len; ++k) {
            c.Set((x + k) % 512, y, Hex("#d8f0ff"));
        }
    }
    // Reeds standing in the water, dark against it, in clumps.
    for (int clump = 0; clump < 5; ++clump) {
        double cx = 40 + clump * 103 + Hash01(clump, 0, 43) * 40;
        int n = 4 + static_cast<int>(Hash01(clump, 1, 43) * 4);
        for (int i = 0; i < n; ++i) {
            double bx = cx + (i - n / 2.0) * 4 + Hash01(clump, i + 10, 43) * 3;
            double top = 10 + Hash01(clump, i + 30, 43) * 40;
            double lean = (Hash01(clump, i + 50, 43) - 0.5) * 10;
            for (int y = static_cast<int>(top); y < 128; ++y) {
                double s = (y - top) / (128 - top);
                double x = bx + lean * (1 - s) * (1 - s);
                int ix = static_cast<int>(std::floor(x));
                c.Set((ix + 512) % 512, y, Hex("#061a40"));
                if (s > 0.2) {
                    c.Set((ix + 513) % 512, y, Hex("#0b2a58"));
                }
            }
            if (Hash01(clump, i + 70, 43) > 0.5) {
                // A cattail head.
                for (int y = static_cast<int>(top) + 3; y < static_cast<int>(top) + 10; ++y) {
                    double x = bx + lean * std::pow(1 - (y - top) / (128 - top), 2.0);
                    int ix = static_cast<int>(std::floor(x));
                    c.Set((ix + 511) % 512, y, Hex("#2a1a20"));
                    c.Set((ix + 512) % 512, y, Hex("#3a2028"));
                    c.Set((ix + 513) % 512, y, Hex("#2a1a20"));
                }
            }
        }
    }
    return c;
}

} // namespace assetgen
