// Bold display lettering built from strokes: every glyph is a few lines and arcs on a 4 x 6 unit cell,
// and a pixel's distance to the nearest stroke decides whether it is letter, outline or background.
// The same outlines serve the title, the menu words, the system messages and the logo lettering.
#pragma once

#include "images/Canvas.h"

#include <string_view>
#include <vector>

namespace assetgen {

class StrokeText {
public:
    // unit: pixels per glyph unit (a capital is 6 units tall); gap: space between letters in units;
    // slant: horizontal shift per unit of height (positive leans right).
    StrokeText(std::string_view text, double unit, double gap = 1.6, double slant = 0.0);

    // Size of the strokes' centre lines, without the pen width.
    double Width() const { return width_; }
    double Height() const { return height_; }
    // Moves the text so that its centre-line box has its top-left at (x, y).
    void MoveTo(double x, double y);
    // Moves the text so that its box is centred on (cx, cy).
    void CentreOn(double cx, double cy) { MoveTo(cx - width_ / 2, cy - height_ / 2); }

    // Distance in pixels from (x, y) to the nearest stroke centre line.
    double Distance(double x, double y) const;

private:
    struct Segment {
        Point a;
        Point b;
    };
    std::vector<Segment> segments_;
    double width_ = 0;
    double height_ = 0;
    Point origin_{0, 0};
};

// Anti-aliased coverage (0..1) of a pen of the given half width at distance d from the centre line.
double PenCoverage(double d, double halfWidth);

} // namespace assetgen
