// The pictures that are mostly lettering: the bitmap font sheet, the multiplier bubbles, the system
// messages, the menu words and the arrow.
#include "images/Painters.h"
#include "images/PixelFont.h"
#include "images/StrokeText.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace assetgen {

namespace {

// Paints stroke lettering additively onto a black picture: a soft halo, an outline ring and a filled face
// whose colour runs from top to bottom. Values are pixels.
struct GlowStyle {
    double halfWidth;    // pen half width of the face
    double ring;         // width of the outline ring around the face (0: none)
    double halo;         // reach of the soft halo beyond the ring
    Rgb top;             // face colour at the top of the letters
    Rgb bottom;          // face colour at the bottom
    Rgb ringColour;      // outline ring
    Rgb haloColour;      // halo at full strength
    bool hollow = false; // face left dark: only ring and halo
};

void PaintGlowText(Canvas& c, const StrokeText& text, double top, double height, const GlowStyle& s, int x0, int y0,
                   int x1, int y1) {
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            double d = text.Distance(x + 0.5, y + 0.5);
            double reach = s.halfWidth + s.ring + s.halo;
            if (d > reach + 1) {
                continue;
            }
            double t = std::clamp((y + 0.5 - top) / height, 0.0, 1.0);
            Rgb face = Mix(s.top, s.bottom, t);
            Rgb out = Black;
            if (s.halo > 0) {
                double h = std::clamp(1.0 - (d - s.halfWidth - s.ring) / s.halo, 0.0, 1.0);
                out = Scale(s.haloColour, h * h);
            }
            if (s.ring > 0) {
                double ringCover = PenCoverage(d, s.halfWidth + s.ring);
                out = Mix(out, s.ringColour, ringCover);
            }
            double faceCover = PenCoverage(d, s.halfWidth);
            if (s.hollow) {
                out = Mix(out, Black, faceCover * 0.85);
            } else {
                out = Mix(out, face, faceCover);
            }
            c.Set(x, y, out);
        }
    }
}

} // namespace

Canvas PaintAscii8() {
    Canvas c(128, 64);
    const Rgb ink = White;
    const Rgb shadow = Hex("#1c2438");
    for (int k = 0; k < 95; ++k) {
        char ch = static_cast<char>(32 + k);
        int ox = (k % 16) * 8;
        int oy = (k / 16) * 8;
        // A dark drop shadow one pixel right and down keeps the white letters legible on sky and water.
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                if (GlyphInk(ch, x, y)) {
                    c.Set(ox + x, oy + y, ink);
                } else if (GlyphInk(ch, x - 1, y - 1) || GlyphInk(ch, x - 1, y) || GlyphInk(ch, x, y - 1)) {
                    c.Set(ox + x, oy + y, shadow);
                }
            }
        }
    }
    return c;
}

Canvas PaintHelp() {
    Canvas c(128, 128);
    const Rgb outline = Hex("#3a1c10");
    for (int frame = 0; frame <= 8; ++frame) {
        Canvas cell(32, 32);
        // A round speech bubble with a small tail pointing down at the fish.
        Rgb fill = frame == 0 ? Hex("#fff36a") : Hex("#ffffff");
        Rgb shade = frame == 0 ? Hex("#f0b020") : Hex("#c8d8f0");
        cell.FillEllipse(16, 13, 12.5, 10.5, shade);
        cell.FillEllipse(15.5, 12, 11.5, 9.5, fill);
        cell.FillPolygon({{12, 19}, {20, 19}, {15, 28}}, shade);
        cell.FillPolygon({{13, 18}, {19, 18}, {15, 26}}, fill);
        cell.Set(9, 7, White);
        cell.Set(10, 6, White);
        cell.Set(11, 6, White);
        cell.Outline(Key, outline);
        if (frame == 0) {
            // A bold red "!".
            Rgb red = Hex("#e8202a");
            cell.FillRect(14, 4, 18, 15, red);
            cell.FillRect(15, 15, 17, 16, red);
            cell.FillRect(14, 17, 18, 20, red);
            cell.FillRect(17, 4, 18, 15, Hex("#b01018"));
        } else {
            Rgb red = Hex("#e8302a");
            Rgb dark = Hex("#901010");
            std::string digit(1, static_cast<char>('1' + frame));
            // "x" from the small font and the digit twice as large, with a darker shadow.
            DrawPixelText(cell, "x", 5, 5, dark, 5, 2);
            DrawPixelText(cell, "x", 4, 4, red, 5, 2);
            DrawPixelText(cell, digit, 15, 6, dark, 5, 2);
            DrawPixelText(cell, digit, 14, 5, red, 5, 2);
        }
        c.Blit(cell, (frame % 4) * 32, (frame / 4) * 32, false);
    }
    return c;
}

