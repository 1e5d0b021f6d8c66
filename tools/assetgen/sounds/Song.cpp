/*
 * Collects note lists and drum hits in ticks and renders them as a stereo loop. Render adds every
 * note and hit to buffers with spare room at the end, notes also feeding a mono echo send. It then
 * wraps the spare part onto the start and runs the echo last, so the echo hears the wrapped tails
 * too. The adding methods check lengths against the piece's total, which keeps Render's start
 * positions inside the loop. Parts, drums and echo settings must be in place before Render, which
 * changes none of them and can be repeated.
 */
#include "sounds/Song.h"

#include "sounds/Dsp.h"

#include <cmath>
#include <map>
#include <stdexcept>
#include <string>

namespace assetgen::music {

namespace {

using dsp::SampleRate;

// Adds one note into the buffers starting at sample `start`; the buffers are long enough for its tail.
void RenderNote(const Instrument& ins, const Note& note, int start, int gateSamples, std::vector<float>& left,
                std::vector<float>& right, std::vector<float>& send) {
    // The pitch is a fractional MIDI number, so detune enters as hundredths of a semitone.
    const double hz = dsp::MidiToHz(note.midi + ins.transpose + ins.detune / 100.0);
    const double dt = hz / SampleRate;
    // At least one sample each, because the envelope divides by both counts and an instrument may
    // set either time to zero.
    const int attackN = std::max(1, dsp::SecondsToSamples(ins.attack));
    const int releaseN = std::max(1, dsp::SecondsToSamples(ins.release));
    // Factor per sample that brings the part above sustain down to 1/e, about 37 percent, after
    // `decay` seconds.
    const double decayMul = std::exp(-1.0 / std::max(1.0, ins.decay * SampleRate));
    const int vibStart = dsp::SecondsToSamples(ins.vibratoDelay);
    const int vibRamp = dsp::SecondsToSamples(0.3);
    const double vibDt = ins.vibratoRate / SampleRate;
    // Pitch factor 2^(semitones/12) for small depths: 1 + depth*ln2/12*sin.
    const double vibScale = ins.vibratoDepth * std::log(2.0) / 12.0;
    // Equal-power panning: pan -1 .. +1 becomes an angle of 0 .. pi/2, and cosine and sine keep
    // the summed power constant. The factor sqrt(2) makes both gains 1 at the centre; hard left
    // gives about 1.41 and 0.
    const double theta = (ins.pan + 1.0) * dsp::Pi / 4.0;
    const double gain = ins.volume * note.velocity;
    const double gl = gain * std::cos(theta) * std::sqrt(2.0);
    const double gr = gain * std::sin(theta) * std::sqrt(2.0);
    const double gs = gain * ins.echo;
    // The 1.0 is only a filler for the constructor: with no cutoff set, `filtered` is false and
    // the filter is not run.
    dsp::OnePole filter(ins.cutoff > 0.0 ? ins.cutoff : 1.0);
    const bool filtered = ins.cutoff > 0.0;
    const auto& sine = dsp::Sine();

    double phase = 0.0;
    double vibPhase = 0.0;
    double decayLevel = 1.0; // the part above sustain, falling exponentially
    double level = 0.0;
    double releaseFrom = 0.0;
    const int total = gateSamples + releaseN;
    for (int i = 0; i < total; ++i) {
        // The envelope rises linearly, decays towards sustain while the gate is open, then falls
        // linearly. `releaseFrom` follows the level up to the last gated sample, so a gate shorter
        // than the attack releases from where it got to: with a 100-sample attack and a gate of
        // 50, that is 0.49. Starting from sustain instead would make a jump.
        if (i < gateSamples) {
            if (i < attackN) {
                level = static_cast<double>(i) / attackN;
            } else {
                decayLevel *= decayMul;
                level = ins.sustain + (1.0 - ins.sustain) * decayLevel;
            }
            releaseFrom = level;
        } else {
            level = releaseFrom * (1.0 - static_cast<double>(i - gateSamples) / releaseN);
        }
        double step = dt;
        // Vibrato starts after its delay and grows to full depth over 0.3 seconds. It changes the
        // step and not the phase, so the wave stays continuous while the pitch moves.
        if (vibScale != 0.0 && i > vibStart) {
            double depth = i - vibStart < vibRamp ? static_cast<double>(i - vibStart) / vibRamp : 1.0;
            step *= 1.0 + vibScale * depth * sine(vibPhase);
            vibPhase += vibDt;
        }
        double v = 0.0;
        switch (ins.wave) {
        case Wave::Pulse:
            v = dsp::Pulse(phase, step, ins.duty);
            break;
        case Wave::Triangle:
            v = dsp::Triangle(phase);
            break;
        case Wave::Saw:
            v = dsp::Saw(phase, step);
            break;
        case Wave::Sine:
            v = sine(phase);
            break;
        }
        phase += step;
        // One subtraction is enough as long as the step stays below 1, that is, for pitches under
        // the sample rate.
        if (phase >= 1.0) {
            phase -= 1.0;
        }
        if (filtered) {
            v = filter.Process(v);
        }
        v *= level;
        size_t at = static_cast<size_t>(start + i);
        left[at] += static_cast<float>(v * gl);
        right[at] += static_cast<float>(v * gr);
        // The send takes the enveloped voice before panning, so the echo does not depend on where
        // the voice sits.
        if (gs != 0.0) {
            send[at] += static_cast<float>(v * gs);
        }
    }
}

// One drum sound, rendered once and mixed in at every hit. Noise comes from fixed seeds.
std::vector<float> MakeDrum(char kind) {
    std::vector<float> out;
    // The seed depends only on the kind, so each drum has its own noise and comes out the same on
    // every run.
    dsp::Noise noise(0x5eed0000u + static_cast<uint32_t>(kind));
    auto length = [&](double seconds) { out.assign(static_cast<size_t>(dsp::SecondsToSamples(seconds)), 0.0f); };
    switch (kind) {
    case 'k': { // kick: a sine falling from 150 Hz to 48 Hz with a short click
        length(0.22);
        double phase = 0.0;
        for (size_t i = 0; i < out.size(); ++i) {
            double t = static_cast<double>(i) / SampleRate;
            double hz = 48.0 + 102.0 * std::exp(-t / 0.03);
            // The frequency changes from sample to sample, so the phase is summed up; computing it
            // as hz * t would bend the pitch wrongly. After 0.03 seconds the tone is at 48 + 102 /
            // e, about 86 Hz.
            phase += hz / SampleRate;
            double env = std::exp(-t / 0.07);
            double click = i < 40 ? noise.Next() * (1.0 - i / 40.0) * 0.3 : 0.0;
            out[i] = static_cast<float>(std::sin(2.0 * dsp::Pi * phase) * env + click);
        }
        break;
    }
    case 's': { // snare: a short 190 Hz body and bright noise
        length(0.18);
        double phase = 0.0;
        dsp::StateVariable hp;
        hp.Set(1800.0, 1.2);
        for (size_t i = 0; i < out.size(); ++i) {
            double t = static_cast<double>(i) / SampleRate;
            phase += (190.0 - 40.0 * t / 0.18) / SampleRate;
            // Process advances the filter by one sample; High and Band below read the outcome, so
            // it has to run first.
            hp.Process(noise.Next());
            double body = std::sin(2.0 * dsp::Pi * phase) * std::exp(-t / 0.03) * 0.6;
            double rattle = (hp.High() * 0.7 + hp.Band() * 0.3) * std::exp(-t / 0.045);
            out[i] = static_cast<float>(body + rattle * 0.8);
        }
        break;
    }
    case 'h':
    case 'o':
    case 'c': { // hats and shaker: high-passed noise with short or longer decays
        double decay = kind == 'h' ? 0.018 : kind == 'o' ? 0.09 : 0.035;
        length(kind == 'o' ? 0.3 : 0.1);
        dsp::StateVariable hp;
        hp.Set(kind == 'c' ? 5000.0 : 7000.0, 0.9);
        for (size_t i = 0; i < out.size(); ++i) {
            double t = static_cast<double>(i) / SampleRate;
            hp.Process(noise.Next());
            // The shaker swells over 8 ms, whereas the hats start at full level.
            double attack = kind == 'c' ? std::min(1.0, t / 0.008) : 1.0;
            out[i] = static_cast<float>(hp.High() * std::exp(-t / decay) * attack * 0.5);
        }
        break;
    }
    case 'x': { // rim click: a tiny 1.7 kHz ping
        length(0.05);
        for (size_t i = 0; i < out.size(); ++i) {
            double t = static_cast<double>(i) / SampleRate;
            out[i] = static_cast<float>(std::sin(2.0 * dsp::Pi * 1700.0 * t) * std::exp(-t / 0.008) * 0.6);
        }
        break;
    }
    default:
        throw std::runtime_error(std::string("unknown drum '") + kind + "'");
    }
    // The decays are cut off before they reach zero: the kick's envelope is still at about 4
    // percent after 0.22 seconds. Fading the last 200 samples avoids a click there, and the 0
    // leaves the attack untouched.
    dsp::FadeEdges(out, 0, std::min<int>(200, static_cast<int>(out.size())));
    return out;
}

// Hats sit to the right, shaker and rim click to the left, kick and snare in the centre. Unknown
// kinds do not get this far in Render, since MakeDrum throws first.
double DrumPan(char kind) {
    switch (kind) {
    case 'h':
    case 'o':
        return 0.3;
    case 'c':
        return -0.3;
    case 'x':
        return -0.15;
    default:
        return 0.0;
    }
}

} // namespace

// A minute holds bpm * 48 ticks, so at 120 bpm a tick lasts 1/96 second. The samples per tick stay
// fractional, and rounding waits until a position is turned into a sample index. Eight bars of
// four beats make 8 * 4 * 48 = 1536 ticks.
Song::Song(double bpm, int beatsPerBar, int bars)
    : samplesPerTick_(SampleRate * 60.0 / (bpm * TicksPerQuarter)), beatsPerBar_(beatsPerBar),
      totalTicks_(bars * beatsPerBar * TicksPerQuarter) {}

// A part may end exactly at the piece's end or earlier, but not later. The check comes before the
// notes are moved into the part.
void Song::AddPart(const Instrument& instrument, std::vector<Note> notes) {
    if (EndTick(notes) > totalTicks_) {
        throw std::runtime_error("a part runs past the end of the piece (" + std::to_string(EndTick(notes)) + " > " +
                                 std::to_string(totalTicks_) + " ticks)");
    }
    parts_.push_back(Part{instrument, std::move(notes)});
}

// Each call starts again at bar 0 and appends its hits, so a second call overlays the first; its
// volume replaces the earlier one for all hits. Characters are not checked here: an unknown drum
// throws when Render first needs its sound.
void Song::AddDrums(std::string_view text, double volume) {
    drumVolume_ = volume;
    const int barTicks = beatsPerBar_ * TicksPerQuarter;
    int bar = 0;
    size_t i = 0;
    while (i < text.size()) {
        // Bar signs are skipped only ahead of a token. Since a token ends at a space or newline, a
        // "|" stuck to its end would count as a step.
        while (i < text.size() && (text[i] == ' ' || text[i] == '\n' || text[i] == '|')) {
            ++i;
        }
        size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\n') {
            ++i;
        }
        if (i == start) {
            break;
        }
        std::string_view token = text.substr(start, i - start);
        int repeat = 1;
        // The repeat suffix has to come off before the steps are counted from the token's length.
        size_t star = token.find('*');
        if (star != std::string_view::npos) {
            repeat = std::stoi(std::string(token.substr(star + 1)));
            token = token.substr(0, star);
        }
        const int steps = static_cast<int>(token.size());
        // Steps must fall on whole ticks. A four-beat bar has 192 ticks, so 16 steps of 12 and 12
        // steps of 16 work, while 5 steps are refused.
        if (steps == 0 || barTicks % steps != 0) {
            throw std::runtime_error("drum bar \"" + std::string(token) + "\" does not divide the bar");
        }
        // In four-beat bars, "K.s.*2" puts accented kicks at ticks 0 and 192 and plain snares at
        // 96 and 288. A bar of dots adds no hits but still moves `bar` on.
        for (int r = 0; r < repeat; ++r, ++bar) {
            for (int s = 0; s < steps; ++s) {
                char c = token[static_cast<size_t>(s)];
                if (c == '.') {
                    continue;
                }
                bool accent = c >= 'A' && c <= 'Z';
                char kind = accent ? static_cast<char>(c - 'A' + 'a') : c;
                hits_.push_back(Hit{bar * barTicks + s * barTicks / steps, kind, accent ? 1.0f : 0.7f});
            }
        }
    }
    if (bar * barTicks > totalTicks_) {
        throw std::runtime_error("the drum track runs past the end of the piece");
    }
}

