// SdlKit: loading pictures into sheets and frames, and the textures made from them.
//
// Bitmap files ("BM") go through a structural check and SDL's BMP reader; from a path, any
// other format SDL_image reads is accepted too. Bytes from memory must be a bitmap: they may
// come from a damaged file and only the checked reader sees them.
#include "platform/SdlKit.h"

#include "platform/BmpCheck.h"
#include "platform/FileBytes.h"
#include "platform/SdlKitState.h"

#include <SDL_image.h>

#include <cstdint>
#include <vector>

namespace Platform {

namespace {

bool ValidGrid(int total, int columns, int rows, int width, int height, const int* handles) {
    if (handles == nullptr || columns < 1 || rows < 1 || width < 1 || height < 1) {
        return false;
    }
    const std::int64_t across = static_cast<std::int64_t>(columns) * width;
    const std::int64_t down = static_cast<std::int64_t>(rows) * height;
    return across <= kBmpMaxSide && down <= kBmpMaxSide && total >= 1 &&
           total <= static_cast<std::int64_t>(columns) * rows;
}

bool IsBitmap(const unsigned char* data, std::size_t size) {
    return size >= 2 && data[0] == 'B' && data[1] == 'M';
}

// Decodes `data` (a bitmap, or with `anyFormat` whatever SDL_image reads) to ARGB8888.
SdlPtr<SDL_Surface> Decode(const unsigned char* data, std::size_t size, bool anyFormat) {
    if (data == nullptr || size == 0 || size > static_cast<std::size_t>(INT32_MAX)) {
        return nullptr;
    }
    SdlPtr<SDL_Surface> raw;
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
    return SdlPtr<SDL_Surface>(SDL_ConvertSurfaceFormat(raw.get(), SDL_PIXELFORMAT_ARGB8888, 0));
}

} // namespace

int SdlKit::State::AddSheet(SdlPtr<SDL_Surface> pixels, int total, int columns, int rows, int width, int height,
                            int* handles) {
    if (!pixels || pixels->w < columns * width || pixels->h < rows * height) {
        return -1;
    }
    auto sheet = std::make_unique<SdlSheet>();
    sheet->pixels = std::move(pixels);
    sheet->key = static_cast<std::uint32_t>(keyR) << 16 | static_cast<std::uint32_t>(keyG) << 8 | keyB;
    const int sheetIndex = static_cast<int>(sheets.size());
    sheets.push_back(std::move(sheet));
    for (int k = 0; k < total; ++k) {
        const SDL_Rect source{(k % columns) * width, (k / columns) * height, width, height};
        handles[k] = static_cast<int>(frames.size());
        frames.push_back(SdlFrame{sheetIndex, source});
    }
    return 0;
}

int SdlKit::LoadDividedImage(const std::string& path, int total, int columns, int rows, int width, int height,
                             int* handles) {
    State& s = *state_;
    if (!ValidGrid(total, columns, rows, width, height, handles)) {
        return -1;
    }
    std::vector<unsigned char> bytes;
    if (!ReadRegularFile(path, kMaxImageFileBytes, bytes)) {
        return -1;
    }
    SdlPtr<SDL_Surface> pixels = Decode(bytes.data(), bytes.size(), true);
    if (!pixels) {
        s.Log("image %s: %s", path.c_str(), SDL_GetError());
        return -1;
    }
    return s.AddSheet(std::move(pixels), total, columns, rows, width, height, handles);
}

int SdlKit::CreateDividedImageFromMemory(const void* data, std::size_t size, int total, int columns, int rows,
                                         int width, int height, bool /*trans*/, int* handles) {
    // The transparency flag of each draw decides whether the key colour shows, so the flag
    // given here changes nothing: both forms of the picture stay available.
    State& s = *state_;
    if (!ValidGrid(total, columns, rows, width, height, handles)) {
        return -1;
    }
    SdlPtr<SDL_Surface> pixels = Decode(static_cast<const unsigned char*>(data), size, false);
    if (!pixels) {
        return -1;
    }
    return s.AddSheet(std::move(pixels), total, columns, rows, width, height, handles);
}

int SdlKit::GetImageSize(int handle, int* width, int* height) {
    const SdlFrame* frame = state_->Frame(handle);
    if (frame == nullptr) {
        return -1;
    }
    if (width != nullptr) {
        *width = frame->source.w;
    }
    if (height != nullptr) {
        *height = frame->source.h;
    }
    return 0;
}

SDL_Texture* SdlKit::State::TextureFor(const SdlFrame& frame, bool trans) {
    if (!renderer) {
        return nullptr;
    }
    SdlSheet& sheet = *sheets[static_cast<std::size_t>(frame.sheet)];
    SdlPtr<SDL_Texture>& slot = trans ? sheet.keyed : sheet.plain;
    if (slot) {
        return slot.get();
    }
    SdlPtr<SDL_Surface> copy(SDL_DuplicateSurface(sheet.pixels.get()));
    if (!copy || SDL_LockSurface(copy.get()) != 0) {
        return nullptr;
    }
    // Keyed: key pixels become fully transparent black (black so that filtering never bleeds
    // magenta into the edges); plain: every pixel opaque.
    for (int y = 0; y < copy->h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<unsigned char*>(copy->pixels) +
                                                     static_cast<std::ptrdiff_t>(y) * copy->pitch);
        for (int x = 0; x < copy->w; ++x) {
            if (!trans) {
                row[x] |= 0xFF000000u;
            } else if ((row[x] & 0x00FFFFFFu) == sheet.key) {
                row[x] = 0;
            }
        }
    }
    SDL_UnlockSurface(copy.get());
    slot.reset(SDL_CreateTextureFromSurface(renderer.get(), copy.get()));
    if (!slot) {
        Log("texture: %s", SDL_GetError());
    }
    return slot.get();
}

} // namespace Platform
