/*
 * Reads a sound file whole into memory, tries it as music first and keeps that stream if it is
 * long enough; otherwise it decodes the bytes to samples and drops them.
 */
#include "platform/SoundFile.h"

#include "platform/Files.h"

namespace Platform {

bool SoundData::Open(const std::string& path, std::string& error) {
    chunk_.reset();
    stream_.reset();
    bytes_ = std::make_unique<std::vector<unsigned char>>();
    if (ReadWholeFile(path, MaxSoundFileBytes, ReadKind::RegularFile, *bytes_) != 0) {
        bytes_.reset();
        error = "cannot be read (a regular file of at most 64 MB)";
        return false;
    }
    const int size = static_cast<int>(bytes_->size());
    // Long enough to stream? The music decoders read only the headers to tell the length.
    if (SDL_RWops* rw = SDL_RWFromConstMem(bytes_->data(), size)) {
        stream_.reset(Mix_LoadMUS_RW(rw, 1));
        if (stream_ && Mix_MusicDuration(stream_.get()) >= StreamedSoundSeconds) {
            return true;
        }
        // Too short, or of unknown length (a negative duration). The stream reads from bytes_, so
        // it must go before they are released below.
        stream_.reset();
    }
    if (SDL_RWops* rw = SDL_RWFromConstMem(bytes_->data(), size)) {
        chunk_.reset(Mix_LoadWAV_RW(rw, 1));
    }
    bytes_.reset();
    if (!chunk_) {
        error = Mix_GetError();
        return false;
    }
    return true;
}

} // namespace Platform
