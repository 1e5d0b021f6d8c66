// The game's eleven sound effects, synthesised from short recipes.
#pragma once

#include <string>
#include <vector>

namespace assetgen::effects {

struct Effect {
    std::string file;           // catalogue file name, e.g. "on03.wav"
    std::vector<float> samples; // mono at dsp::SampleRate, -1..1, peak already set
};

// All eleven effects, in catalogue order. Deterministic: noise comes from fixed seeds.
std::vector<Effect> MakeEffects();

} // namespace assetgen::effects
