#include "sounds/Effects.h"

#include "sounds/Dsp.h"

#include <cmath>

namespace assetgen::effects {

namespace {

using dsp::SampleRate;
using Samples = std::vector<float>;

Samples Silence(double seconds) {
    return Samples(static_cast<size_t>(dsp::SecondsToSamples(seconds)), 0.0f);
}

double Time(size_t i) {
    return static_cast<double>(i) / SampleRate;
}

// Linear attack, then exponential decay with time constant tau.
double Percussive(double t, double attack, double tau) {
    if (t < 0.0) {
        return 0.0;
    }
    return t < attack ? t / attack : std::exp(-(t - attack) / tau);
}

// A pulse tone from `start` lasting `length` seconds, gliding exponentially from hz0 to hz1, with a
// percussive envelope.
void AddBlip(Samples& out, double start, double length, double hz0, double hz1, double duty, double tau, double gain) {
    size_t from = static_cast<size_t>(dsp::SecondsToSamples(start));
    size_t n = static_cast<size_t>(dsp::SecondsToSamples(length));
    double phase = 0.0;
    const double ratio = std::log(hz1 / hz0);
    for (size_t i = 0; i < n && from + i < out.size(); ++i) {
        double t = Time(i);
        double hz = hz0 * std::exp(ratio * t / length);
        double dt = hz / SampleRate;
        double tail = std::min(1.0, (length - t) / 0.004); // 4 ms fade so a cut note does not click
        out[from + i] += static_cast<float>(dsp::Pulse(phase, dt, duty) * Percussive(t, 0.001, tau) * tail * gain);
        phase += dt;
        phase -= std::floor(phase);
    }
}

// A bell-like tone: a sine with two weaker upper partials, the higher ones dying faster.
void AddBell(Samples& out, double start, double hz, double tau, double gain) {
    size_t from = static_cast<size_t>(dsp::SecondsToSamples(start));
    const auto& sine = dsp::Sine();
    for (size_t i = 0; from + i < out.size(); ++i) {
        double t = Time(i);
        double v = sine(hz * t) * Percussive(t, 0.002, tau) +
                   0.45 * sine(2.0 * hz * t) * Percussive(t, 0.002, tau * 0.6) +
                   0.2 * sine(3.01 * hz * t) * Percussive(t, 0.002, tau * 0.35);
        out[from + i] += static_cast<float>(v * gain);
    }
}

// A water droplet: a short sine whose pitch jumps upward, as a small bubble closing.
void AddDroplet(Samples& out, double start, double hz, double gain) {
    size_t from = static_cast<size_t>(dsp::SecondsToSamples(start));
    size_t n = static_cast<size_t>(dsp::SecondsToSamples(0.05));
    double phase = 0.0;
    const auto& sine = dsp::Sine();
    for (size_t i = 0; i < n && from + i < out.size(); ++i) {
        double t = Time(i);
        phase += hz * (1.0 + 0.9 * (1.0 - std::exp(-t / 0.012))) / SampleRate;
        out[from + i] += static_cast<float>(sine(phase) * Percussive(t, 0.001, 0.011) * gain);
    }
}

// Soft saturation: lifts the body of a noisy sound relative to its first spike, so it reads as loud as the others.
void Saturate(Samples& s, double drive) {
    float peak = dsp::Peak(s);
    if (peak <= 0.0f) {
        return;
    }
    for (float& v : s) {
        v = static_cast<float>(std::tanh(drive * v / peak));
    }
}

// Scales to the given peak (dBFS) and fades the first and last samples so the sound starts and ends on silence.
Samples Finish(Samples s, double peakDb, double fadeInSeconds = 0.001, double fadeOutSeconds = 0.006) {
    dsp::FadeEdges(s, dsp::SecondsToSamples(fadeInSeconds), dsp::SecondsToSamples(fadeOutSeconds));
    float peak = dsp::Peak(s);
    if (peak > 0.0f) {
        float scale = static_cast<float>(dsp::DbToGain(peakDb)) / peak;
        for (float& v : s) {
            v *= scale;
        }
    }
    return s;
}

// A fish falls back in: the body's thump, a burst of spray that darkens, droplets and a fizzing tail.
Samples Splash() {
    Samples out = Silence(0.6);
    dsp::Noise noise(0x0a110001u);
    dsp::StateVariable spray;
    dsp::StateVariable fizz;
    fizz.Set(3000.0, 1.2);
    double plop = 0.0;
    const auto& sine = dsp::Sine();
    for (size_t i = 0; i < out.size(); ++i) {
        double t = Time(i);
        spray.Set(1100.0 + 5500.0 * std::exp(-t / 0.06), 0.8);
        double n = noise.Next();
        spray.Process(n);
        fizz.Process(n);
        plop += (95.0 + 330.0 * std::exp(-t / 0.025)) / SampleRate;
        double v = spray.Low() * Percussive(t, 0.002, 0.07) * 1.0;
        v += sine(plop) * Percussive(t, 0.003, 0.045) * 0.8;
        v += fizz.Band() * Percussive(t - 0.03, 0.06, 0.14) * 0.9;
        out[i] = static_cast<float>(v);
    }
    dsp::Noise scatter(0x0a110002u);
    for (int k = 0; k < 9; ++k) {
        double when = 0.05 + 0.38 * scatter.Unit();
        AddDroplet(out, when, 900.0 + 1300.0 * scatter.Unit(), 0.12 + 0.2 * scatter.Unit() * (1.0 - when));
    }
    Saturate(out, 2.5);
    return Finish(out, -3.0);
}

// A fish leaves the water: a lighter, rising swish of spray and a few drops falling back.
Samples LightSplash() {
    Samples out = Silence(0.38);
    dsp::Noise noise(0x0a110003u);
    dsp::StateVariable spray;
    for (size_t i = 0; i < out.size(); ++i) {
        double t = Time(i);
        spray.Set(1500.0 + 3500.0 * std::min(1.0, t / 0.12), 0.9);
        spray.Process(noise.Next());
        double v = spray.Band() * Percussive(t, 0.012, 0.06);
        out[i] = static_cast<float>(v);
    }
    dsp::Noise scatter(0x0a110004u);
    for (int k = 0; k < 5; ++k) {
        AddDroplet(out, 0.08 + 0.22 * scatter.Unit(), 1400.0 + 1200.0 * scatter.Unit(), 0.06 + 0.08 * scatter.Unit());
    }
    Saturate(out, 2.0);
    return Finish(out, -8.0, 0.002);
}

// Menu choice: a bright two-step blip, rising a fifth.
Samples Choice() {
    Samples out = Silence(0.2);
    AddBlip(out, 0.0, 0.05, 1046.5, 1046.5, 0.5, 0.05, 0.6);
    AddBlip(out, 0.045, 0.155, 1568.0, 1568.0, 0.5, 0.05, 0.6);
    AddBlip(out, 0.045, 0.155, 784.0, 784.0, 0.25, 0.04, 0.25);
    dsp::OnePole soften(7000.0);
    for (float& v : out) {
        v = static_cast<float>(soften.Process(v));
    }
    return Finish(out, -3.0);
}

// Cursor move: a very short tick, lifting slightly in pitch.
Samples Cursor() {
    Samples out = Silence(0.06);
    AddBlip(out, 0.0, 0.06, 1500.0, 1760.0, 0.25, 0.018, 0.7);
    dsp::OnePole soften(6500.0);
    for (float& v : out) {
        v = static_cast<float>(soften.Process(v));
    }
    return Finish(out, -5.0);
}

// Refused choice: two dull low bloops, the second lower, as from under water.
Samples Bubble() {
    Samples out = Silence(0.26);
    const auto& sine = dsp::Sine();
    struct Bloop {
        double start, from, to, gain;
    };
    for (const Bloop& b : {Bloop{0.0, 170.0, 400.0, 1.0}, Bloop{0.095, 130.0, 300.0, 0.85}}) {
        double phase = 0.0;
        size_t from = static_cast<size_t>(dsp::SecondsToSamples(b.start));
        for (size_t i = 0; from + i < out.size(); ++i) {
            double t = Time(i);
            double hz = b.from + (b.to - b.from) * (1.0 - std::exp(-t / 0.03));
            phase += hz / SampleRate;
            double v = sine(phase) + 0.3 * dsp::Triangle(phase - std::floor(phase));
            out[from + i] += static_cast<float>(v * Percussive(t, 0.004, 0.04) * b.gain);
        }
    }
    dsp::OnePole dull(900.0);
    for (float& v : out) {
        v = static_cast<float>(dull.Process(v));
    }
    return Finish(out, -4.0, 0.002);
}

// The strike: a whoosh of noise through a resonant band that sweeps up and back down.
Samples Whoosh() {
    constexpr double Length = 0.34;
    Samples out = Silence(Length);
    dsp::Noise noise(0x5a1a0001u);
    dsp::StateVariable band;
    for (size_t i = 0; i < out.size(); ++i) {
        double t = Time(i);
        double x = t / Length;
        double sweep = std::sin(dsp::Pi * std::min(1.0, x * 1.3));
        band.Set(450.0 + 2600.0 * sweep * sweep, 0.55);
        band.Process(noise.Next());
        double env = x < 0.35 ? (x / 0.35) * (x / 0.35) : std::exp(-(x - 0.35) / 0.18);
        out[i] = static_cast<float>((band.Band() + 0.4 * band.Low()) * env);
    }
    return Finish(out, -3.0, 0.002);
}

// A fish is hooked: a short voiced "yes!" — a rising-falling glottal buzz through moving formants
// ("i" gliding to "e"), then a hiss for the "s".
Samples Cheer() {
    constexpr double VoiceEnd = 0.34;
    Samples out = Silence(0.5);
    dsp::Noise noise(0x9e5e0001u);
    dsp::Resonator f1;
    dsp::Resonator f2;
    dsp::Resonator f3;
    dsp::Resonator hiss; // two band-pass stages put the hiss where an "s" lives
    dsp::Resonator hiss2;
    hiss.Set(6500.0, 3500.0);
    hiss2.Set(7000.0, 4000.0);
    const auto& sine = dsp::Sine();
    double phase = 0.0;
    auto lerp = [](double a, double b, double x) { return a + (b - a) * std::clamp(x, 0.0, 1.0); };
    for (size_t i = 0; i < out.size(); ++i) {
        double t = Time(i);
        if (i % 32 == 0) {
            double glide = (t - 0.05) / 0.09; // "y" to "e"
            f1.Set(lerp(300.0, 600.0, glide), 90.0);
            f2.Set(lerp(2300.0, 1850.0, glide), 130.0);
            f3.Set(lerp(3000.0, 2600.0, glide), 180.0);
        }
        double pitch = t < 0.13 ? lerp(210.0, 320.0, t / 0.13) : lerp(320.0, 230.0, (t - 0.13) / 0.2);
        pitch *= 1.0 + 0.012 * sine(6.0 * t);
        double dt = pitch / SampleRate;
        double source = dsp::Saw(phase, dt) + 0.08 * noise.Next();
        phase += dt;
        phase -= std::floor(phase);
        double voicedEnv = t < 0.03 ? t / 0.03 : t < 0.26 ? 1.0 : std::max(0.0, 1.0 - (t - 0.26) / (VoiceEnd - 0.26));
        // The source falls 6 dB an octave, so the upper formants get more weight to stand out.
        double voiced = (f1.Process(source) * 1.0 + f2.Process(source) * 1.6 + f3.Process(source) * 0.9) * voicedEnv;
        double sibilant = hiss2.Process(hiss.Process(noise.Next()));
        double sEnv = t < 0.27   ? 0.0
                      : t < 0.31 ? (t - 0.27) / 0.04
                      : t < 0.38 ? 1.0
                                 : std::max(0.0, 1.0 - (t - 0.38) / 0.1);
        double s = sibilant * sEnv * 0.5;
        out[i] = static_cast<float>(voiced + s);
    }
    return Finish(out, -3.0, 0.004);
}

// A landing: the classic two-note coin, a short low note then a ringing fourth above.
Samples Coin() {
    Samples out = Silence(0.42);
    AddBlip(out, 0.0, 0.065, 987.77, 987.77, 0.5, 0.2, 0.55);
    AddBlip(out, 0.06, 0.36, 1318.5, 1318.5, 0.5, 0.11, 0.55);
    dsp::OnePole soften(8000.0);
    for (float& v : out) {
        v = static_cast<float>(soften.Process(v));
    }
    return Finish(out, -3.0);
}

// The total: a bigger chime, a rising arpeggio of bells with a chip-coin sparkle over it.
Samples BigCoin() {
    Samples out = Silence(0.95);
    const double notes[] = {783.99, 1046.5, 1318.5, 1568.0, 2093.0};
    for (int k = 0; k < 5; ++k) {
        double start = 0.06 * k;
        AddBell(out, start, notes[k], k == 4 ? 0.3 : 0.18, 0.35);
        AddBlip(out, start, k == 4 ? 0.5 : 0.09, notes[k] * 2.0, notes[k] * 2.0, 0.5, k == 4 ? 0.12 : 0.04, 0.12);
    }
    return Finish(out, -3.0);
}

// Time up: a long falling tone with a little wobble.
Samples Fall() {
    constexpr double Length = 1.1;
    Samples out = Silence(Length);
    const auto& sine = dsp::Sine();
    dsp::OnePole soften(3500.0);
    double phase = 0.0;
    for (size_t i = 0; i < out.size(); ++i) {
        double t = Time(i);
        double hz = 1200.0 * std::pow(110.0 / 1200.0, t / Length) * (1.0 + 0.02 * sine(7.0 * t));
        double dt = hz / SampleRate;
        double env = std::min(1.0, t / 0.005) * (t < 0.65 ? 1.0 : std::max(0.0, 1.0 - (t - 0.65) / (Length - 0.65)));
        out[i] = static_cast<float>(soften.Process(dsp::Pulse(phase, dt, 0.5)) * env);
        phase += dt;
        phase -= std::floor(phase);
    }
    // A steady square is far denser than the other effects: keep its peak lower so it is not louder.
    return Finish(out, -12.0);
}

// Thirty seconds left: an alarm chime, high and low twice over.
Samples Alarm() {
    Samples out = Silence(0.8);
    const double notes[] = {1046.5, 784.0, 1046.5, 784.0};
    for (int k = 0; k < 4; ++k) {
        AddBell(out, 0.15 * k, notes[k], k == 3 ? 0.22 : 0.1, 0.5);
        AddBlip(out, 0.15 * k, 0.14, notes[k], notes[k], 0.25, 0.06, 0.15);
    }
    return Finish(out, -3.0);
}

} // namespace

std::vector<Effect> MakeEffects() {
    std::vector<Effect> effects;
    effects.push_back({"water01_a.wav", Splash()});
    effects.push_back({"mizu07.wav", LightSplash()});
    effects.push_back({"on03.wav", Choice()});
    effects.push_back({"on10.wav", Cursor()});
    effects.push_back({"buble03.wav", Bubble()});
    effects.push_back({"swing32.wav", Whoosh()});
    effects.push_back({"voice016_a.wav", Cheer()});
    effects.push_back({"coin03.wav", Coin()});
    effects.push_back({"coin06.wav", BigCoin()});
    effects.push_back({"fall00.wav", Fall()});
    effects.push_back({"alarm01.wav", Alarm()});
    return effects;
}

} // namespace assetgen::effects
