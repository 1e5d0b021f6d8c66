// An RGB picture with the few drawing operations the picture painters need, and a BMP writer.
// Coordinates are pixels, x to the right and y downward; (x + 0.5, y + 0.5) is the centre of pixel (x, y).
// Shapes are filled where a pixel's centre lies inside them (hard edges, as pixel art wants); the *Soft
// variants weigh the colour by coverage for pictures that are drawn additively on black.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace assetgen {

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    bool operator==(const Rgb&) const = default;
};

inline constexpr Rgb Key{255, 0, 255}; // the colour key: magenta pixels are transparent
inline constexpr Rgb Black{0, 0, 0};
inline constexpr Rgb White{255, 255, 255};

// Linear mix of a and b; t = 0 gives a, t = 1 gives b.
Rgb Mix(Rgb a, Rgb b, double t);
// Scales every component by f (clamped to 0..255).
Rgb Scale(Rgb c, double f);
// "#rrggbb" to a colour.
Rgb Hex(std::string_view hex);

struct Point {
    double x = 0;
    double y = 0;
};

class Canvas {
public:
    Canvas() = default;
    Canvas(int width, int height, Rgb fill = Key);

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

    Rgb Get(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
    // Writes are clipped to the picture.
    void Set(int x, int y, Rgb c);
    // Mixes c over the pixel with weight a (0..1).
    void Blend(int x, int y, Rgb c, double a);
    // Adds c × a to the pixel, saturating (for glows on black).
    void Add(int x, int y, Rgb c, double a);

    void Fill(Rgb c);
    void FillRect(int x0, int y0, int x1, int y1, Rgb c); // x1, y1 exclusive
    void FillEllipse(double cx, double cy, double rx, double ry, Rgb c);
    void FillCircle(double cx, double cy, double r, Rgb c) { FillEllipse(cx, cy, r, r, c); }
    void FillPolygon(const std::vector<Point>& points, Rgb c);
    // A thick segment with round ends; width in pixels (1 gives a one-pixel line).
    void Line(double x0, double y0, double x1, double y1, Rgb c, double width = 1.0);
    // Every pixel for which shade returns true gets the colour it wrote.
    void Shade(const std::function<bool(int x, int y, Rgb& out)>& shade);

    // Copies src with its top-left at (dx, dy); pixels of src equal to key are skipped.
    void Blit(const Canvas& src, int dx, int dy, bool skipKey = true);
    // Copies the w x h cell at (sx, sy) of src to (dx, dy).
    void BlitPart(const Canvas& src, int sx, int sy, int w, int h, int dx, int dy, bool skipKey = true);
    Canvas Mirrored() const;
    // Surrounds every non-background pixel with a one-pixel ring of colour c (4-neighbourhood, or
    // 8-neighbourhood when diagonal is set).
    void Outline(Rgb background, Rgb c, bool diagonal = false);

    // Draws a pixel map: rows of characters, each looked up in the palette string "c#rrggbb c#rrggbb ...";
    // characters not in the palette (by convention '.') are left alone.
    void Pixmap(std::string_view rows, std::string_view palette, int x, int y, bool mirror = false);

    bool WriteBmp(const std::filesystem::path& path) const;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<Rgb> pixels_;
};

// Deterministic hash noise in 0..1 for integer lattice points.
double Hash01(int x, int y, int seed);
// Smooth value noise in 0..1; the lattice repeats every period cells across (period 0: no repeat).
double ValueNoise(double x, double y, int seed, int period = 0);
// Sum of octaves of value noise, 0..1, repeating across every period lattice cells of the first octave.
double Fbm(double x, double y, int seed, int octaves, int period = 0);

// Distance from p to the segment a–b.
double SegmentDistance(Point p, Point a, Point b);

} // namespace assetgen
