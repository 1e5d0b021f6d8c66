// Note lists as text, and the small arranging helpers that turn chord charts into accompaniment.
//
// Time is counted in ticks, TicksPerQuarter to a quarter note. Durations are written as letters:
// w (whole) h (half) q (quarter) e (eighth) s (sixteenth), followed by "." for dotted and/or "3" for a triplet
// value; "+" joins durations ("h+e").
//
// Melody text, tokens separated by spaces:
//   C4q  F#5e.  Bb3h~     pitch (letter, # or b, octave; C4 = middle C) then duration; "~" ties into the next
//                         note of the same pitch
//   rq                    a rest of a quarter
//   v70                   velocity of the following notes in percent (default 100)
//   o+1  o-1  o0          octave offset of the following notes
//   |                     bar line: checked, so that a slip in a bar is caught when the music is generated
//
// Chord text: Root[#|b][quality][/Bass]:duration, e.g. "C:h.", "Am7:q", "G/B:h", "G7sus4:h", and bar lines.
// Qualities: (none) m 7 maj7 m7 6 m6 sus4 7sus4 dim add9.
//
// Pattern text, repeated over every chord and cut at its end: degrees:duration, e.g. "1:q 5,8:q 5,8:q".
// Degrees are 1 3 5 7 (the chord's root, third, fifth, seventh; 7 is the octave when the chord has none),
// 8 10 12 14 the same an octave up, B the bass note (the slash note or the root), r a rest.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace assetgen::music {

constexpr int TicksPerQuarter = 48;

struct Note {
    int start = 0;  // ticks from the start of the piece
    int length = 0; // ticks
    int midi = 60;  // MIDI note number
    float velocity = 1.0f;
};

struct Chord {
    int start = 0;              // ticks
    int length = 0;             // ticks
    int root = 0;               // pitch class 0..11 (C = 0)
    int bass = 0;               // pitch class of the lowest note
    std::vector<int> intervals; // semitones above the root, ascending, starting with 0
};

// Both parsers check every bar line against beatsPerBar quarter notes and throw std::runtime_error naming the
// offending token when a bar is too long or too short, or a token cannot be read.
std::vector<Note> ParseMelody(std::string_view text, int beatsPerBar);
std::vector<Chord> ParseChords(std::string_view text, int beatsPerBar);

// Plays `pattern` over every chord; roots are placed in the octave starting at MIDI note `lowest`.
std::vector<Note> Arrange(const std::vector<Chord>& chords, std::string_view pattern, int lowest, float velocity);

// A second voice under the melody: for each note, the highest tone of the chord sounding at its start that lies
// at least `minBelow` semitones below it.
std::vector<Note> HarmonyBelow(const std::vector<Note>& melody, const std::vector<Chord>& chords, int minBelow,
                               float velocity);

// Concatenation helper for building parts from sections.
std::string Join(std::initializer_list<std::string_view> parts);

// Total length in ticks of a list of notes (end of the last one) and of a chord chart.
int EndTick(const std::vector<Note>& notes);
int EndTick(const std::vector<Chord>& chords);

} // namespace assetgen::music
