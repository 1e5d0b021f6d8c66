// Fuzz target: arbitrary bytes as an .img file, decoded by the game's own .img path into the
// real SDL kit (headless). Must never crash, overread or leak; a decoded set must have every
// frame with a valid handle of the grid's frame size.
#include "FuzzGrid.h"

#include "platform/SdlKit.h"
#include "resource/Catalogue.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

std::unique_ptr<Platform::SdlKit> kit;
int decodedSinceStart = 0;

void StartKit() {
    if (kit) {
        kit->Shutdown();
    }
    Platform::SdlKitOptions options;
    options.headless = true;
    kit = std::make_unique<Platform::SdlKit>(options);
    kit->SetScreenMode(64, 64, 32, 60);
    if (kit->Init() != 0) {
        std::abort();
    }
    kit->SetTransparentColor(255, 0, 255);
    Platform::SetKit(kit.get());
    decodedSinceStart = 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The kit keeps every picture until it shuts down: start afresh now and then so that memory
    // stays bounded over a long run.
    if (!kit || decodedSinceStart >= 256) {
        StartKit();
    }
    const Fuzz::Grid grid = size >= 2 ? Fuzz::GridFromBytes(data[0], data[1]) : Fuzz::Grid{1, 1, 1, 1};
    std::vector<Resource::ImageFrame> frames(static_cast<std::size_t>(grid.columns * grid.rows));
    std::vector<unsigned char> bytes(data, data + size);
    if (!Resource::CreateImageSetFromImg(frames.data(), std::move(bytes), grid.columns, grid.rows, grid.width,
                                         grid.height)) {
        for (const Resource::ImageFrame& f : frames) {
            if (f.handle != -1) {
                std::abort(); // a failed decode must leave the frames alone
            }
        }
        return 0;
    }
    ++decodedSinceStart;
    for (const Resource::ImageFrame& f : frames) {
        int w = 0;
        int h = 0;
        if (f.handle < 0 || kit->GetImageSize(f.handle, &w, &h) != 0 || w != grid.width || h != grid.height) {
            std::abort();
        }
    }
    kit->DrawImage(0, 0, frames.back().handle, true);
    kit->DrawRotatedImage(32, 32, 1.5, 0.5, frames.front().handle, true, true);
    return 0;
}
