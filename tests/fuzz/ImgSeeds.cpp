// Writes the seed corpus of the image fuzz target into the directory given as the argument:
// small bitmap files of the layouts the decoder meets (depths, palettes, run-length coding,
// bit fields, top-down rows, the old core header), each stored as an .img file (every byte
// complemented) whose first two bytes choose a frame grid that fits the picture. Seeds are
// written by this program so that no binary file is kept in the repository.
#include "FuzzGrid.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

void Put16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
    b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}
void Put32(Bytes& b, std::uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// Colour of pixel (x, y) in the seeds: a few flat areas and a magenta corner.
std::uint32_t Colour(int x, int y) {
    if (x < 2 && y < 2) {
        return 0xFF00FF;
    }
    static const std::uint32_t palette[4] = {0x2060C0, 0xF0E040, 0x30A040, 0x000000};
    return palette[((x / 4) + (y / 4)) & 3];
}

struct Layout {
    const char* name;
    int width;
    int height;
    int bits;             // 1, 4, 8, 16, 24, 32
    std::uint32_t header; // 12 (core), 40, 108 (v4)
    bool topDown;
    bool rle8;
};

// A complete bitmap file of the layout.
Bytes MakeBitmap(const Layout& l) {
    const bool paletted = l.bits <= 8;
    const int colours = paletted ? (1 << l.bits) : 0;
    const int entry = l.header == 12 ? 3 : 4;
    const bool fields = (l.bits == 16 || l.bits == 32) && l.header != 12;
    const std::uint32_t fieldBytes = (fields && l.header == 40) ? 12 : 0;

    Bytes pixels;
    if (l.rle8) {
        // Each row: runs of two pixels, then end of line; end of bitmap at the end.
        for (int y = l.height - 1; y >= 0; --y) {
            for (int x = 0; x < l.width; x += 2) {
                pixels.push_back(2);
                pixels.push_back(static_cast<std::uint8_t>(((x / 4) + (y / 4)) & 3));
            }
            pixels.push_back(0);
            pixels.push_back(0);
        }
        pixels.push_back(0);
        pixels.push_back(1);
    } else {
        const int stride = (l.width * l.bits + 31) / 32 * 4;
        for (int row = 0; row < l.height; ++row) {
            const int y = l.topDown ? row : l.height - 1 - row;
            Bytes line(static_cast<std::size_t>(stride), 0);
            for (int x = 0; x < l.width; ++x) {
                const std::uint32_t c = Colour(x, y);
                const int index = (c == 0xFF00FF) ? 3 : (((x / 4) + (y / 4)) & 3) % (colours > 0 ? colours : 4);
                switch (l.bits) {
                case 1:
                    line[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>((index & 1) << (7 - x % 8));
                    break;
                case 4:
                    line[static_cast<std::size_t>(x / 2)] |= static_cast<std::uint8_t>((index & 15) << (x % 2 ? 0 : 4));
                    break;
                case 8:
                    line[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(index);
                    break;
                case 16: { // 5-6-5
                    const std::uint32_t v = ((c >> 19) & 31) << 11 | ((c >> 10) & 63) << 5 | ((c >> 3) & 31);
                    line[static_cast<std::size_t>(x * 2)] = static_cast<std::uint8_t>(v & 0xFF);
                    line[static_cast<std::size_t>(x * 2 + 1)] = static_cast<std::uint8_t>(v >> 8);
                    break;
                }
                default: // 24 and 32: blue, green, red (, alpha)
                    for (int k = 0; k < l.bits / 8; ++k) {
                        line[static_cast<std::size_t>(x * (l.bits / 8) + k)] =
                            k < 3 ? static_cast<std::uint8_t>((c >> (8 * k)) & 0xFF) : 0xFF;
                    }
                }
            }
            pixels.insert(pixels.end(), line.begin(), line.end());
        }
    }

    const std::uint32_t offset = 14 + l.header + fieldBytes + static_cast<std::uint32_t>(colours * entry);
    Bytes out = {'B', 'M'};
    Put32(out, offset + static_cast<std::uint32_t>(pixels.size()));
    Put32(out, 0);
    Put32(out, offset);
    Put32(out, l.header);
    if (l.header == 12) {
        Put16(out, static_cast<std::uint32_t>(l.width));
        Put16(out, static_cast<std::uint32_t>(l.height));
        Put16(out, 1);
        Put16(out, static_cast<std::uint32_t>(l.bits));
    } else {
        Put32(out, static_cast<std::uint32_t>(l.width));
        Put32(out, static_cast<std::uint32_t>(l.topDown ? -l.height : l.height));
        Put16(out, 1);
        Put16(out, static_cast<std::uint32_t>(l.bits));
        Put32(out, l.rle8 ? 1 : (fields ? 3 : 0));
        Put32(out, static_cast<std::uint32_t>(pixels.size()));
        Put32(out, 2835);
        Put32(out, 2835);
        Put32(out, static_cast<std::uint32_t>(colours));
        Put32(out, 0);
        if (fields || l.header > 40) {
            const bool is16 = l.bits == 16;
            Put32(out, is16 ? 0xF800 : 0x00FF0000);
            Put32(out, is16 ? 0x07E0 : 0x0000FF00);
            Put32(out, is16 ? 0x001F : 0x000000FF);
        }
        if (l.header > 40) {
            Put32(out, l.bits == 32 ? 0xFF000000u : 0); // alpha mask
            Put32(out, 0x73524742);                     // colour space "sRGB"
            for (int k = 0; k < (108 - 60) / 4; ++k) {
                Put32(out, 0);
            }
        }
    }
    for (int i = 0; i < colours; ++i) {
        const std::uint32_t c = i == 3 ? 0xFF00FF : (i < 3 ? Colour(4 * (i + 1) % 12 + 2, 2) : 0x808080);
        out.push_back(static_cast<std::uint8_t>(c & 0xFF));
        out.push_back(static_cast<std::uint8_t>((c >> 8) & 0xFF));
        out.push_back(static_cast<std::uint8_t>((c >> 16) & 0xFF));
        if (entry == 4) {
            out.push_back(0);
        }
    }
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

// The .img form: complemented, with the grid in the first two bytes.
Bytes AsImg(Bytes file, const Fuzz::Grid& grid) {
    for (std::uint8_t& b : file) {
        b = static_cast<std::uint8_t>(~b);
    }
    Fuzz::GridToBytes(grid, file[0], file[1]);
    return file;
}

bool Write(const std::string& path, const Bytes& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    const Layout layouts[] = {
        {"rgb24", 16, 16, 24, 40, false, false},     {"rgb24_topdown", 16, 8, 24, 40, true, false},
        {"rgb32_v4", 16, 16, 32, 108, false, false}, {"rgb32_fields", 8, 8, 32, 40, false, false},
        {"rgb565", 12, 8, 16, 40, false, false},     {"pal8", 16, 16, 8, 40, false, false},
        {"pal4", 10, 6, 4, 40, false, false},        {"pal1", 9, 9, 1, 40, false, false},
        {"rle8", 16, 8, 8, 40, false, true},         {"core24", 8, 8, 24, 12, false, false},
        {"core8", 8, 4, 8, 12, false, false},
    };
    bool ok = true;
    for (const Layout& l : layouts) {
        const Bytes file = MakeBitmap(l);
        // The whole picture as one frame, and a grid of 4x4 frames where it divides.
        ok &= Write(dir + "/" + l.name + "_whole.img", AsImg(file, {1, 1, l.width, l.height}));
        if (l.width % 4 == 0 && l.height % 4 == 0) {
            ok &= Write(dir + "/" + l.name + "_grid.img", AsImg(file, {4, 4, l.width / 4, l.height / 4}));
        }
        // Cut short inside the pixels.
        Bytes cut = AsImg(file, {1, 1, l.width, l.height});
        cut.resize(cut.size() * 3 / 4);
        ok &= Write(dir + "/" + l.name + "_cut.img", cut);
    }
    if (!ok) {
        std::fprintf(stderr, "ImgSeeds: cannot write into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
