// A looping piece of chiptune music: voices playing note lists, a drum track and a ping-pong echo, rendered
// to stereo so that the end runs seamlessly into the start.
#pragma once

#include "sounds/Score.h"

#include <string_view>
#include <vector>

namespace assetgen::music {

enum class Wave { Pulse, Triangle, Saw, Sine };

// How one voice sounds. Times are in seconds, levels 0..1.
struct Instrument {
    Wave wave = Wave::Pulse;
    double duty = 0.5;     // pulse width, for Wave::Pulse
    double attack = 0.005; // linear rise to full level
    double decay = 0.25;   // time constant of the fall from full level to `sustain`
    double sustain = 0.7;  // level held until the note's gate closes
    double release = 0.08; // linear fall to silence after the gate
    double gate = 0.92;    // fraction of the written length before the release starts (articulation)
    double volume = 0.3;
    double pan = 0.0;           // -1 left .. +1 right
    double echo = 0.0;          // amount sent to the echo
    double cutoff = 0.0;        // one-pole low-pass in Hz; 0 = none
    double vibratoDepth = 0.0;  // semitones
    double vibratoRate = 5.5;   // Hz
    double vibratoDelay = 0.25; // seconds before the vibrato fades in
    double detune = 0.0;        // cents
    int transpose = 0;          // semitones
};

class Song {
public:
    // bpm counts quarter notes; the piece lasts `bars` bars of beatsPerBar quarters.
    Song(double bpm, int beatsPerBar, int bars);

    void AddPart(const Instrument& instrument, std::vector<Note> notes);

    // Drum text: one token per bar, each character one equal step of the bar: k kick, s snare, h closed hat,
    // o open hat, c shaker, x rim click, . nothing; a capital letter is accented. "*N" after a token repeats
    // it N times; "|" is ignored. `volume` scales the whole kit, `transpose` is unused by drums.
    void AddDrums(std::string_view text, double volume);

    // Ping-pong echo fed by each instrument's `echo` send: delay in quarter notes, feedback 0..1, wet level.
    void SetEcho(double delayBeats, double feedback, double wet);

    // Renders the loop. The tails of notes and echoes that run past the end are folded onto the start, so
    // playing the result over and over has no seam. Both channels have the loop's exact length in samples.
    void Render(std::vector<float>& left, std::vector<float>& right) const;

    int LoopSamples() const;
    int TotalTicks() const { return totalTicks_; }

private:
    struct Part {
        Instrument instrument;
        std::vector<Note> notes;
    };
    struct Hit {
        int tick = 0;
        char kind = 'k';
        float velocity = 1.0f;
    };

    double samplesPerTick_;
    int beatsPerBar_;
    int totalTicks_;
    std::vector<Part> parts_;
    std::vector<Hit> hits_;
    double drumVolume_ = 0.0;
    double echoBeats_ = 0.75;
    double echoFeedback_ = 0.0;
    double echoWet_ = 0.0;
};

} // namespace assetgen::music
