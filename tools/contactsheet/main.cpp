// contactsheet RESOURCE_DIR OUTPUT.png
//
// Loads every image set of the catalogue from RESOURCE_DIR (the folder holding image/) the way
// the game does, and draws them all onto one picture for a person to look over: each set in its
// grid on a grey checkerboard (so magenta, drawn transparent, shows as the board), every frame
// outlined, each set labelled with its name and grid. Sets that do not load are marked in red
// and listed on stderr; the exit code is then 1 (the sheet is still written).
#include "platform/SdlKit.h"
#include "resource/Catalogue.h"
#include "resource/DrawRoutines.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int Margin = 8;       // around the sheet and between blocks, pixels
constexpr int LabelHeight = 20; // text line above each block
constexpr int Gap = 2;          // between frames of one set
constexpr int SheetWidth = 1400;
constexpr int Checker = 8;     // checkerboard square
constexpr int LabelRoom = 260; // least width of a block, so that labels do not overlap

struct Block {
    const Resource::ImageCatalogueRow* row;
    int zoom = 1; // tiny frames (the 8x8 font) are shown enlarged
    int x = 0;
    int y = 0;
    int width = 0; // of the frames' area
    int height = 0;
    bool loaded = false;
};

// Shelf packing, left to right, top to bottom. Returns the sheet height.
int Place(std::vector<Block>& blocks) {
    int x = Margin;
    int y = Margin;
    int shelf = 0;
    for (Block& b : blocks) {
        const Resource::ImageCatalogueRow& r = *b.row;
        b.zoom = r.frameWidth < 16 ? 3 : 1;
        b.width = r.columns * (r.frameWidth * b.zoom + Gap) + Gap;
        b.height = r.rows * (r.frameHeight * b.zoom + Gap) + Gap;
        const int blockWidth = std::max(b.width, LabelRoom);
        if (x > Margin && x + blockWidth + Margin > SheetWidth) {
            x = Margin;
            y += shelf + Margin;
            shelf = 0;
        }
        b.x = x;
        b.y = y + LabelHeight;
        x += blockWidth + Margin;
        shelf = std::max(shelf, LabelHeight + b.height);
    }
    return y + shelf + Margin;
}

void Label(Platform::SdlKit& kit, int x, int y, Platform::Color colour, const std::string& text) {
    if (kit.HasFont()) {
        kit.DrawText(x, y, colour, text);
    } else {
        Resource::DrawFontText(x, y + 4, 7, 0, 1.0, "%s", text.c_str());
    }
}

void DrawBlock(Platform::SdlKit& kit, const Block& b) {
    const Resource::ImageCatalogueRow& r = *b.row;
    const Platform::Color light = kit.GetColor(200, 200, 200);
    const Platform::Color dark = kit.GetColor(150, 150, 150);
    for (int cy = 0; cy < b.height; cy += Checker) {
        for (int cx = 0; cx < b.width; cx += Checker) {
            const Platform::Color c = ((cx / Checker + cy / Checker) & 1) != 0 ? dark : light;
            kit.DrawBox(b.x + cx, b.y + cy, b.x + std::min(cx + Checker, b.width),
                        b.y + std::min(cy + Checker, b.height), c, true);
        }
    }
    const Platform::Color outline = b.loaded ? kit.GetColor(0, 160, 255) : kit.GetColor(255, 0, 0);
    for (int k = 0; k < r.columns * r.rows; ++k) {
        const int fw = r.frameWidth * b.zoom;
        const int fh = r.frameHeight * b.zoom;
        const int fx = b.x + Gap + (k % r.columns) * (fw + Gap);
        const int fy = b.y + Gap + (k / r.columns) * (fh + Gap);
        if (b.loaded) {
            kit.DrawExtendImage(fx, fy, fx + fw, fy + fh, r.frames[k].handle, true);
        }
        kit.DrawBox(fx - 1, fy - 1, fx + fw + 1, fy + fh + 1, outline, false);
    }
    char text[128];
    std::snprintf(text, sizeof text, "%s  %dx%d of %dx%d%s%s", r.name, r.columns, r.rows, r.frameWidth, r.frameHeight,
                  b.zoom > 1 ? "  (shown x3)" : "", b.loaded ? "" : "  MISSING");
    Label(kit, b.x, b.y - LabelHeight + 2, b.loaded ? kit.GetColor(255, 255, 255) : kit.GetColor(255, 64, 64), text);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s RESOURCE_DIR OUTPUT.png\n", argv[0]);
        return 2;
    }
    std::vector<Block> blocks;
    for (const Resource::ImageCatalogueRow& row : Resource::ImageCatalogue) {
        blocks.push_back(Block{&row});
    }
    const int height = Place(blocks);

    Platform::SdlKitOptions options;
    options.headless = true;
    Platform::SdlKit kit(options);
    kit.SetScreenMode(SheetWidth, height, 32, 60);
    if (kit.Init() != 0) {
        std::fprintf(stderr, "contactsheet: the kit did not start\n");
        return 1;
    }
    Platform::SetKit(&kit);
    kit.SetDrawTargetBackBuffer();
    kit.SetTransparentColor(255, 0, 255);

    Resource::SetResourceRoot(argv[1]);
    int missing = 0;
    for (Block& b : blocks) {
        const Resource::ImageCatalogueRow& r = *b.row;
        b.loaded = Resource::LoadImageSet(r.frames, r.name, r.columns, r.rows, r.frameWidth, r.frameHeight);
        if (b.loaded) {
            for (int k = 0; k < r.columns * r.rows; ++k) {
                r.frames[k].width = r.frameWidth;
                r.frames[k].height = r.frameHeight;
            }
        } else {
            std::fprintf(stderr, "contactsheet: cannot load %s\n",
                         Resource::ResourcePath("image", std::string(r.name) + ".bmp").c_str());
            ++missing;
        }
    }

    kit.ClearScreen();
    kit.DrawBox(0, 0, SheetWidth, height, kit.GetColor(40, 40, 48), true);
    for (const Block& b : blocks) {
        DrawBlock(kit, b);
    }
    const int saved = kit.SaveScreenshot(argv[2]);
    Platform::SetKit(nullptr);
    kit.Shutdown();
    if (saved != 0) {
        std::fprintf(stderr, "contactsheet: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("contactsheet: %s (%dx%d), %d of %d image sets\n", argv[2], SheetWidth, height,
                Resource::ImageCatalogueSize - missing, Resource::ImageCatalogueSize);
    return missing == 0 ? 0 : 1;
}
