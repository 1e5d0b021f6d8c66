// The pond scenery: the lower backdrop with banks and water, the spinning water texture, the footbridge
// and the ornamental frame of the menu screens.
#include "images/Painters.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace assetgen {

namespace {

constexpr double Pi = std::numbers::pi;

// The pond in back1: an ellipse centred 144 px below the top middle, 512 x 128 across.
constexpr double PondX = 320;
constexpr double PondY = 144;
constexpr double PondRx = 256;
constexpr double PondRy = 64;

double PondRadius(double x, double y) {
    double dx = (x - PondX) / PondRx;
    double dy = (y - PondY) / PondRy;
    return std::sqrt(dx * dx + dy * dy);
}

// Height of the skyline (hills and trees) above which the sky shows through, at column x.
double SkylineY(int x) {
    double hills = 26 + 10 * std::sin(x / 95.0 + 1.0) + 6 * std::sin(x / 41.0);
    return hills;
}

double TreeLineY(int x) {
    // Rounded tree crowns: the maximum of overlapping bumps.
    double best = 90;
    for (int k = -1; k < 24; ++k) {
        double cx = k * 30 + Hash01(k, 0, 61) * 16;
        double r = 12 + Hash01(k, 1, 61) * 12;
        double top = 52 - Hash01(k, 2, 61) * 14;
        double dx = (x - cx) / r;
        if (std::fabs(dx) < 1) {
            best = std::min(best, top + r * (1 - std::sqrt(1 - dx * dx)));
        }
    }
    return best;
}

void Reed(Canvas& c, double x, double baseY, double height, double lean, bool cattail) {
    const Rgb dark = Hex("#2f6a2a");
    const Rgb light = Hex("#6ab440");
    for (int i = 0; i < static_cast<int>(height); ++i) {
        double s = i / height;
        double px = x + lean * s * s;
        c.Set(static_cast<int>(px), static_cast<int>(baseY - i), i % 5 == 0 ? light : dark);
    }
    if (cattail) {
        double px = x + lean;
        double top = baseY - height;
        c.FillRect(static_cast<int>(px) - 1, static_cast<int>(top) + 2, static_cast<int>(px) + 2,
                   static_cast<int>(top) + 9, Hex("#6a3a1a"));
        c.FillRect(static_cast<int>(px) - 1, static_cast<int>(top) + 2, static_cast<int>(px), static_cast<int>(top) + 9,
                   Hex("#8a5228"));
    } else {
        // A blade leaf curling off to one side.
        for (int i = 0; i < static_cast<int>(height * 0.5); ++i) {
            double s = i / (height * 0.5);
            c.Set(static_cast<int>(x + (lean > 0 ? -1 : 1) * (s * s * 7)),
                  static_cast<int>(baseY - height * 0.3 - i * 0.8), light);
        }
    }
}

void Stone(Canvas& c, double x, double y, double r) {
    c.FillEllipse(x, y, r + 1, r * 0.62 + 1, Hex("#3d3a40"));
    c.FillEllipse(x, y, r, r * 0.62, Hex("#8d8a90"));
    c.FillEllipse(x - r * 0.25, y - r * 0.2, r * 0.6, r * 0.35, Hex("#b8b5ba"));
}

void LilyPad(Canvas& c, double x, double y, double r, bool flower) {
    c.FillEllipse(x, y + 1, r + 1, r * 0.4 + 1, Hex("#1d5a3a"));
    c.FillEllipse(x, y, r, r * 0.4, Hex("#3e9a48"));
    c.FillEllipse(x - r * 0.2, y - r * 0.1, r * 0.55, r * 0.2, Hex("#62c05a"));
    // The notch.
    c.FillPolygon({{x, y}, {x + r * 0.9, y - r * 0.3}, {x + r * 0.9, y + r * 0.05}}, Hex("#2a7ab8"));
    if (flower) {
        c.FillEllipse(x - 2, y - 3, 3, 2.5, Hex("#f070a8"));
        c.FillEllipse(x - 2, y - 4, 1.8, 2.2, Hex("#ffc0dc"));
        c.Set(static_cast<int>(x - 2), static_cast<int>(y - 3), Hex("#ffe060"));
    }
}

} // namespace

