/*
 * Draws text, boxes and images through the kit at whole-pixel coordinates. Unturned boxes, and
 * images that are scaled evenly or not turned, take a direct kit call; the others have their four
 * corners worked out by TurnedCorners, with Rotate supplying the turn, and are drawn as a
 * quadrangle. Text takes its glyphs and their sizes from ascii8, so that image set must be loaded
 * first.
 */
#include "resource/DrawRoutines.h"

#include "platform/PortableMath.h"
#include "resource/Trunc.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace Resource {

namespace {

struct Point {
    double x;
    double y;
};

// Turns (x, y) by `angle` radians (clockwise on screen, y down). A turn by exactly 0 is skipped.
Point Rotate(Point p, double angle) {
    if (angle == 0.0) {
        return p;
    }
    const double c = Platform::Cos(angle);
    const double s = Platform::Sin(angle);
    return {p.x * c - p.y * s, p.x * s + p.y * c};
}

// The corners of a w x h rectangle centred on (x, y), clockwise from the top left, each offset
// from the centre moved by `turn` (a Point -> Point) and truncated to whole pixels.
template <class Turn> void TurnedCorners(int x, int y, int w, int h, Turn turn, int (&px)[4], int (&py)[4]) {
    const double hw = w * 0.5;
    const double hh = h * 0.5;
    const Point corners[4] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
    for (int i = 0; i < 4; ++i) {
        const Point p = turn(corners[i]);
        // Only the offset is truncated, so opposite corners stay mirrored about the centre: -2.5
        // and 2.5 become -2 and 2.
        px[i] = x + Trunc(p.x);
        py[i] = y + Trunc(p.y);
    }
}

} // namespace

void DrawFontText(int x, int y, int dx, int dy, double scale, const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    // Text beyond 511 bytes is cut off; a negative length means that formatting failed.
    const int length = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (length < 0) {
        return;
    }
    Platform::Kit& kit = Platform::GetKit();
    int penX = x;
    int penY = y;
    for (const char* p = text; *p != '\0'; ++p) {
        const auto b = static_cast<unsigned char>(*p);
        if (b >= 33 && b <= 126) {
            // The table starts at character 32, so 'A' (65) is glyph 33. The kit places by centre,
            // hence half a cell is added to the pen.
            const ImageFrame& glyph = ascii8[b - 32];
            kit.DrawRotatedImage(penX + glyph.width / 2, penY + glyph.height / 2, scale, 0.0, glyph.handle, true,
                                 false);
        }
        penX += dx;
        penY += dy;
    }
}

int DrawRotatedBox(int cx, int cy, int w, int h, Platform::Color color, double angle, bool fill) {
    Platform::Kit& kit = Platform::GetKit();
    if (angle == 0.0) {
        kit.DrawBox(cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2, color, fill);
        return 0;
    }
    int px[4];
    int py[4];
    TurnedCorners(
        cx, cy, w, h, [angle](Point p) { return Rotate(p, angle); }, px, py);
    kit.DrawQuadrangle(px[0], py[0], px[1], py[1], px[2], py[2], px[3], py[3], color, fill);
    return 0;
}

void DrawScaledRotatedImage(int x, int y, double sx, double sy, double angle1, double angle2, int handle) {
    Platform::Kit& kit = Platform::GetKit();
    int w = 0;
    int h = 0;
    kit.GetImageSize(handle, &w, &h);
    // Even scaling gives the same result before or after a turn, so both turns merge into one
    // angle.
    if (sx == sy) {
        kit.DrawRotatedImageAt(x, y, w / 2, h / 2, sx, angle1 + angle2, handle, true, false);
        return;
    }
    if (angle1 == 0.0 && angle2 == 0.0) {
        // Here the sum is truncated, not the offset: x 10, w 33 and sx 0.5 give edges 1 and 18,
        // from 1.75 and 18.25.
        kit.DrawExtendImage(Trunc(x - sx * w * 0.5), Trunc(y - sy * h * 0.5), Trunc(x + sx * w * 0.5),
                            Trunc(y + sy * h * 0.5), handle, true);
        return;
    }
    int px[4];
    int py[4];
    TurnedCorners(
        x, y, w, h,
        [=](Point p) {
            const Point turned = Rotate(p, angle1);
            return Rotate({turned.x * sx, turned.y * sy}, angle2);
        },
        px, py);
    kit.DrawModiImage(px[0], py[0], px[1], py[1], px[2], py[2], px[3], py[3], handle, true);
}

int DrawImagePart(int x, int y, int partWidth, int partHeight, double scale, const ImageFrame& frame) {
    // The frame is halved in whole pixels before scaling: width 64, scale 1.5 and x 100 give x0 =
    // 52, and a part 20 wide ends at 82.
    const int x0 = x + Trunc(scale * -(frame.width / 2));
    const int y0 = y + Trunc(scale * -(frame.height / 2));
    const int x1 = Trunc(x0 + partWidth * scale);
    const int y1 = Trunc(y0 + partHeight * scale);
    Platform::GetKit().DrawRectExtendImage(x0, y0, x1, y1, 0, 0, partWidth, partHeight, frame.handle, true);
    return 0;
}

} // namespace Resource
