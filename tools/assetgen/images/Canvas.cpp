/*
 * Draws into a row-major array of RGB pixels and saves the result as a 24-bit BMP. Apart from
 * Fill, the drawing operations end in Set, which drops points outside the picture, so shapes may
 * overhang the edges. Get does no such check, so code that reads at arbitrary coordinates has to
 * ask Inside first. Computed colour components pass through Clamp8, which rounds and saturates
 * them. The noise functions keep no state and stack up: Fbm sums layers of ValueNoise, which
 * interpolates between Hash01 values.
 */
#include "images/Canvas.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>

namespace assetgen {

namespace {

// Clamping comes before the narrowing cast, so 300 becomes 255 instead of wrapping to 44. The long
// bounds match the return type of lround, as std::clamp needs a single type.
std::uint8_t Clamp8(double v) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    // Any other character counts as 0, so a mistyped colour still yields a colour and no error.
    return 0;
}

// Shifting out the lowest byte first gives little-endian output whatever the host's byte order: 54
// in 4 bytes becomes 54, 0, 0, 0.
void PutLe(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xff));
    }
}

} // namespace

// t is not limited here; values outside 0..1 extrapolate past a or b and then saturate.
Rgb Mix(Rgb a, Rgb b, double t) {
    return {Clamp8(a.r + (b.r - a.r) * t), Clamp8(a.g + (b.g - a.g) * t), Clamp8(a.b + (b.b - a.b) * t)};
}

Rgb Scale(Rgb c, double f) {
    return {Clamp8(c.r * f), Clamp8(c.g * f), Clamp8(c.b * f)};
}

// Characters after the sixth digit are ignored, and fewer than six give Key, which shows as
// transparent. "#ffb030" becomes (255, 176, 48).
Rgb Hex(std::string_view hex) {
    if (!hex.empty() && hex.front() == '#') {
        hex.remove_prefix(1);
    }
    if (hex.size() < 6) {
        return Key;
    }
    auto byte = [&](int i) { return static_cast<std::uint8_t>(HexDigit(hex[i]) * 16 + HexDigit(hex[i + 1])); };
    return {byte(0), byte(2), byte(4)};
}

Canvas::Canvas(int width, int height, Rgb fill)
    : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * height, fill) {}

// Clips to the whole picture only: on a sheet of several frames, a shape that overhangs its frame
// runs into the next one.
void Canvas::Set(int x, int y, Rgb c) {
    if (Inside(x, y)) {
        pixels_[static_cast<std::size_t>(y) * width_ + x] = c;
    }
}

void Canvas::Blend(int x, int y, Rgb c, double a) {
    // Inside must be tested before Get runs. Weights above 1 are capped so that Mix cannot
    // overshoot c.
    if (Inside(x, y) && a > 0) {
        Set(x, y, Mix(Get(x, y), c, std::min(a, 1.0)));
    }
}

// Unlike Blend, a may exceed 1 here; Clamp8 stops the sum at 255, so 200 + 100 gives 255.
void Canvas::Add(int x, int y, Rgb c, double a) {
    if (Inside(x, y) && a > 0) {
        Rgb o = Get(x, y);
        Set(x, y, {Clamp8(o.r + c.r * a), Clamp8(o.g + c.g * a), Clamp8(o.b + c.b * a)});
    }
}

void Canvas::Fill(Rgb c) {
    std::fill(pixels_.begin(), pixels_.end(), c);
}

void Canvas::FillRect(int x0, int y0, int x1, int y1, Rgb c) {
    for (int y = std::max(0, y0); y < std::min(height_, y1); ++y) {
        for (int x = std::max(0, x0); x < std::min(width_, x1); ++x) {
            Set(x, y, c);
        }
    }
}

void Canvas::FillEllipse(double cx, double cy, double rx, double ry, Rgb c) {
    // A zero radius would divide by zero below; FillCircle relies on this check too.
    if (rx <= 0 || ry <= 0) {
        return;
    }
    int y0 = static_cast<int>(std::floor(cy - ry));
    int y1 = static_cast<int>(std::ceil(cy + ry));
    int x0 = static_cast<int>(std::floor(cx - rx));
    int x1 = static_cast<int>(std::ceil(cx + rx));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            double dx = (x + 0.5 - cx) / rx;
            double dy = (y + 0.5 - cy) / ry;
            // Tests the pixel centre in units of the radii. A circle of radius 1 around (32, 32)
            // fills the 2x2 block of pixels 31 and 32, whose centres lie 0.5 away on each axis.
            if (dx * dx + dy * dy <= 1.0) {
                Set(x, y, c);
            }
        }
    }
}