Canvas PaintBack1() {
    Canvas c(640, 256);
    const Rgb hillFar = Hex("#7fb0a0");
    const Rgb hillNear = Hex("#5f9a70");
    const Rgb treeDark = Hex("#2e6a3a");
    const Rgb treeMid = Hex("#3f8a42");
    const Rgb treeLight = Hex("#5aa84a");
    const Rgb grass = Hex("#78c250");
    const Rgb grassDark = Hex("#5aa83e");
    const Rgb grassLight = Hex("#98d868");
    const Rgb mud = Hex("#7a5a36");
    const Rgb mudDark = Hex("#5a4026");
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 640; ++x) {
            double pr = PondRadius(x + 0.5, y + 0.5);
            Rgb out = Key;
            if (y >= SkylineY(x)) {
                out = hillFar;
                if (y > SkylineY(x) + 6 + 4 * std::sin(x / 23.0)) {
                    out = hillNear;
                }
            }
            double tree = TreeLineY(x);
            if (y >= tree) {
                double n = Fbm(x / 6.0, y / 6.0, 62, 2);
                out = n > 0.62 ? treeLight : (n > 0.42 ? treeMid : treeDark);
                if (y < tree + 2) {
                    out = treeLight;
                }
            }
            if (y >= 64) {
                // Grass, darker far away and brighter near the viewer, with tufts from noise.
                double n = Fbm(x / 5.0, y / 3.0, 63, 2);
                out = n > 0.64 ? grassLight : (n < 0.36 ? grassDark : grass);
                if (y < 72) {
                    out = Mix(out, treeDark, 0.35);
                }
            }
            if (pr < 1.08 && y >= 60) {
                out = pr < 1.04 ? mudDark : mud;
                if (pr < 1.04 && y < PondY) {
                    out = mud;
                }
            }
            if (pr < 1.0) {
                // Water: the far part mirrors the trees, the near part is deeper blue.
                double t = (y - (PondY - PondRy)) / (2 * PondRy);
                Rgb deep = Hex("#2a64a8");
                Rgb far = Hex("#4a9ad0");
                out = Mix(far, deep, std::clamp(t * 1.2, 0.0, 1.0));
                double mirror =
                    (y - (PondY - PondRy * std::sqrt(std::max(0.0, 1 - std::pow((x - PondX) / PondRx, 2.0)))));
                if (mirror < 10 && mirror >= 0) {
                    out = Mix(out, Hex("#2e6a5a"), 0.55);
                }
                // Horizontal ripple highlights.
                double r = ValueNoise(x / 14.0, y / 1.5, 64);
                if (r > 0.78) {
                    out = Mix(out, Hex("#bfe6ff"), 0.6);
                } else if (r < 0.2) {
                    out = Mix(out, Hex("#1a4a88"), 0.4);
                }
                if (pr > 0.96) {
                    out = Mix(out, Hex("#d8f0ff"), 0.5); // the bright line where water meets the bank
                }
            }
            c.Set(x, y, out);
        }
    }
    // A few village roofs peeking out of the trees on the far bank.
    auto house = [&](int x, int y, Rgb roof) {
        c.FillRect(x + 3, y + 8, x + 25, y + 20, Hex("#efe6d0"));
        c.FillRect(x + 6, y + 12, x + 10, y + 17, Hex("#5a4030"));
        c.FillRect(x + 16, y + 12, x + 21, y + 16, Hex("#7ab0d8"));
        c.FillPolygon({{x - 2.0, y + 9.0}, {x + 6.0, y + 0.0}, {x + 22.0, y + 0.0}, {x + 30.0, y + 9.0}}, roof);
        c.Line(x - 2, y + 9, x + 30, y + 9, Scale(roof, 0.6));
        c.Line(x + 6, y, x + 22, y, Scale(roof, 1.3));
    };
    house(470, 44, Hex("#5a6a8a"));
    house(512, 50, Hex("#8a4a3a"));
    house(112, 48, Hex("#5a6a8a"));
    // Stones along the water's edge and reeds at both ends of the pond.
    for (int i = 0; i < 26; ++i) {
        double a = Pi * 2 * i / 26 + Hash01(i, 0, 65) * 0.2;
        double x = PondX + std::cos(a) * PondRx * 1.03;
        double y = PondY + std::sin(a) * PondRy * 1.06;
        if (std::sin(a) > -0.2 && Hash01(i, 1, 65) > 0.35) {
            Stone(c, x, y, 3 + Hash01(i, 2, 65) * 4);
        }
    }
    for (int side = 0; side < 2; ++side) {
        for (int i = 0; i < 18; ++i) {
            double x = side == 0 ? 40 + i * 3.3 + Hash01(i, side, 66) * 4 : 600 - i * 3.3 - Hash01(i, side, 66) * 4;
            double base = 150 + Hash01(i, 3 + side, 66) * 50;
            double h = 30 + Hash01(i, 5 + side, 66) * 40;
            Reed(c, x, base, h, (side == 0 ? 1 : -1) * (2 + Hash01(i, 7, 66) * 6), Hash01(i, 8 + side, 66) > 0.6);
        }
    }
    // Lily pads floating near the edges.
    const double pads[][4] = {{150, 110, 9, 1}, {168, 118, 6, 0}, {470, 100, 8, 0}, {500, 112, 10, 1},
                              {120, 170, 8, 0}, {520, 176, 9, 1}, {300, 196, 7, 0}};
    for (const auto& p : pads) {
        LilyPad(c, p[0], p[1], p[2], p[3] > 0);
    }
    // Flowers dotted in the near grass.
    for (int i = 0; i < 70; ++i) {
        int x = static_cast<int>(Hash01(i, 0, 67) * 640);
        int y = 70 + static_cast<int>(Hash01(i, 1, 67) * 186);
        if (PondRadius(x, y) < 1.15) {
            continue;
        }
        Rgb petal = Hash01(i, 2, 67) > 0.5 ? White : (Hash01(i, 3, 67) > 0.5 ? Hex("#ffe04a") : Hex("#ff8ab8"));
        c.Set(x, y, petal);
        c.Set(x - 1, y, petal);
        c.Set(x + 1, y, petal);
        c.Set(x, y - 1, petal);
        c.Set(x, y + 1, Hex("#3a8a30"));
    }
    return c;
}