Canvas PaintSysMes() {
    Canvas c(512, 512, Black);
    struct Message {
        const char* text;
        double unit;
    };
    const Message messages[] = {{"START!", 11.0}, {"CLEAR!", 11.0}, {"NEW RECORD!", 7.4}, {"TIME UP", 10.0}};
    for (int i = 0; i < 4; ++i) {
        const Message& m = messages[i];
        StrokeText text(m.text, m.unit, 1.5, 0.12);
        double cy = i * 128 + 64;
        text.CentreOn(256, cy);
        GlowStyle style{m.unit * 0.62,  m.unit * 0.30,  m.unit * 0.9,  White,
                        Hex("#a8a8a8"), Hex("#5a5a5a"), Hex("#303030")};
        PaintGlowText(c, text, cy - text.Height() / 2, text.Height(), style, 0, i * 128, 512, i * 128 + 128);
        // A white highlight stripe along the upper part of each letter.
        for (int y = i * 128; y < i * 128 + 128; ++y) {
            for (int x = 0; x < 512; ++x) {
                double rel = (y + 0.5 - (cy - text.Height() / 2)) / text.Height();
                if (rel > 0.05 && rel < 0.32 && text.Distance(x + 0.5, y + 0.5) < m.unit * 0.25) {
                    c.Set(x, y, White);
                }
            }
        }
    }
    return c;
}

Canvas PaintTitleMenu1() {
    Canvas c(256, 256, Black);
    const char* words[] = {"START", "CONFIG", "EXIT"};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 2; ++col) {
            StrokeText text(words[row], 3.5, 1.5, 0.1);
            double cx = col * 128 + 64;
            double cy = row * 64 + 32;
            text.CentreOn(cx, cy);
            GlowStyle still{2.2, 1.0, 7.0, White, Hex("#bfefff"), Hex("#60c8ff"), Hex("#1850a0")};
            GlowStyle moving{1.6, 1.4, 4.0, Black, Black, Hex("#90d8ff"), Hex("#102860"), true};
            PaintGlowText(c, text, cy - text.Height() / 2, text.Height(), col == 0 ? still : moving, col * 128,
                          row * 64, col * 128 + 128, row * 64 + 64);
            if (col == 1) {
                // Speed lines trailing to the left and right of the outlined word.
                for (int k = 0; k < 5; ++k) {
                    int y = static_cast<int>(cy - 8 + k * 4);
                    int len = 8 + static_cast<int>(Hash01(k, row, 7) * 10);
                    for (int x = 0; x < len; ++x) {
                        double a = 1.0 - static_cast<double>(x) / len;
                        c.Add(col * 128 + 4 + x, y, Hex("#4080c0"), 1.0 - a * 0.6);
                        c.Add(col * 128 + 123 - x, y, Hex("#4080c0"), 1.0 - a * 0.6);
                    }
                }
            }
        }
    }
    return c;
}

