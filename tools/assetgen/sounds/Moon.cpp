// The ending roll: an original slow night piece in 4/4 with seventh chords, written in C major and
// played in E flat. A flute-like triangle sings over a soft pad and a twinkling high arpeggio.
#include "sounds/Pieces.h"

namespace assetgen::music {

namespace {

constexpr int Beats = 4;

constexpr const char* Melody = R"(
    E4h G4q B4q      | C5h. A4q      | A4q. G4e F4q E4q | D4h. rq   |
    E4h G4q B4q      | D5h. B4q      | C5q. A4e G4q F4q | Ab4h. rq  |
    B4q. G4e E4q G4q | C5q E5q G5h   | F5q. E5e D5q C5q | B4h. G4q  |
    B4q G4q C#5q E5q | D5h. C5q      | C5h Ab4h         | G4h F4h   |
)";
constexpr const char* Chords = R"(
    Cmaj7:w | Am7:w | Fmaj7:w | G7sus4:h G7:h |
    Cmaj7:w | Em7:w | Fmaj7:w | Fm:w          |
    Em7:w   | Am7:w | Dm7:w   | G7:w          |
    Em7:h A7:h | Dm7:w | Fm:w | G7sus4:h G7:h |
)";

} // namespace

Song Moon() {
    constexpr int Bars = 16;
    constexpr int Transpose = 3;
    Song song(70.0, Beats, Bars);

    auto melody = ParseMelody(Melody, Beats);
    auto chords = ParseChords(Chords, Beats);

    Instrument flute;
    flute.wave = Wave::Triangle;
    flute.attack = 0.06;
    flute.decay = 0.8;
    flute.sustain = 0.8;
    flute.release = 0.35;
    flute.gate = 0.95;
    flute.volume = 0.42;
    flute.vibratoDepth = 0.22;
    flute.vibratoRate = 4.5;
    flute.vibratoDelay = 0.4;
    flute.echo = 0.45;
    flute.transpose = Transpose;
    song.AddPart(flute, melody);

    // A faint sine an octave higher gives the flute some air.
    Instrument air = flute;
    air.wave = Wave::Sine;
    air.volume = 0.06;
    air.transpose = Transpose + 12;
    air.pan = 0.2;
    song.AddPart(air, melody);

    // Two slightly detuned pulse pads, one each side.
    Instrument pad;
    pad.duty = 0.5;
    pad.attack = 0.6;
    pad.decay = 1.0;
    pad.sustain = 0.8;
    pad.release = 0.8;
    pad.gate = 0.95;
    pad.volume = 0.045;
    pad.cutoff = 900.0;
    pad.pan = -0.5;
    pad.detune = -7.0;
    pad.transpose = Transpose;
    auto padNotes = Arrange(chords, "3,5,7:w", 52, 1.0f);
    song.AddPart(pad, padNotes);
    pad.pan = 0.5;
    pad.detune = 7.0;
    song.AddPart(pad, padNotes);

    Instrument bass;
    bass.wave = Wave::Triangle;
    bass.attack = 0.02;
    bass.decay = 1.2;
    bass.sustain = 0.7;
    bass.release = 0.3;
    bass.gate = 0.9;
    bass.volume = 0.36;
    bass.transpose = Transpose;
    song.AddPart(bass, Arrange(chords, "B:h. 5:q", 36, 1.0f));

    Instrument stars;
    stars.duty = 0.125;
    stars.attack = 0.002;
    stars.decay = 0.1;
    stars.sustain = 0.15;
    stars.release = 0.3;
    stars.gate = 1.0;
    stars.volume = 0.045;
    stars.cutoff = 5000.0;
    stars.pan = 0.45;
    stars.echo = 0.9;
    stars.transpose = Transpose + 12;
    song.AddPart(stars, Arrange(chords, "r:h 8:e 12:e 10:e 14:e", 60, 1.0f));

    song.SetEcho(1.5, 0.45, 0.35);
    return song;
}

} // namespace assetgen::music
