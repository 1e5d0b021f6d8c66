// SdlKit: loading pictures into sheets and frames, and the textures made from them.
//
// Bitmap files ("BM") go through a structural check and SDL's BMP reader; from a path, any
// other format SDL_image reads is accepted too. Bytes from memory must be a bitmap: they may
// come from a damaged file and only the checked reader sees them.
#include "platform/SdlKit.h"

#include "platform/PictureFile.h"
#include "platform/SdlKitState.h"

#include <cstdint>
#include <vector>

namespace Platform {

int SdlKit::State::AddSheet(SdlPtr<SDL_Surface> pixels, int total, int columns, int rows, int width, int height,
                            int* handles) {
    if (!pixels || pixels->w < columns * width || pixels->h < rows * height) {
        return -1;
    }
    auto sheet = std::make_unique<SdlSheet>();
    sheet->pixels = std::move(pixels);
    sheet->key = static_cast<std::uint32_t>(keyR) << 16 | static_cast<std::uint32_t>(keyG) << 8 | keyB;
    sheet->opaqueOutsideKey = true;
    const SDL_Surface* p = sheet->pixels.get();
    for (int y = 0; y < p->h && sheet->opaqueOutsideKey; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const unsigned char*>(p->pixels) +
                                                                 static_cast<std::ptrdiff_t>(y) * p->pitch);
        for (int x = 0; x < p->w; ++x) {
            if ((row[x] & 0x00FFFFFFu) != sheet->key && (row[x] >> 24) != 0xFFu) {
                sheet->opaqueOutsideKey = false;
                break;
            }
        }
    }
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
    if (!ReadPictureFile(path, bytes)) {
        return -1;
    }
    SdlPtr<SDL_Surface> pixels(DecodePicture(bytes.data(), bytes.size(), true));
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
    SdlPtr<SDL_Surface> pixels(DecodePicture(static_cast<const unsigned char*>(data), size, false));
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
