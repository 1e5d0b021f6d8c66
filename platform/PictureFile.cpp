/*
 * Checks sheet grids and turns picture bytes into surfaces of one pixel format. The first two
 * bytes choose the decoder: data marked as a bitmap must pass IsWellFormedBmp before SDL parses
 * it, and anything else reaches SDL_image only with anyFormat.
 */
#include "platform/PictureFile.h"

#include "platform/BmpCheck.h"
#include "platform/Files.h"

#include <SDL_image.h>

#include <cstdint>
#include <fstream>
#include <memory>

namespace Platform {

namespace {

bool IsBitmap(const unsigned char* data, std::size_t size) {
    return size >= 2 && data[0] == 'B' && data[1] == 'M';
}

struct SurfaceFree {
    void operator()(SDL_Surface* p) const { SDL_FreeSurface(p); }
};

} // namespace

bool ValidGrid(int total, int columns, int rows, int width, int height, const int* handles) {
    if (handles == nullptr || columns < 1 || rows < 1 || width < 1 || height < 1) {
        return false;
    }
    // Widened before multiplying: 65536 x 65536 would overflow an int.
    const std::int64_t across = static_cast<std::int64_t>(columns) * width;
    const std::int64_t down = static_cast<std::int64_t>(rows) * height;
    // Cells may stay empty: 4 columns by 3 rows take a total of 1 to 12.
    return across <= BmpMaxSide && down <= BmpMaxSide && total >= 1 &&
           total <= static_cast<std::int64_t>(columns) * rows;
}

bool ReadPictureFile(const std::string& path, std::vector<unsigned char>& bytes) {
    return ReadWholeFile(path, MaxImageFileBytes, ReadKind::RegularFile, bytes) == 0;
}

SDL_Surface* DecodePicture(const unsigned char* data, std::size_t size, bool anyFormat) {
    // SDL_RWFromConstMem takes its length as an int, so a larger size must stop here.
    if (data == nullptr || size == 0 || size > static_cast<std::size_t>(INT32_MAX)) {
        return nullptr;
    }
    std::unique_ptr<SDL_Surface, SurfaceFree> raw;
    if (IsBitmap(data, size)) {
        if (!IsWellFormedBmp(data, size)) {
            SDL_SetError("malformed bitmap");
            return nullptr;
        }
        raw.reset(SDL_LoadBMP_RW(SDL_RWFromConstMem(data, static_cast<int>(size)), 1));
    } else if (anyFormat) {
        raw.reset(IMG_Load_RW(SDL_RWFromConstMem(data, static_cast<int>(size)), 1));
    } else {
        SDL_SetError("not a bitmap");
    }
    if (!raw) {
        return nullptr;
    }
    // The conversion makes a new surface; raw frees the decoded one on return.
    return SDL_ConvertSurfaceFormat(raw.get(), SDL_PIXELFORMAT_ARGB8888, 0);
}

} // namespace Platform
