/*
 * Walks a fixed table of picture names, expected sizes and painter functions, and saves each
 * painted canvas as a BMP named after its row. The size check sits between painting and saving, so
 * a painter that disagrees with the table stops the run before its file is written.
 */
#include "images/Images.h"

#include "images/Painters.h"

#include <cstdio>

namespace assetgen {

namespace {

// `name` is the file name without its extension. The painter takes no size: it picks its own, and
// width and height serve only to check the result.
struct ImageRow {
    const char* name;
    int width;
    int height;
    Canvas (*paint)();
};

// Catalogue order; the sizes are those the game loads the sheets with.
constexpr ImageRow ImageTable[] = {
    {"logo", 192, 256, PaintLogo},
    {"title1", 512, 256, PaintTitle1},
    {"title2", 512, 512, PaintTitle2},
    {"title3", 512, 128, PaintTitle3},
    {"titlemenu1", 256, 256, PaintTitleMenu1},
    {"titlemenu2", 128, 64, PaintTitleMenu2},
    {"back1", 640, 256, PaintBack1},
    {"back2", 256, 512, PaintBack2},
    {"backcfg", 512, 256, PaintBackCfg},
    {"fish", 256, 256, PaintFish},
    {"pond", 512, 512, PaintPond},
    {"player", 512, 128, PaintPlayer},
    {"marker", 256, 128, PaintMarker},
    {"fishhook", 64, 64, PaintFishHook},
    {"bridge", 128, 512, PaintBridge},
    {"sysmes", 512, 512, PaintSysMes},
    {"ascii8", 128, 64, PaintAscii8},
    {"help", 128, 128, PaintHelp},
    {"splash01", 64, 512, PaintSplash01},
    {"splash02", 64, 512, PaintSplash02},
    {"splash03", 64, 512, PaintSplash03},
    {"star", 64, 64, PaintStar},
};

} // namespace

// Rows are handled in table order and the first failure ends the loop, so files from earlier rows
// remain in `dir`.
bool WriteImages(const std::filesystem::path& dir) {
    for (const ImageRow& row : ImageTable) {
        Canvas canvas = row.paint();
        // PaintLogo, for example, returns a 192 x 256 canvas, matching its row.
        if (canvas.Width() != row.width || canvas.Height() != row.height) {
            std::fprintf(stderr, "assetgen: %s painted as %dx%d, expected %dx%d\n", row.name, canvas.Width(),
                         canvas.Height(), row.width, row.height);
            return false;
        }
        if (!canvas.WriteBmp(dir / (std::string(row.name) + ".bmp"))) {
            return false;
        }
    }
    return true;
}

} // namespace assetgen
