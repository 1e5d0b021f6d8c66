#include "sounds/Sounds.h"

#include "sounds/Dsp.h"
#include "sounds/Effects.h"
#include "sounds/Mp3File.h"
#include "sounds/Pieces.h"
#include "sounds/WavFile.h"

#include <cstdio>
#include <exception>
#include <functional>
#include <string>

namespace assetgen {

namespace {

// Music peaks stay 3 dB under full scale, which leaves room for the encoder's small overshoots.
constexpr double MusicPeakDb = -3.0;
// The loop is rendered seamless and the encoder's delay and padding are recorded in the Info tag, so a gapless
// decoder (SDL_mixer's) joins end to start exactly. The very short edge fades only matter to a decoder that
// leaves the padding in: they turn the step into silence into a soft ramp instead of a click.
constexpr double LoopFadeSeconds = 0.0015;

bool WritePiece(const std::filesystem::path& path, const music::Song& song) {
    std::vector<float> left;
    std::vector<float> right;
    song.Render(left, right);
    float peak = std::max(dsp::Peak(left), dsp::Peak(right));
    if (peak <= 0.0f) {
        std::fprintf(stderr, "assetgen: %s is silent\n", path.string().c_str());
        return false;
    }
    const float scale = static_cast<float>(dsp::DbToGain(MusicPeakDb)) / peak;
    for (size_t i = 0; i < left.size(); ++i) {
        left[i] *= scale;
        right[i] *= scale;
    }
    const int fade = dsp::SecondsToSamples(LoopFadeSeconds);
    dsp::FadeEdges(left, fade, fade);
    dsp::FadeEdges(right, fade, fade);
    return WriteMp3File(path, left, right);
}

} // namespace

bool WriteSounds(const std::filesystem::path& dir) {
    try {
        const std::pair<const char*, std::function<music::Song()>> pieces[] = {
            {"furusato1.mp3", music::Furusato1},
            {"furusato2.mp3", music::Furusato2},
            {"barado.mp3", music::Barado},
            {"moon.mp3", music::Moon},
        };
        for (const auto& [file, make] : pieces) {
            if (!WritePiece(dir / file, make())) {
                return false;
            }
        }
        for (const effects::Effect& effect : effects::MakeEffects()) {
            if (!WriteWavFile(dir / effect.file, effect.samples, dsp::SampleRate)) {
                return false;
            }
        }
    } catch (const std::exception& e) {
        // A slip in a note list or recipe: name it rather than write a broken file.
        std::fprintf(stderr, "assetgen: sounds: %s\n", e.what());
        return false;
    }
    return true;
}

} // namespace assetgen
