// Decoding of .img files. Kept apart from the loaders so that the fuzz target can drive it with
// nothing but the kit.
#include "platform/Kit.h"
#include "resource/Catalogue.h"

namespace Resource {

bool CreateImageSetFromImg(ImageFrame* frames, std::vector<unsigned char> bytes, int columns, int rows, int frameWidth,
                           int frameHeight) {
    // A file too short to hold the signature is no bitmap: refuse it rather than write past its end.
    if (frames == nullptr || columns <= 0 || rows <= 0 || bytes.size() < 2 ||
        static_cast<long long>(columns) * rows > MaxFrames) {
        return false;
    }
    for (unsigned char& b : bytes) {
        b = static_cast<unsigned char>(~b);
    }
    bytes[0] = 'B';
    bytes[1] = 'M';
    const int total = columns * rows;
    std::vector<int> handles(static_cast<std::size_t>(total), -1);
    if (Platform::GetKit().CreateDividedImageFromMemory(bytes.data(), bytes.size(), total, columns, rows, frameWidth,
                                                        frameHeight, true, handles.data()) != 0) {
        return false;
    }
    for (int i = 0; i < total; ++i) {
        frames[i].handle = handles[static_cast<std::size_t>(i)];
    }
    return true;
}

} // namespace Resource
