/*
 * Turns a string into a flat list of straight segments in pixels and measures how far a point lies
 * from the nearest one. The constructor does all the parsing: it looks up each character's pen
 * path, scales and slants it, cuts arcs into chords and advances the pen. MoveTo rewrites the
 * stored segments in place, so position the text before querying Distance. Distance ignores pen
 * width; PenCoverage turns its result into a soft edge.
 */
#include "images/StrokeText.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <sstream>
#include <string>

namespace assetgen {

namespace {

struct GlyphSource {
    char ch;
    double width; // advance in units, without the gap
    // The operator letter must touch its first number, since the parser splits on whitespace: "M
    // 0.5 0" would read as x 0, y 0.5.
    const char* path;
};

// Pen paths on a cell 6 units tall, y downward. M x y moves, L x y draws a line, A cx cy rx ry a0 a1 draws an
// elliptic arc from angle a0 to a1 (degrees, 90 pointing down), joined to the current point by a line.
constexpr GlyphSource Glyphs[] = {
    {' ', 2.0, ""},
    {'!', 1.0, "M0.5 0 L0.5 3.9 M0.5 6 L0.5 6"},
    {'A', 4.0, "M0 6 L0 2 A2 2 2 2 180 360 L4 6 M0 3.9 L4 3.9"},
    {'B', 4.0, "M0 6 L0 0 L2.2 0 A2.2 1.5 1.6 1.5 270 450 L0 3 M2.2 3 A2.2 4.5 1.8 1.5 270 450 L0 6"},
    {'C', 4.0, "A2 2 2 2 330 180 L0 4 A2 4 2 2 180 30"},
    {'D', 4.0, "M0 0 L1.6 0 A1.6 2.4 2.4 2.4 270 360 L4 3.6 A1.6 3.6 2.4 2.4 0 90 L0 6 L0 0"},
    {'E', 3.6, "M3.6 0 L0 0 L0 6 L3.6 6 M0 3 L3 3"},
    {'F', 3.6, "M3.6 0 L0 0 L0 6 M0 3 L3 3"},
    {'G', 4.0, "A2 2 2 2 330 180 L0 4 A2 4 2 2 180 0 L4 3.2 L2.2 3.2"},
    {'H', 4.0, "M0 0 L0 6 M4 0 L4 6 M0 3 L4 3"},
    {'I', 2.4, "M1.2 0 L1.2 6 M0 0 L2.4 0 M0 6 L2.4 6"},
    {'J', 4.0, "M4 0 L4 4 A2 4 2 2 0 180"},
    {'K', 4.0, "M0 0 L0 6 M3.8 0 L0 4 M1.5 2.6 L4 6"},
    {'L', 3.6, "M0 0 L0 6 L3.6 6"},
    {'M', 5.0, "M0 6 L0 0 L2.5 4 L5 0 L5 6"},
    {'N', 4.0, "M0 6 L0 0 L4 6 L4 0"},
    {'O', 4.0, "M0 2 A2 2 2 2 180 360 L4 4 A2 4 2 2 0 180 L0 2"},
    {'P', 4.0, "M0 6 L0 0 L2.2 0 A2.2 1.7 1.8 1.7 270 450 L0 3.4"},
    {'Q', 4.0, "M0 2 A2 2 2 2 180 360 L4 4 A2 4 2 2 0 180 L0 2 M2.4 4.4 L4.2 6.2"},
    {'R', 4.0, "M0 6 L0 0 L2.2 0 A2.2 1.7 1.8 1.7 270 450 L0 3.4 M2 3.4 L4 6"},
    {'S', 4.0, "A2 1.6 2 1.5 340 90 A2 4.5 2 1.5 270 520"},
    {'T', 4.0, "M0 0 L4 0 M2 0 L2 6"},
    {'U', 4.0, "M0 0 L0 4 A2 4 2 2 180 0 L4 0"},
    {'V', 4.0, "M0 0 L2 6 L4 0"},
    {'W', 5.6, "M0 0 L1.3 6 L2.8 2 L4.3 6 L5.6 0"},
    {'X', 4.0, "M0 0 L4 6 M4 0 L0 6"},
    {'Y', 4.0, "M0 0 L2 3 L4 0 M2 3 L2 6"},
    {'Z', 4.0, "M0 0 L4 0 L0 6 L4 6"},
};

} // namespace

StrokeText::StrokeText(std::string_view text, double unit, double gap, double slant) {
    double penX = 0;
    height_ = 6 * unit;
    for (char ch : text) {
        const GlyphSource* glyph = nullptr;
        for (const GlyphSource& g : Glyphs) {
            if (g.ch == ch) {
                glyph = &g;
            }
        }
        // Characters without an entry, lower case included, become a space, so entry 0 must stay
        // the blank one.
        if (glyph == nullptr) {
            glyph = &Glyphs[0];
        }
        // The slant pivots on the baseline: y = 6 stays put, while the top at slant 0.12 shifts
        // 0.72 units right.
        auto map = [&](double x, double y) { return Point{(penX + x + (6 - y) * slant) * unit, y * unit}; };
        std::istringstream in(glyph->path);
        std::string op;
        // Reset for each glyph so that no stroke links two letters; a path opening with an arc
        // starts at the arc's first point.
        bool hasCurrent = false;
        Point current;
        auto lineTo = [&](Point p) {
            if (hasCurrent) {
                segments_.push_back({current, p});
            }
            current = p;
            hasCurrent = true;
        };
        while (in >> op) {
            if (op[0] == 'M' || op[0] == 'L') {
                double x = std::strtod(op.c_str() + 1, nullptr);
                double y = 0;
                in >> y;
                if (op[0] == 'M') {
                    current = map(x, y);
                    hasCurrent = true;
                    // A lone move followed by nothing still marks a dot.
                    segments_.push_back({current, current});
                } else {
                    lineTo(map(x, y));
                }
            } else if (op[0] == 'A') {
                double cx = std::strtod(op.c_str() + 1, nullptr);
                double cy = 0, rx = 0, ry = 0, a0 = 0, a1 = 0;
                in >> cy >> rx >> ry >> a0 >> a1;
                // One chord per 7.5 degrees, at least four: a half circle takes 24.
                int steps = std::max(4, static_cast<int>(std::fabs(a1 - a0) / 7.5));
                for (int i = 0; i <= steps; ++i) {
                    double a = (a0 + (a1 - a0) * i / steps) * std::numbers::pi / 180.0;
                    lineTo(map(cx + rx * std::cos(a), cy + ry * std::sin(a)));
                }
            }
        }
        penX += glyph->width + gap;
    }
    // Drops the gap after the last letter and adds the lean of the top edge. "START!" at unit 11,
    // gap 1.5 and slant 0.12 gives 28.5 * 11 + 7.92 = 321.42. The outer clamp keeps empty upright
    // text from going negative.
    width_ = std::max(0.0, (penX - gap) * unit + 6 * std::max(0.0, slant) * unit);
}

// Shifts by the difference from the last position, so repeated calls do not add up.
void StrokeText::MoveTo(double x, double y) {
    double dx = x - origin_.x;
    double dy = y - origin_.y;
    for (Segment& s : segments_) {
        s.a.x += dx;
        s.a.y += dy;
        s.b.x += dx;
        s.b.y += dy;
    }
    origin_ = {x, y};
}

double StrokeText::Distance(double x, double y) const {
    // Stays at this value when there are no segments, as for blank text.
    double best = std::numeric_limits<double>::max();
    for (const Segment& s : segments_) {
        // Cheap reject: the box around the segment widened by the best distance so far.
        if (x < std::min(s.a.x, s.b.x) - best || x > std::max(s.a.x, s.b.x) + best ||
            y < std::min(s.a.y, s.b.y) - best || y > std::max(s.a.y, s.b.y) + best) {
            continue;
        }
        best = std::min(best, SegmentDistance({x, y}, s.a, s.b));
    }
    return best;
}

// A one-pixel ramp centred on the pen's edge: half width 2.2 gives 1 up to d = 1.7, 0.5 at 2.2 and
// 0 from 2.7.
double PenCoverage(double d, double halfWidth) {
    return std::clamp(halfWidth - d + 0.5, 0.0, 1.0);
}

} // namespace assetgen