// Scanline fill with the even-odd rule: each row collects its crossings with the edges, sorts them
// and fills between pairs. Areas that a self-crossing outline covers twice therefore stay empty.
void Canvas::FillPolygon(const std::vector<Point>& points, Rgb c) {
    if (points.size() < 3) {
        return;
    }
    double minY = points[0].y;
    double maxY = points[0].y;
    for (const Point& p : points) {
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    std::vector<double> xs;
    for (int y = static_cast<int>(std::floor(minY)); y <= static_cast<int>(std::ceil(maxY)); ++y) {
        double sy = y + 0.5;
        xs.clear();
        for (std::size_t i = 0; i < points.size(); ++i) {
            Point a = points[i];
            // The modulo joins the last point back to the first, so callers need not repeat it.
            Point b = points[(i + 1) % points.size()];
            // One end is inclusive and the other strict, so a vertex exactly on the scanline is
            // not counted twice and crossings stay paired. Horizontal edges never match, which
            // keeps the division below away from zero.
            if ((a.y <= sy && b.y > sy) || (b.y <= sy && a.y > sy)) {
                xs.push_back(a.x + (sy - a.y) / (b.y - a.y) * (b.x - a.x));
            }
        }
        std::sort(xs.begin(), xs.end());
        for (std::size_t i = 0; i + 1 < xs.size(); i += 2) {
            // Rounds inwards to pixels whose centres lie in the span: crossings at 2.3 and 5.6
            // fill pixels 2 to 5, with centres 2.5 to 5.5.
            int xa = static_cast<int>(std::ceil(xs[i] - 0.5));
            int xb = static_cast<int>(std::floor(xs[i + 1] - 0.5));
            for (int x = xa; x <= xb; ++x) {
                Set(x, y, c);
            }
        }
    }
}

double SegmentDistance(Point p, Point a, Point b) {
    double vx = b.x - a.x;
    double vy = b.y - a.y;
    double len2 = vx * vx + vy * vy;
    // Projects p onto the line through a and b. With a equal to b there is no direction, so t = 0
    // measures the distance to that point.
    double t = len2 > 0 ? ((p.x - a.x) * vx + (p.y - a.y) * vy) / len2 : 0.0;
    // Holding t within the segment makes points past an end measure to the endpoint, which gives
    // thick lines their round caps.
    t = std::clamp(t, 0.0, 1.0);
    double dx = p.x - (a.x + vx * t);
    double dy = p.y - (a.y + vy * t);
    return std::sqrt(dx * dx + dy * dy);
}

void Canvas::Line(double x0, double y0, double x1, double y1, Rgb c, double width) {
    if (width <= 1.0) {
        // A plain one-pixel line through the pixel centres (Bresenham-like stepping).
        int steps = static_cast<int>(std::ceil(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0))));
        // The longer axis sets the step count, so neither coordinate moves more than one pixel per
        // step and the line has no gaps. Equal endpoints give steps = 0 and a single dot.
        for (int i = 0; i <= steps; ++i) {
            double t = steps == 0 ? 0.0 : static_cast<double>(i) / steps;
            Set(static_cast<int>(std::floor(x0 + (x1 - x0) * t)), static_cast<int>(std::floor(y0 + (y1 - y0) * t)), c);
        }
        return;
    }
    // The box is padded by half the width so that the round caps fit into it.
    double r = width / 2;
    int xa = static_cast<int>(std::floor(std::min(x0, x1) - r));
    int xb = static_cast<int>(std::ceil(std::max(x0, x1) + r));
    int ya = static_cast<int>(std::floor(std::min(y0, y1) - r));
    int yb = static_cast<int>(std::ceil(std::max(y0, y1) + r));
    for (int y = ya; y <= yb; ++y) {
        for (int x = xa; x <= xb; ++x) {
            if (SegmentDistance({x + 0.5, y + 0.5}, {x0, y0}, {x1, y1}) <= r) {
                Set(x, y, c);
            }
        }
    }
}