// Replaces all three settings at once. A wet level of 0, the default, makes Render skip the echo.
void Song::SetEcho(double delayBeats, double feedback, double wet) {
    echoBeats_ = delayBeats;
    echoFeedback_ = feedback;
    echoWet_ = wet;
}

int Song::LoopSamples() const {
    return static_cast<int>(std::lround(totalTicks_ * samplesPerTick_));
}

void Song::Render(std::vector<float>& left, std::vector<float>& right) const {
    const int loop = LoopSamples();
    // Room for what rings past the loop's end: releases and drum sounds, the longest of which
    // lasts 0.3 seconds.
    const int margin = dsp::SecondsToSamples(4.0);
    const size_t size = static_cast<size_t>(loop + margin);
    std::vector<float> l(size, 0.0f);
    std::vector<float> r(size, 0.0f);
    std::vector<float> send(size, 0.0f);

    for (const Part& part : parts_) {
        for (const Note& note : part.notes) {
            // Both ends are rounded from the absolute tick, so rounding errors do not add up along
            // the piece. The gate then shortens the span: 1000 samples at 0.92 sound for 920
            // before the release.
            int start = static_cast<int>(std::lround(note.start * samplesPerTick_));
            int end = static_cast<int>(std::lround((note.start + note.length) * samplesPerTick_));
            int gate = std::max(1, static_cast<int>((end - start) * part.instrument.gate));
            // RenderNote writes without bounds checks, so the whole note has to fit here. The
            // extra 1 covers the single-sample release it uses when the release time is zero.
            if (start + gate + dsp::SecondsToSamples(part.instrument.release) + 1 >= static_cast<int>(size)) {
                throw std::runtime_error("a note's tail is longer than the render margin");
            }
            RenderNote(part.instrument, note, start, gate, l, r, send);
        }
    }

    std::map<char, std::vector<float>> drums;
    // Sounds are made on first use and kept for the length of this call, so repeated hits share
    // one buffer. Drums go to left and right only and do not feed the echo.
    for (const Hit& hit : hits_) {
        auto it = drums.find(hit.kind);
        if (it == drums.end()) {
            it = drums.emplace(hit.kind, MakeDrum(hit.kind)).first;
        }
        const std::vector<float>& sound = it->second;
        const double theta = (DrumPan(hit.kind) + 1.0) * dsp::Pi / 4.0;
        const float gain = static_cast<float>(drumVolume_ * hit.velocity);
        const float gl = gain * static_cast<float>(std::cos(theta) * std::sqrt(2.0));
        const float gr = gain * static_cast<float>(std::sin(theta) * std::sqrt(2.0));
        size_t start = static_cast<size_t>(std::lround(hit.tick * samplesPerTick_));
        for (size_t i = 0; i < sound.size(); ++i) {
            l[start + i] += sound[i] * gl;
            r[start + i] += sound[i] * gr;
        }
    }

    // Fold everything that rings past the loop's end back onto its start.
    for (size_t i = static_cast<size_t>(loop); i < size; ++i) {
        // The modulo matters for loops shorter than the margin: in a one-second loop, a sample 2.5
        // seconds past the end lands at 0.5 seconds. Targets lie below `loop` and sources at or
        // above it, so nothing is folded twice.
        size_t to = (i - static_cast<size_t>(loop)) % static_cast<size_t>(loop);
        l[to] += l[i];
        r[to] += r[i];
        send[to] += send[i];
    }
    l.resize(static_cast<size_t>(loop));
    r.resize(static_cast<size_t>(loop));
    send.resize(static_cast<size_t>(loop));

    // Ping-pong echo, run twice round the loop so that its state at the start is what the end leaves behind.
    if (echoWet_ > 0.0) {
        // The delay follows the tempo: 0.75 quarter notes at 120 bpm are 0.375 seconds.
        const size_t delay = static_cast<size_t>(std::lround(echoBeats_ * TicksPerQuarter * samplesPerTick_));
        std::vector<float> lineL(delay, 0.0f);
        std::vector<float> lineR(delay, 0.0f);
        dsp::OnePole damp(3500.0);
        size_t at = 0;
        for (int pass = 0; pass < 2; ++pass) {
            for (size_t i = 0; i < static_cast<size_t>(loop); ++i) {
                // Both outputs are read before their slot is overwritten. The send enters the left
                // line, whose output feeds the right line, whose output returns to the left
                // through feedback and damping. A sound is therefore heard left after one delay,
                // right after two and left again after three, duller each time round.
                float outL = lineL[at];
                float outR = lineR[at];
                lineL[at] = static_cast<float>(damp.Process(send[i] + outR * echoFeedback_));
                lineR[at] = outL;
                at = at + 1 == delay ? 0 : at + 1;
                // The first pass only fills the delay lines and the filter. Mixing in both passes
                // would add the echo twice. `at` carries on between passes, so the lines keep
                // their timing across the seam.
                if (pass == 1) {
                    l[i] += static_cast<float>(outL * echoWet_);
                    r[i] += static_cast<float>(outR * echoWet_);
                }
            }
        }
    }
    // The caller's vectors are touched only here, so an exception further up leaves them as they
    // were.
    left = std::move(l);
    right = std::move(r);
}

} // namespace assetgen::music
