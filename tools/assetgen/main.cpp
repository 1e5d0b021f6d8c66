// assetgen: writes every picture and sound of the game into <out>/image and <out>/sound, and the
// game's icon into <out>/icon.png.
//
//     assetgen <out-dir>                 everything
//     assetgen <out-dir> --images-only   pictures (and the icon) only
//     assetgen <out-dir> --sounds-only   sounds only
//     ... --icons <dir>                  also the desktop icons, <dir>/<N>x<N>/apps/wadamoku.png
//     ... --web-icons <dir>              also the web page's icons (see WriteWebIcons)
//     ... --mp3-quality <0..9>           LAME's VBR quality for the music (4 by default)
#include "images/Icon.h"
#include "images/Images.h"
#include "sounds/Mp3File.h"
#include "sounds/Sounds.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: assetgen <out-dir> [--images-only|--sounds-only] [--icons <dir>] [--web-icons "
                             "<dir>] [--mp3-quality <0..9>]\n");
        return 2;
    }
    std::filesystem::path out = argv[1];
    std::filesystem::path icons;
    std::filesystem::path webIcons;
    bool images = true;
    bool sounds = true;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--images-only") == 0) {
            sounds = false;
        } else if (std::strcmp(argv[i], "--sounds-only") == 0) {
            images = false;
        } else if (std::strcmp(argv[i], "--icons") == 0 && i + 1 < argc) {
            icons = argv[++i];
        } else if (std::strcmp(argv[i], "--web-icons") == 0 && i + 1 < argc) {
            webIcons = argv[++i];
        } else if (std::strcmp(argv[i], "--mp3-quality") == 0 && i + 1 < argc) {
            assetgen::SetMp3VbrQuality(std::strtof(argv[++i], nullptr));
        } else {
            std::fprintf(stderr, "assetgen: unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    std::error_code ec;
    std::filesystem::create_directories(out / "image", ec);
    std::filesystem::create_directories(out / "sound", ec);
    if (images && !(assetgen::WriteImages(out / "image") && assetgen::WriteIcons(out, icons))) {
        return 1;
    }
    if (images && !webIcons.empty() && !assetgen::WriteWebIcons(webIcons)) {
        return 1;
    }
    if (sounds && !assetgen::WriteSounds(out / "sound")) {
        return 1;
    }
    return 0;
}
