// Small signal-processing building blocks shared by the music and the effects.
// Every sample is a float in -1..1 at SampleRate; phases run 0..1 per cycle.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace assetgen::dsp {

constexpr int SampleRate = 44100;
constexpr double Pi = 3.14159265358979323846;

// Frequency in Hz of a MIDI note number (A4 = 69 = 440 Hz).
inline double MidiToHz(double midi) {
    return 440.0 * std::exp2((midi - 69.0) / 12.0);
}

inline int SecondsToSamples(double seconds) {
    return static_cast<int>(std::lround(seconds * SampleRate));
}

// Decibels (relative to full scale) to a linear gain.
inline double DbToGain(double db) {
    return std::pow(10.0, db / 20.0);
}

// Band-limiting correction for a step of height 2 at phase 0 (PolyBLEP); dt is the phase step per sample.
inline double PolyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

// Pulse wave with the given duty (0..1), band-limited at its two edges, with its DC offset removed so that
// narrow pulses do not push the mix off centre.
inline double Pulse(double phase, double dt, double duty) {
    double v = phase < duty ? 1.0 : -1.0;
    v += PolyBlep(phase, dt);
    double t2 = phase - duty;
    if (t2 < 0.0) {
        t2 += 1.0;
    }
    v -= PolyBlep(t2, dt);
    return v - (2.0 * duty - 1.0);
}

// Rising sawtooth, band-limited at its reset.
inline double Saw(double phase, double dt) {
    return 2.0 * phase - 1.0 - PolyBlep(phase, dt);
}

// Plain triangle; its harmonics fall fast enough that aliasing stays inaudible.
inline double Triangle(double phase) {
    return phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase;
}

// A sine by table look-up with linear interpolation (cheap enough for per-sample vibrato and bells).
class SineTable {
public:
    static constexpr int Size = 2048;
    SineTable() {
        for (int i = 0; i <= Size; ++i) {
            table_[static_cast<size_t>(i)] = static_cast<float>(std::sin(2.0 * Pi * i / Size));
        }
    }
    // phase in cycles; any real value.
    float operator()(double phase) const {
        double p = (phase - std::floor(phase)) * Size;
        int i = static_cast<int>(p);
        float f = static_cast<float>(p - i);
        return table_[static_cast<size_t>(i)] +
               f * (table_[static_cast<size_t>(i + 1)] - table_[static_cast<size_t>(i)]);
    }

private:
    std::array<float, Size + 1> table_{};
};

inline const SineTable& Sine() {
    static const SineTable table;
    return table;
}

// Deterministic white noise (xorshift32); the same seed always gives the same sound.
class Noise {
public:
    explicit Noise(uint32_t seed) : state_(seed == 0 ? 0x9e3779b9u : seed) {}
    // Uniform in -1..1.
    double Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<double>(state_) / 2147483648.0 - 1.0;
    }
    // Uniform in 0..1.
    double Unit() { return 0.5 * (Next() + 1.0); }

private:
    uint32_t state_;
};

// One-pole low-pass; cutoff in Hz.
class OnePole {
public:
    OnePole() = default;
    explicit OnePole(double cutoffHz) { SetCutoff(cutoffHz); }
    void SetCutoff(double cutoffHz) { a_ = 1.0 - std::exp(-2.0 * Pi * cutoffHz / SampleRate); }
    double Process(double x) {
        y_ += a_ * (x - y_);
        return y_;
    }

private:
    double a_ = 1.0;
    double y_ = 0.0;
};

// Chamberlin state-variable filter: cheap to retune every sample, used for swept noise (splashes, whoosh).
class StateVariable {
public:
    // q: damping 0 < q <= 2 (smaller rings more). Keep cutoff below ~fs/6 for stability.
    void Set(double cutoffHz, double damping) {
        f_ = 2.0 * std::sin(Pi * std::min(cutoffHz, SampleRate / 6.5) / SampleRate);
        q_ = damping;
    }
    void Process(double x) {
        low_ += f_ * band_;
        high_ = x - low_ - q_ * band_;
        band_ += f_ * high_;
    }
    double Low() const { return low_; }
    double Band() const { return band_; }
    double High() const { return high_; }

private:
    double f_ = 0.1;
    double q_ = 1.0;
    double low_ = 0.0;
    double band_ = 0.0;
    double high_ = 0.0;
};

// Two-pole resonator (band-pass with unit peak gain), used for the voice formants.
class Resonator {
public:
    void Set(double centreHz, double bandwidthHz) {
        double r = std::exp(-Pi * bandwidthHz / SampleRate);
        double w = 2.0 * Pi * centreHz / SampleRate;
        b1_ = 2.0 * r * std::cos(w);
        b2_ = -r * r;
        // Scales the peak at the centre frequency to 1 whatever the centre, so formants can be weighted directly.
        gain_ = (1.0 - r) * std::sqrt(1.0 + r * r - 2.0 * r * std::cos(2.0 * w));
    }
    double Process(double x) {
        double y = gain_ * x + b1_ * y1_ + b2_ * y2_;
        y2_ = y1_;
        y1_ = y;
        return y;
    }

private:
    double b1_ = 0.0;
    double b2_ = 0.0;
    double gain_ = 0.0;
    double y1_ = 0.0;
    double y2_ = 0.0;
};

// Peak absolute sample value.
inline float Peak(const std::vector<float>& samples) {
    float peak = 0.0f;
    for (float s : samples) {
        peak = std::max(peak, std::fabs(s));
    }
    return peak;
}

// Linear fade-in over the first `in` samples and fade-out over the last `out` samples, so that a sound
// starts and ends on silence (no click at either end).
inline void FadeEdges(std::vector<float>& samples, int in, int out) {
    int n = static_cast<int>(samples.size());
    for (int i = 0; i < in && i < n; ++i) {
        samples[static_cast<size_t>(i)] *= static_cast<float>(i) / static_cast<float>(in);
    }
    for (int i = 0; i < out && i < n; ++i) {
        samples[static_cast<size_t>(n - 1 - i)] *= static_cast<float>(i) / static_cast<float>(out);
    }
}

} // namespace assetgen::dsp
