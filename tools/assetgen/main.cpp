// assetgen: writes every picture and sound of the game into <out>/image and <out>/sound.
//
//     assetgen <out-dir>                 everything
//     assetgen <out-dir> --images-only   pictures only
//     assetgen <out-dir> --sounds-only   sounds only
#include "images/Images.h"
#include "sounds/Sounds.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: assetgen <out-dir> [--images-only|--sounds-only]\n");
        return 2;
    }
    std::filesystem::path out = argv[1];
    bool images = true;
    bool sounds = true;
    if (argc > 2 && std::strcmp(argv[2], "--images-only") == 0) {
        sounds = false;
    } else if (argc > 2 && std::strcmp(argv[2], "--sounds-only") == 0) {
        images = false;
    }
    std::error_code ec;
    std::filesystem::create_directories(out / "image", ec);
    std::filesystem::create_directories(out / "sound", ec);
    if (images && !assetgen::WriteImages(out / "image")) {
        return 1;
    }
    if (sounds && !assetgen::WriteSounds(out / "sound")) {
        return 1;
    }
    return 0;
}