Canvas PaintTitleMenu2() {
    Canvas c(128, 64, Black);
    // A fat chevron pointing right with a soft halo.
    Point tip{46, 32};
    Point upper{22, 14};
    Point lower{22, 50};
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            Point p{x + 0.5, y + 0.5};
            double d = std::min(SegmentDistance(p, upper, tip), SegmentDistance(p, lower, tip));
            double halo = std::clamp(1.0 - (d - 5) / 9, 0.0, 1.0);
            Rgb out = Scale(Hex("#2060b0"), halo * halo);
            out = Mix(out, Hex("#80d8ff"), PenCoverage(d, 6.0));
            out = Mix(out, Hex("#ffffff"), PenCoverage(d, 3.5));
            c.Set(x, y, out);
        }
    }
    return c;
}

Canvas PaintTitle1() {
    Canvas c(512, 256, Black);
    StrokeText text("WADAMOKU", 9.0, 1.7, 0.14);
    text.CentreOn(256, 132);
    double top = 132 - text.Height() / 2;
    GlowStyle style{5.4, 2.6, 14.0, Hex("#fffbe0"), Hex("#ffb030"), Hex("#ff7020"), Hex("#3a1a50")};
    PaintGlowText(c, text, top, text.Height(), style, 0, 0, 512, 256);
    // A fishing line curving in from the top left and a hook dangling above the lettering.
    std::vector<std::pair<Point, Point>> line;
    Point prev{0, 0};
    for (int i = 0; i <= 40; ++i) {
        double t = i / 40.0;
        double u = 1 - t;
        // Quadratic curve from off the top-left corner to the hook's eye.
        Point p{u * u * 10 + 2 * u * t * 170 + t * t * 262, u * u * 2 + 2 * u * t * 14 + t * t * 52};
        if (i > 0) {
            line.push_back({prev, p});
        }
        prev = p;
    }
    std::vector<std::pair<Point, Point>> hook;
    auto hookSeg = [&](Point a, Point b) { hook.push_back({a, b}); };
    hookSeg({262, 56}, {262, 80});
    prev = {262, 80};
    for (int i = 1; i <= 12; ++i) {
        double a = std::numbers::pi * i / 12.0;
        Point p{255 + 7 * std::cos(a), 80 + 7 * std::sin(a)};
        hookSeg(prev, p);
        prev = p;
    }
    hookSeg(prev, {248, 72});
    hookSeg({248, 72}, {252, 77});
    for (int y = 0; y < 110; ++y) {
        for (int x = 0; x < 300; ++x) {
            Point p{x + 0.5, y + 0.5};
            double dl = 1e9;
            for (const auto& s : line) {
                dl = std::min(dl, SegmentDistance(p, s.first, s.second));
            }
            double dh = 1e9;
            for (const auto& s : hook) {
                dh = std::min(dh, SegmentDistance(p, s.first, s.second));
            }
            double eye = std::fabs(std::hypot(p.x - 262, p.y - 52) - 3.5);
            dh = std::min(dh, eye);
            Rgb out = c.Get(x, y);
            out = Mix(out, Hex("#204070"), std::clamp(1 - (std::min(dl, dh) - 1) / 6.0, 0.0, 1.0) * 0.8);
            out = Mix(out, Hex("#a0d0ff"), PenCoverage(dl, 0.5) * 0.9);
            out = Mix(out, Hex("#8ab4e0"), PenCoverage(dh, 2.2));
            out = Mix(out, Hex("#ffffff"), PenCoverage(dh, 1.0));
            c.Set(x, y, out);
        }
    }
    StrokeText sub("SUMMER POND", 1.6, 2.2, 0.0);
    sub.CentreOn(256, 190);
    GlowStyle small{0.9, 0.6, 4.0, Hex("#d0f0ff"), Hex("#90d0ff"), Hex("#3080c0"), Hex("#102040")};
    PaintGlowText(c, sub, 190 - sub.Height() / 2, sub.Height(), small, 0, 170, 512, 210);
    return c;
}

} // namespace assetgen
