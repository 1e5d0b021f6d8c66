/*
 * Renders the logo's round badge at a requested pixel size and stores it as PNG files. PaintIcon
 * has PaintBadge draw on a canvas four times as large, then averages each 4 x 4 block into one
 * RGBA pixel. WritePng turns that buffer into filtered rows, compresses them with zlib and wraps
 * them in chunks built by PutChunk. WriteIcons and WriteWebIcons choose sizes, styles and paths,
 * and stop at the first file that fails.
 */
#include "images/Icon.h"

#include "images/Painters.h"

#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

namespace assetgen {

namespace {

// The badge in the logo's own pixels: its centre and its radius with the rim's soft edge.
constexpr double BadgeX = 96;
constexpr double BadgeY = 96;
// PaintBadge draws around (96, 96) with radius 78, and its edge coverage falls to zero at 78.5.
// These constants repeat that geometry, so a change there must be made here too, or the mask in
// PaintIcon will cut into the rim or keep bare canvas.
constexpr double BadgeRadius = 78.5;
constexpr int Supersample = 4;

// PNG stores its integers with the high byte first: 192 becomes 00 00 00 C0.
void PutBe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 24));
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

// `type` must point to at least four characters. The length field counts the data alone, while the
// checksum covers type and data, which is why the type's position is remembered before it is
// appended.
void PutChunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
    PutBe32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0L, out.data() + typeAt, static_cast<uInt>(4 + data.size()));
    PutBe32(out, static_cast<std::uint32_t>(crc));
}

} // namespace

RgbaImage PaintIcon(int size, const IconStyle& style) {
    // For size 64 and a share of 1, the canvas is 256 pixels wide, the span is 157 * 65 / 64,
    // about 159.45 logo pixels, and the scale about 1.61. A size of 0 would divide by zero in the
    // span.
    const int big = size * Supersample;
    // The icon's side in the logo's pixels: the badge's box with half a pixel of the icon to
    // spare on each side, widened when the badge takes only a share of it.
    const double span = 2 * BadgeRadius * (size + 1.0) / size / style.badgeShare;
    const double scale = big / span;
    const double originX = BadgeX - span / 2;
    const double originY = BadgeY - span / 2;
    // Samples beyond the badge radius are dropped below, so black shows only where PaintBadge
    // blends the rim's outermost edge into it.
    Canvas canvas(big, big, Black);
    PaintBadge(canvas, scale, originX, originY);

    RgbaImage image;
    image.width = size;
    image.height = size;
    image.rgba.resize(static_cast<std::size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            double r = 0;
            double g = 0;
            double b = 0;
            int inside = 0;
            for (int sy = 0; sy < Supersample; ++sy) {
                for (int sx = 0; sx < Supersample; ++sx) {
                    const int px = x * Supersample + sx;
                    const int py = y * Supersample + sy;
                    // This is the same mapping from canvas pixel centre to logo point that
                    // PaintBadge uses; the two must agree for the circular mask to line up with
                    // the painted rim.
                    const double lx = (px + 0.5) / scale + originX;
                    const double ly = (py + 0.5) / scale + originY;
                    if (std::hypot(lx - BadgeX, ly - BadgeY) > BadgeRadius) {
                        continue; // outside the badge: transparent
                    }
                    const Rgb c = canvas.Get(px, py);
                    r += c.r;
                    g += c.g;
                    b += c.b;
                    ++inside;
                }
            }
            std::uint8_t* out = &image.rgba[(static_cast<std::size_t>(y) * size + x) * 4];
            constexpr int Samples = Supersample * Supersample;
            if (style.ground) { // the ground fills the samples outside the badge
                const int outside = Samples - inside;
                // With 12 samples of red 26 inside and 4 of ground red 21 outside, the result is
                // (312 + 84) / 16 = 24.75, rounded to 25.
                out[0] = static_cast<std::uint8_t>(std::lround((r + outside * style.ground->r) / Samples));
                out[1] = static_cast<std::uint8_t>(std::lround((g + outside * style.ground->g) / Samples));
                out[2] = static_cast<std::uint8_t>(std::lround((b + outside * style.ground->b) / Samples));
                out[3] = 255;
                continue;
            }
            // The colour is averaged over the inside samples only, because alpha is straight:
            // dividing by 16 would darken the edge. With 12 of 16 inside, alpha is 191. With none
            // inside, the division is skipped and the pixel keeps the zeros from resize.
            if (inside > 0) {
                out[0] = static_cast<std::uint8_t>(std::lround(r / inside));
                out[1] = static_cast<std::uint8_t>(std::lround(g / inside));
                out[2] = static_cast<std::uint8_t>(std::lround(b / inside));
            }
            out[3] = static_cast<std::uint8_t>(std::lround(255.0 * inside / Samples));
        }
    }
    return image;
}

