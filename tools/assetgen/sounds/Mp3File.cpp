/*
 * Builds a complete MP3 in memory from two float channels, then writes it to disk in one go.
 * Samples pass through LAME in chunks, a flush adds what the encoder still holds, and the tag then
 * overwrites the start of the result. The disk is untouched until all of that succeeds, so an
 * encoding failure leaves an existing file as it was. The quality is shared state read at the
 * start of an encode, so set it beforehand.
 */
#include "sounds/Mp3File.h"

#include "sounds/Dsp.h"

#include <lame/lame.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>

namespace assetgen {

namespace {

struct LameCloser {
    void operator()(lame_global_flags* flags) const { lame_close(flags); }
};

float vbrQuality = 4.0f;

} // namespace

void SetMp3VbrQuality(float quality) {
    vbrQuality = std::clamp(quality, 0.0f, 9.0f);
}

bool WriteMp3File(const std::filesystem::path& path, const std::vector<float>& left, const std::vector<float>& right) {
    const std::string name = path.string();
    if (left.size() != right.size()) {
        std::fprintf(stderr, "assetgen: %s: channels differ in length\n", name.c_str());
        return false;
    }
    std::unique_ptr<lame_global_flags, LameCloser> lame(lame_init());
    if (!lame) {
        std::fprintf(stderr, "assetgen: %s: lame_init failed\n", name.c_str());
        return false;
    }
    lame_set_in_samplerate(lame.get(), dsp::SampleRate);
    // Left unset, LAME may pick a lower output rate to suit the quality; naming it prevents
    // resampling.
    lame_set_out_samplerate(lame.get(), dsp::SampleRate);
    lame_set_num_channels(lame.get(), 2);
    lame_set_mode(lame.get(), JOINT_STEREO);
    lame_set_VBR(lame.get(), vbr_default);
    lame_set_VBR_quality(lame.get(), vbrQuality);
    lame_set_quality(lame.get(), 5); // speed over the last bit of quality; the pieces are simple
    lame_set_bWriteVbrTag(lame.get(), 1);
    if (lame_init_params(lame.get()) < 0) {
        std::fprintf(stderr, "assetgen: %s: lame_init_params failed\n", name.c_str());
        return false;
    }

    constexpr int Chunk = 8192;
    std::vector<unsigned char> out;
    // LAME's worst case for one call is 1.25 times the samples plus 7200 bytes, here 17440.
    std::vector<unsigned char> buffer(static_cast<size_t>(Chunk + Chunk / 4 + 7200));
    const size_t total = left.size();
    for (size_t pos = 0; pos < total; pos += Chunk) {
        // The last chunk may be short: 20000 samples go in as 8192, 8192 and 3616.
        int n = static_cast<int>(std::min<size_t>(Chunk, total - pos));
        int written = lame_encode_buffer_ieee_float(lame.get(), left.data() + pos, right.data() + pos, n, buffer.data(),
                                                    static_cast<int>(buffer.size()));
        if (written < 0) {
            std::fprintf(stderr, "assetgen: %s: encoding failed (%d)\n", name.c_str(), written);
            return false;
        }
        // Zero bytes is a normal result, as LAME holds samples back until it can emit frames.
        out.insert(out.end(), buffer.begin(), buffer.begin() + written);
    }
    int written = lame_encode_flush(lame.get(), buffer.data(), static_cast<int>(buffer.size()));
    if (written < 0) {
        std::fprintf(stderr, "assetgen: %s: flushing failed (%d)\n", name.c_str(), written);
        return false;
    }
    out.insert(out.end(), buffer.begin(), buffer.begin() + written);

    // The encoder left room for the tag in the first frame; fill it in now that the totals are known.
    std::vector<unsigned char> tag(8192);
    size_t tagSize = lame_get_lametag_frame(lame.get(), tag.data(), tag.size());
    // LAME returns the size it needs when the buffer is too small, so this must be checked before
    // the copy.
    if (tagSize == 0 || tagSize > tag.size() || tagSize > out.size()) {
        std::fprintf(stderr, "assetgen: %s: no room for the Info tag\n", name.c_str());
        return false;
    }
    std::copy(tag.begin(), tag.begin() + static_cast<std::ptrdiff_t>(tagSize), out.begin());

    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    file.close();
    // Closing flushes buffered bytes, so this one test covers a failed open, write or close.
    if (!file) {
        std::fprintf(stderr, "assetgen: cannot write %s\n", name.c_str());
        return false;
    }
    return true;
}

} // namespace assetgen