void Canvas::Shade(const std::function<bool(int, int, Rgb&)>& shade) {
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            // The callback gets a copy of the current colour, so it can build on what is there;
            // returning false discards its changes.
            Rgb c = Get(x, y);
            if (shade(x, y, c)) {
                Set(x, y, c);
            }
        }
    }
}

void Canvas::Blit(const Canvas& src, int dx, int dy, bool skipKey) {
    BlitPart(src, 0, 0, src.Width(), src.Height(), dx, dy, skipKey);
}

void Canvas::BlitPart(const Canvas& src, int sx, int sy, int w, int h, int dx, int dy, bool skipKey) {
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Cells may reach past the source; those pixels are skipped and leave the destination
            // as it was. Set clips the destination side.
            if (!src.Inside(sx + x, sy + y)) {
                continue;
            }
            Rgb c = src.Get(sx + x, sy + y);
            // With skipKey false, magenta is copied as well, so the cell replaces whatever was
            // underneath.
            if (skipKey && c == Key) {
                continue;
            }
            Set(dx + x, dy + y, c);
        }
    }
}

Canvas Canvas::Mirrored() const {
    Canvas out(width_, height_);
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            out.Set(width_ - 1 - x, y, Get(x, y));
        }
    }
    return out;
}

void Canvas::Outline(Rgb background, Rgb c, bool diagonal) {
    // Neighbours are read from the untouched copy; reading the live picture would let freshly
    // written pixels affect later tests.
    Canvas copy = *this;
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            if (copy.Get(x, y) != background) {
                continue;
            }
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy) {
                for (int dx = -1; dx <= 1 && !near; ++dx) {
                    if ((dx == 0 && dy == 0) || (!diagonal && dx != 0 && dy != 0)) {
                        continue;
                    }
                    // Pixels already coloured c do not attract a ring, so a second pass with the
                    // same arguments adds nothing. Neighbours beyond the picture's edge do not
                    // count.
                    near = copy.Inside(x + dx, y + dy) && copy.Get(x + dx, y + dy) != background &&
                           copy.Get(x + dx, y + dy) != c;
                }
            }
            if (near) {
                Set(x, y, c);
            }
        }
    }
}

void Canvas::Pixmap(std::string_view rows, std::string_view palette, int x, int y, bool mirror) {
    std::array<Rgb, 256> colours{};
    // Tells a character defined as black from one that is not in the palette, since both hold (0,
    // 0, 0) in colours.
    std::array<bool, 256> known{};
    // Palette entries are "c#rrggbb" separated by spaces.
    for (std::size_t i = 0; i + 8 <= palette.size();) {
        if (palette[i] == ' ' || palette[i] == '\n') {
            ++i;
            continue;
        }
        // The unsigned cast keeps characters above 127 from becoming negative array indices.
        auto ch = static_cast<unsigned char>(palette[i]);
        colours[ch] = Hex(palette.substr(i + 1, 7));
        known[ch] = true;
        // An entry is exactly eight characters: the key, '#' and six digits. In "a#ff0000
        // b#00ff00" the entries start at 0 and 9, with the space at 8 skipped above.
        i += 8;
    }
    // Rows are separated by newlines; a leading newline (from a raw string literal) is skipped.
    if (!rows.empty() && rows.front() == '\n') {
        rows.remove_prefix(1);
    }
    int row = 0;
    std::size_t start = 0;
    while (start < rows.size()) {
        std::size_t end = rows.find('\n', start);
        if (end == std::string_view::npos) {
            end = rows.size();
        }
        std::string_view line = rows.substr(start, end - start);
        int n = static_cast<int>(line.size());
        for (int i = 0; i < n; ++i) {
            auto ch = static_cast<unsigned char>(line[i]);
            if (known[ch]) {
                // Mirroring uses this row's own length, so rows should be equally long to stay
                // aligned. With n = 4, the first character lands at x + 3.
                Set(mirror ? x + n - 1 - i : x + i, y + row, colours[ch]);
            }
        }
        ++row;
        start = end + 1;
    }
}

