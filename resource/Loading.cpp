// The loaders of the catalogue: image sets (.bmp, or the complemented .img variant) and sounds.
#include "framework/Application.h"
#include "framework/Trace.h"
#include "platform/Files.h"
#include "platform/Kit.h"
#include "resource/Catalogue.h"

#include <utility>
#include <vector>

namespace Resource {

bool LoadImageSet(ImageFrame* frames, const char* name, int columns, int rows, int frameWidth, int frameHeight) {
    // The product is checked in 64 bits because the int multiplication below could overflow for a
    // huge grid.
    if (frames == nullptr || name == nullptr || columns <= 0 || rows <= 0 ||
        static_cast<long long>(columns) * rows > MaxFrames) {
        return false;
    }
    Platform::Kit& kit = Platform::GetKit();
    const int total = columns * rows;
    std::vector<int> handles(static_cast<std::size_t>(total), -1);
    // Handles are gathered in a local vector and copied only once the kit reports success (0), so
    // a failed attempt never reaches the caller's frames.
    auto accept = [&] {
        for (int i = 0; i < total; ++i) {
            frames[i].handle = handles[static_cast<std::size_t>(i)];
        }
        return true;
    };

    const std::string bmpPath = ResourcePath("image", std::string(name) + ".bmp");
    if (kit.LoadDividedImage(bmpPath, total, columns, rows, frameWidth, frameHeight, handles.data()) == 0) {
        return accept();
    }
    const std::string imgPath = ResourcePath("image", std::string(name) + ".img");
    if (kit.LoadDividedImage(imgPath, total, columns, rows, frameWidth, frameHeight, handles.data()) == 0) {
        return accept();
    }

    // The same limits as the kit's own picture reading: a regular file within the size cap.
    std::vector<unsigned char> bytes;
    if (Platform::ReadWholeFile(imgPath, Platform::MaxImageFileBytes, Platform::ReadKind::RegularFile, bytes) != 0) {
        return false;
    }
    // The decoder takes its bytes by value and complements them in place, so the buffer is moved
    // in rather than copied.
    return CreateImageSetFromImg(frames, std::move(bytes), columns, rows, frameWidth, frameHeight);
}

std::int32_t LoadSoundFile(const char* file, std::int32_t kind) {
    // The 0 returned here is not negative, so LoadSoundEntry counts a row of another kind as
    // loaded.
    if (kind != SoundKindSound && kind != SoundKindMusic) {
        return 0;
    }
    Platform::Kit& kit = Platform::GetKit();
    const std::string path = ResourcePath("sound", file);
    if (kind == SoundKindMusic) {
        return kit.LoadMusic(path);
    }
    const int handle = kit.LoadSound(path, 3);
    // The volume belongs to a handle, so it can be set only after a successful load. Music returns
    // earlier and gets no volume here.
    if (handle >= 0) {
        kit.SetSoundVolume(Framework::Application::Instance().seVolume, handle);
    }
    return handle;
}

std::int32_t LoadImageEntry(std::int32_t row, std::int32_t* count) {
    // The count is written before the row is checked, so a caller can learn the table's size even
    // with a row outside it, such as -1.
    if (count != nullptr) {
        *count = ImageCatalogueSize;
    }
    if (row < 0 || row >= ImageCatalogueSize) {
        return -1;
    }
    const ImageCatalogueRow& r = ImageCatalogue[row];
    if (!LoadImageSet(r.frames, r.name, r.columns, r.rows, r.frameWidth, r.frameHeight)) {
        return -1;
    }
    // LoadImageSet fills in handles only; the sizes are added here because DrawFontText and
    // DrawImagePart compute positions from them. A row of 2 columns and 4 rows fills frames 0 to
    // 7.
    for (int i = 0; i < r.columns * r.rows; ++i) {
        r.frames[i].width = r.frameWidth;
        r.frames[i].height = r.frameHeight;
    }
    Framework::TraceEvent("load").Str("name", r.name);
    return 0;
}

std::int32_t LoadSoundEntry(std::int32_t row, std::int32_t* count) {
    if (count != nullptr) {
        *count = SoundCatalogueSize;
    }
    if (row < 0 || row >= SoundCatalogueSize) {
        return -1;
    }
    const SoundCatalogueRow& r = SoundCatalogue[row];
    // Unlike an image set, the entry is overwritten even when loading fails: it then holds the
    // negative handle together with the row's kind.
    r.entry->handle = LoadSoundFile(r.name, r.kind);
    r.entry->kind = r.kind;
    if (r.entry->handle < 0) {
        return -1;
    }
    Framework::TraceEvent("load").Str("name", r.name);
    return 0;
}

} // namespace Resource