// `image.rgba` must hold width * height * 4 bytes, since rows are copied without a bounds check.
bool WritePng(const std::filesystem::path& path, const RgbaImage& image) {
    // Each row starts with its filter type: 0, none.
    const std::size_t rowBytes = static_cast<std::size_t>(image.width) * 4;
    std::vector<std::uint8_t> raw;
    raw.reserve((rowBytes + 1) * static_cast<std::size_t>(image.height));
    for (int y = 0; y < image.height; ++y) {
        raw.push_back(0);
        const auto row = image.rgba.begin() + static_cast<std::ptrdiff_t>(rowBytes * static_cast<std::size_t>(y));
        raw.insert(raw.end(), row, row + static_cast<std::ptrdiff_t>(rowBytes));
    }
    // compressBound gives the worst-case size, so compress2 has room even for data that does not
    // shrink. The variable carries the capacity in and the actual length out, hence the resize
    // afterwards.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION) != Z_OK) {
        std::fprintf(stderr, "assetgen: cannot compress %s\n", path.string().c_str());
        return false;
    }
    packed.resize(packedSize);

    std::vector<std::uint8_t> header;
    PutBe32(header, static_cast<std::uint32_t>(image.width));
    PutBe32(header, static_cast<std::uint32_t>(image.height));
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8 bits, RGBA, deflate, no filter set, no interlace

    // The signature comes first, then IHDR, the pixel data and an empty IEND, the order PNG
    // requires.
    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    PutChunk(out, "IHDR", header);
    PutChunk(out, "IDAT", packed);
    PutChunk(out, "IEND", {});

    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    // A failed open also leaves the stream in a failed state and makes the write do nothing, so
    // this check covers both.
    if (!file) {
        std::fprintf(stderr, "assetgen: cannot write %s\n", path.string().c_str());
        return false;
    }
    return true;
}

bool WriteIcons(const std::filesystem::path& resourceDir, const std::filesystem::path& iconsDir) {
    if (!WritePng(resourceDir / "icon.png", PaintIcon(64))) {
        return false;
    }
    if (iconsDir.empty()) {
        return true;
    }
    for (int size : {32, 64, 256}) {
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        std::error_code ec;
        // The error code keeps this call from throwing on a file system error. Its value is not
        // read: if the folder is missing, WritePng cannot open its file and reports that.
        // `resourceDir` is not created here and must exist already.
        std::filesystem::create_directories(iconsDir / name / "apps", ec);
        if (!WritePng(iconsDir / name / "apps" / "wadamoku.png", PaintIcon(size))) {
            return false;
        }
    }
    return true;
}

bool WriteWebIcons(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // The opaque icons' ground is the installed page's theme colour (#15182a). A maskable icon's
    // safe zone is the middle circle of 80 % of its side; the badge keeps a little inside it. iOS
    // rounds an apple-touch-icon's corners only, so its badge is larger.
    const Rgb ground{0x15, 0x18, 0x2a};
    // At 512 pixels the badge comes out about 388 wide, within the safe circle of about 410.
    const IconStyle maskable{0.76, ground};
    const IconStyle touch{0.88, ground};
    // The && chain skips the remaining icons after a failure; files already written stay in place.
    return WritePng(dir / "icon-192.png", PaintIcon(192)) && WritePng(dir / "icon-512.png", PaintIcon(512)) &&
           WritePng(dir / "icon-maskable-512.png", PaintIcon(512, maskable)) &&
           WritePng(dir / "apple-touch-icon.png", PaintIcon(180, touch));
}

} // namespace assetgen