bool Canvas::WriteBmp(const std::filesystem::path& path) const {
    // BMP rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes 16.
    const std::uint32_t rowBytes = (static_cast<std::uint32_t>(width_) * 3 + 3) & ~3u;
    const std::uint32_t dataBytes = rowBytes * static_cast<std::uint32_t>(height_);
    std::vector<std::uint8_t> out;
    out.reserve(54 + dataBytes);
    out.push_back('B');
    out.push_back('M');
    PutLe(out, 54 + dataBytes, 4);
    PutLe(out, 0, 4);
    // Offset of the pixel data: 14 bytes of file header plus the 40 of the info header that
    // follows.
    PutLe(out, 54, 4);
    PutLe(out, 40, 4); // BITMAPINFOHEADER
    PutLe(out, static_cast<std::uint32_t>(width_), 4);
    PutLe(out, static_cast<std::uint32_t>(height_), 4); // positive: rows stored bottom-up
    PutLe(out, 1, 2);
    PutLe(out, 24, 2);
    PutLe(out, 0, 4); // BI_RGB
    PutLe(out, dataBytes, 4);
    PutLe(out, 2835, 4); // 72 dpi
    PutLe(out, 2835, 4);
    PutLe(out, 0, 4);
    PutLe(out, 0, 4);
    for (int y = height_ - 1; y >= 0; --y) {
        for (int x = 0; x < width_; ++x) {
            Rgb c = Get(x, y);
            // BMP stores the components as blue, green, red.
            out.push_back(c.b);
            out.push_back(c.g);
            out.push_back(c.r);
        }
        for (std::uint32_t i = static_cast<std::uint32_t>(width_) * 3; i < rowBytes; ++i) {
            out.push_back(0);
        }
    }
    // The stream creates no directories, so the parent folder must already exist; an existing file
    // is replaced.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        std::fprintf(stderr, "assetgen: cannot write %s\n", path.string().c_str());
        return false;
    }
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    if (!file) {
        std::fprintf(stderr, "assetgen: cannot write %s\n", path.string().c_str());
        return false;
    }
    return true;
}

double Hash01(int x, int y, int seed) {
    // Unsigned arithmetic makes overflow and negative coordinates wrap in a defined way, so the
    // same inputs give the same value on every run.
    auto h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u +
             static_cast<std::uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    // Keeps the low 24 bits and divides by 2^24, so the result can be 0 but stays below 1.
    return (h & 0xffffff) / static_cast<double>(0x1000000);
}

double ValueNoise(double x, double y, int seed, int period) {
    int ix = static_cast<int>(std::floor(x));
    int iy = static_cast<int>(std::floor(y));
    double fx = x - ix;
    double fy = y - iy;
    // The second modulo handles negative cells: with period 4, -1 becomes 3. Only x wraps; y never
    // repeats through period.
    auto wrap = [period](int v) { return period > 0 ? ((v % period) + period) % period : v; };
    double a = Hash01(wrap(ix), iy, seed);
    double b = Hash01(wrap(ix + 1), iy, seed);
    double c = Hash01(wrap(ix), iy + 1, seed);
    double d = Hash01(wrap(ix + 1), iy + 1, seed);
    // Smoothstep weights flatten out at the lattice points, which avoids visible creases between
    // cells; 0.25 becomes 0.15625 and 0.5 stays 0.5.
    double sx = fx * fx * (3 - 2 * fx);
    double sy = fy * fy * (3 - 2 * fy);
    return (a + (b - a) * sx) * (1 - sy) + (c + (d - c) * sx) * sy;
}

double Fbm(double x, double y, int seed, int octaves, int period) {
    double sum = 0;
    double amp = 1;
    double total = 0;
    for (int i = 0; i < octaves; ++i) {
        // Each octave gets its own seed, so the layers do not repeat one another's lattice values.
        sum += ValueNoise(x, y, seed + i * 101, period) * amp;
        total += amp;
        amp *= 0.5;
        x *= 2;
        y *= 2;
        // x has doubled, so the period must double too for each octave to repeat over the same
        // original distance: 4 cells become 8 half-sized ones. Period 0 stays 0.
        period *= 2;
    }
    // Dividing by the summed weights, 1.5 for two octaves, brings the result back to 0..1. octaves
    // must be at least 1, or total is 0.
    return sum / total;
}

} // namespace assetgen