Canvas PaintPond() {
    Canvas c(512, 512);
    for (int y = 0; y < 512; ++y) {
        for (int x = 0; x < 512; ++x) {
            double dx = x + 0.5 - 256;
            double dy = y + 0.5 - 256;
            double r = std::hypot(dx, dy);
            if (r > 255.5) {
                continue;
            }
            double a = std::atan2(dy, dx);
            // Concentric ripples bent into a slow spiral, with drifting caustic light.
            double ripple = std::sin(r / 9.0 - a * 3.0);
            double caustic = Fbm(x / 40.0, y / 40.0, 81, 3);
            double cell = std::fabs(std::sin(x / 17.0 + std::sin(y / 23.0) * 2.0) *
                                    std::sin(y / 19.0 + std::sin(x / 29.0) * 2.0));
            Rgb out = Hex("#3a86c8");
            if (ripple > 0.75) {
                out = Hex("#9ad4ff");
            } else if (ripple < -0.8) {
                out = Hex("#2a62a8");
            }
            if (cell < 0.08 && caustic > 0.45) {
                out = Hex("#e0f6ff");
            }
            // Fade to the plain water colour at the rim so the ellipse has no hard border.
            if (r > 200 && Hash01(x, y, 82) < (r - 200) / 56.0) {
                out = Hex("#3a86c8");
            }
            c.Set(x, y, out);
        }
    }
    return c;
}

