/*
 * Builds the whole WAV image in memory, header first and then samples, and writes it to disk in
 * one call, so the sizes in the header come from the sample count and need no patching afterwards.
 */
#include "sounds/WavFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

namespace assetgen {

namespace {

// Shifting puts the lowest byte first whatever the host's byte order: 44100 (0xAC44) becomes 44 AC
// 00 00.
void PutU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xffu));
    }
}

void PutU16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xffu));
    out.push_back(static_cast<char>((v >> 8) & 0xffu));
}

} // namespace

bool WriteWavFile(const std::filesystem::path& path, const std::vector<float>& samples, int sampleRate) {
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::string bytes;
    bytes.reserve(44 + dataBytes);
    bytes += "RIFF";
    // Counts what follows this field: the 44-byte header less its first 8 bytes, plus the samples.
    PutU32(bytes, 36 + dataBytes);
    bytes += "WAVE";
    bytes += "fmt ";
    PutU32(bytes, 16);                                    // size of the format chunk
    PutU16(bytes, 1);                                     // PCM
    PutU16(bytes, 1);                                     // mono
    PutU32(bytes, static_cast<uint32_t>(sampleRate));     // frames per second
    PutU32(bytes, static_cast<uint32_t>(sampleRate) * 2); // bytes per second
    PutU16(bytes, 2);                                     // bytes per frame
    PutU16(bytes, 16);                                    // bits per sample
    bytes += "data";
    PutU32(bytes, dataBytes);
    for (float s : samples) {
        // Clamping first keeps the result within ±32767, so the narrowing below cannot wrap; 0.5
        // gives 16384.
        long v = std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f);
        PutU16(bytes, static_cast<uint16_t>(static_cast<int16_t>(v)));
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    // Tested after close, so a failed open, write or final flush all show here.
    if (!file) {
        std::fprintf(stderr, "assetgen: cannot write %s\n", path.string().c_str());
        return false;
    }
    return true;
}

} // namespace assetgen
