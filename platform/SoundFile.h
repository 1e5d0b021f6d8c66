// Sound files opened for the mixer, by one rule for every kit: the file's bytes are read whole
// (a regular file within the size cap, so a FIFO or a device cannot hold loading up), then
//  - a long piece (at least StreamedSoundSeconds, such as the background music) is kept as it is
//    in the file, compressed, and decoded while it plays through the mixer's music stream: its
//    samples would take about 10 MB a minute;
//  - anything shorter is decoded into samples at once, ready to play on mixer channels.
// The mixer must be open.
#pragma once

#include <SDL_mixer.h>

#include <memory>
#include <string>
#include <vector>

namespace Platform {

// Shortest piece that is streamed rather than decoded when loaded, in seconds.
constexpr double StreamedSoundSeconds = 8.0;
// Largest sound file read, in bytes.
constexpr std::size_t MaxSoundFileBytes = 64u << 20;

// One opened sound file: either decoded samples (Chunk) or a stream over the file's bytes
// (Stream). Owns both and frees them with the mixer's own functions. Move-only.
class SoundData {
public:
    // Opens `path`; false, with the reason in `error`, when it is not a sound the mixer plays.
    bool Open(const std::string& path, std::string& error);

    Mix_Chunk* Chunk() const { return chunk_.get(); }
    Mix_Music* Stream() const { return stream_.get(); }

private:
    struct FreeChunk {
        void operator()(Mix_Chunk* p) const { Mix_FreeChunk(p); }
    };
    struct FreeMusic {
        void operator()(Mix_Music* p) const { Mix_FreeMusic(p); }
    };
    std::unique_ptr<Mix_Chunk, FreeChunk> chunk_;
    // The file as read; the stream reads from it while it plays, so it is declared first and
    // freed last (its address stays put when the object moves).
    std::unique_ptr<std::vector<unsigned char>> bytes_;
    std::unique_ptr<Mix_Music, FreeMusic> stream_;
};

} // namespace Platform