Canvas PaintBridge() {
    Canvas c(128, 512);
    const Rgb woodLight = Hex("#d8a868");
    const Rgb wood = Hex("#b07a40");
    const Rgb woodDark = Hex("#7a4e26");
    const Rgb woodEdge = Hex("#4a2c14");
    Canvas tile(128, 64);
    // Under-structure: a beam and X braces between the posts.
    for (int p = 0; p < 2; ++p) {
        double x0 = p * 64 + 5;
        double x1 = x0 + 64;
        tile.Line(x0, 46, x1, 62, woodEdge, 3.5);
        tile.Line(x1, 46, x0, 62, woodEdge, 3.5);
        tile.Line(x0, 46, x1, 62, woodDark, 2);
        tile.Line(x1, 46, x0, 62, woodDark, 2);
    }
    tile.FillRect(0, 44, 128, 48, woodEdge);
    tile.FillRect(0, 45, 128, 47, woodDark);
    // Posts, from the hand rail down through the deck.
    for (int p = 0; p < 2; ++p) {
        int x = p * 64 + 2;
        tile.FillRect(x, 2, x + 7, 64, woodEdge);
        tile.FillRect(x + 1, 2, x + 6, 64, wood);
        tile.FillRect(x + 1, 2, x + 3, 64, woodLight);
        tile.FillRect(x, 1, x + 7, 3, woodLight);
    }
    // Hand rail and middle rail.
    tile.FillRect(0, 4, 128, 9, woodEdge);
    tile.FillRect(0, 5, 128, 8, wood);
    tile.FillRect(0, 5, 128, 6, woodLight);
    tile.FillRect(0, 17, 128, 20, woodEdge);
    tile.FillRect(0, 18, 128, 19, wood);
    // Deck: the walking surface seen slightly from above, plank seams across it, and the front beam.
    tile.FillRect(0, 28, 128, 34, woodLight);
    for (int x = 0; x < 128; x += 8) {
        tile.FillRect(x, 28, x + 1, 34, wood);
    }
    tile.FillRect(0, 27, 128, 28, woodEdge);
    tile.FillRect(0, 34, 128, 44, wood);
    tile.FillRect(0, 34, 128, 35, woodEdge);
    for (int y = 36; y < 44; y += 3) {
        for (int x = 0; x < 128; ++x) {
            if (Hash01(x / 6, y, 91) > 0.55) {
                tile.Set(x, y, woodDark);
            }
        }
    }
    tile.FillRect(0, 43, 128, 44, woodEdge);
    // Nail heads on the front beam.
    for (int x = 4; x < 128; x += 16) {
        tile.Set(x, 39, Hex("#3a3a40"));
    }
    // The posts stand in front of the rails.
    for (int p = 0; p < 2; ++p) {
        int x = p * 64 + 2;
        tile.FillRect(x, 2, x + 7, 44, woodEdge);
        tile.FillRect(x + 1, 3, x + 6, 43, wood);
        tile.FillRect(x + 1, 3, x + 3, 43, woodLight);
        tile.FillRect(x - 1, 0, x + 8, 3, woodEdge);
        tile.FillRect(x, 0, x + 7, 2, woodLight);
    }
    for (int f = 0; f < 8; ++f) {
        Canvas frame = tile;
        if (f > 0) {
            // A glint sliding along the wood from left to right: a narrow sheen on the boards and a
            // sparkle riding the hand rail.
            double centre = -6 + f * 19.0;
            for (int y = 0; y < 64; ++y) {
                for (int x = 0; x < 128; ++x) {
                    Rgb p = frame.Get(x, y);
                    if (p == Key || p == woodEdge) {
                        continue;
                    }
                    double d = std::fabs(x - centre + (y - 32) * 0.35);
                    if (d < 3.5) {
                        frame.Set(x, y, Mix(p, White, d < 1.5 ? 0.55 : 0.25));
                    }
                }
            }
            int sx = static_cast<int>(centre + 10);
            int sy = 6;
            frame.Set(sx, sy, White);
            for (int k = 1; k <= 2; ++k) {
                Rgb glow = k == 1 ? Hex("#fff4c0") : Hex("#ffe090");
                frame.Set(sx - k, sy, glow);
                frame.Set(sx + k, sy, glow);
                frame.Set(sx, sy - k, glow);
                frame.Set(sx, sy + k, glow);
            }
        }
        c.Blit(frame, 0, f * 64, false);
    }
    return c;
}

Canvas PaintBackCfg() {
    Canvas c(512, 256);
    // The window (transparent) the menus draw into: rounded rectangle.
    const double wx0 = 140, wy0 = 40, wx1 = 372, wy1 = 216, corner = 14;
    auto inWindow = [&](double x, double y, double grow) {
        double cx = std::clamp(x, wx0 + corner, wx1 - corner);
        double cy = std::clamp(y, wy0 + corner, wy1 - corner);
        double dx = x - cx;
        double dy = y - cy;
        if (x < wx0 - grow || x > wx1 + grow || y < wy0 - grow || y > wy1 + grow) {
            return false;
        }
        return std::hypot(dx, dy) <= corner + grow;
    };
    const Rgb plankA = Hex("#9a6a3a");
    const Rgb plankB = Hex("#8a5c30");
    const Rgb grain = Hex("#6e4624");
    const Rgb seam = Hex("#3e2614");
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 512; ++x) {
            // Boards: horizontal along top and bottom, vertical at the sides.
            bool side = x < wx0 - 6 || x > wx1 + 6;
            int along = side ? y : x;
            int across = side ? x : y;
            int board = across / 12;
            Rgb out = (board % 2) ? plankA : plankB;
            double g = ValueNoise(along / 24.0, across / 2.0 + board * 7, 101);
            if (g > 0.7) {
                out = grain;
            }
            if (across % 12 == 0) {
                out = seam;
            }
            if (across % 12 == 1) {
                out = Mix(out, Hex("#c89058"), 0.6);
            }
            c.Set(x, y, out);
        }
    }
    // Dark inner bevel, rope, then the window.
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 512; ++x) {
            double px = x + 0.5;
            double py = y + 0.5;
            if (inWindow(px, py, 0)) {
                c.Set(x, y, Key);
            } else if (inWindow(px, py, 6)) {
                // Rope: twisted strands drawn as diagonal stripes along the edge.
                double t = (px + py) / 4.0;
                bool strand = std::fmod(t, 2.0) < 1.0;
                c.Set(x, y, strand ? Hex("#f0d8a0") : Hex("#c8a060"));
                if (inWindow(px, py, 1) || !inWindow(px, py, 5)) {
                    c.Set(x, y, Hex("#6a4a20"));
                }
            } else if (inWindow(px, py, 10)) {
                c.Set(x, y, Hex("#2a1a0c"));
            }
        }
    }
    // Water plants at the four corners: reeds and round leaves.
    auto corner_plants = [&](double x, double y, int dir) {
        for (int i = 0; i < 6; ++i) {
            double bx = x + dir * i * 5;
            double h = 30 + Hash01(i, dir + 2, 102) * 24;
            for (int k = 0; k < static_cast<int>(h); ++k) {
                double s = k / h;
                int px = static_cast<int>(bx + dir * s * s * 8);
                c.Set(px, static_cast<int>(y - k), Hex("#2e6a2a"));
                c.Set(px + 1, static_cast<int>(y - k), Hex("#5aa840"));
            }
            if (i % 2 == 0) {
                int px = static_cast<int>(bx + dir * 8);
                c.FillRect(px - 1, static_cast<int>(y - h), px + 2, static_cast<int>(y - h + 8), Hex("#6a3a1a"));
            }
        }
        c.FillEllipse(x + dir * 18, y + 2, 14, 6, Hex("#1d5a3a"));
        c.FillEllipse(x + dir * 18, y + 1, 13, 5, Hex("#3e9a48"));
        c.FillEllipse(x + dir * 14, y, 6, 2, Hex("#62c05a"));
        c.FillEllipse(x + dir * 30, y - 3, 4, 3.5, Hex("#f070a8"));
        c.FillEllipse(x + dir * 30, y - 4, 2.4, 2.8, Hex("#ffc0dc"));
    };
    corner_plants(106, 246, 1);
    corner_plants(406, 246, -1);
    // Knots where the rope turns the top corners.
    for (double kx : {wx0 + 3, wx1 - 3}) {
        c.FillCircle(kx, wy0 + 3, 6, Hex("#6a4a20"));
        c.FillCircle(kx, wy0 + 3, 4.5, Hex("#e0c080"));
        c.Line(kx - 3, wy0 + 0.5, kx + 3, wy0 + 5.5, Hex("#a07840"), 1.5);
    }
    return c;
}

} // namespace assetgen
