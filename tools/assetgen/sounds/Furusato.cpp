// The fishing theme, in 3/4. Its opening line follows the public-domain school song "Furusato"
// (Okano Teiichi, 1914); the rest of the tune and the arrangement are ours. Written in C major; the
// instruments transpose it.
#include "sounds/Pieces.h"

namespace assetgen::music {

namespace {

constexpr int Beats = 3;

// Four lines of four bars. The last bar differs between the two passes, so it is kept apart.
constexpr const char* Theme = R"(
    C4q C4q C4q | D4q. E4e D4q | E4q E4q F4q | G4h.        |
    E4q F4q E4q | D4q. C4e D4q | E4q D4q C4q | D4h.        |
    G4q G4q A4q | C5q. D5e C5q | A4q G4q E4q | G4h.        |
    A4q C5q A4q | G4q. E4e C4q | D4q E4q D4q |
)";
constexpr const char* ThemeChords = R"(
    C:h.   | G:h.   | C:h F:q | C:h.   |
    C:h.   | G:h.   | Am:h.   | G:h.   |
    C:h.   | F:h.   | F:q C:h | G:h.   |
    F:h.   | C/E:h. | G7:h.   | C:h.   |
)";

// The tense middle section of the fast version: the relative minor, climbing back to the dominant.
constexpr const char* Bridge = R"(
    A4q. B4e C5q | A4h.        | F4q. G4e A4q | G#4h.       |
    A4q. B4e C5q | D5q C5q A4q | F#4q. G4e A4q | G4q B4q D5q |
)";
constexpr const char* BridgeChords = R"(
    Am:h. | F:h. | Dm:h. | E:h. |
    Am:h. | F:h. | D7:h. | G7:h. |
)";

std::vector<Note> Between(const std::vector<Note>& notes, int from, int to) {
    std::vector<Note> out;
    for (const Note& n : notes) {
        if (n.start >= from && n.start < to) {
            out.push_back(n);
        }
    }
    return out;
}

} // namespace

Song Furusato1() {
    constexpr int Bars = 32;
    constexpr int Transpose = 5; // F major
    const int bar = Beats * TicksPerQuarter;
    Song song(100.0, Beats, Bars);

    // Pass one plain on a soft square; pass two an octave up on a thinner pulse with a second voice.
    auto lead = ParseMelody(Join({Theme, "C4h G4q |", "o1", Theme, "C5q G4q E4q |"}), Beats);
    auto chords = ParseChords(Join({ThemeChords, ThemeChords}), Beats);

    Instrument flute;
    flute.duty = 0.5;
    flute.attack = 0.02;
    flute.decay = 0.4;
    flute.sustain = 0.75;
    flute.release = 0.12;
    flute.gate = 0.9;
    flute.volume = 0.22;
    flute.cutoff = 2600.0;
    flute.vibratoDepth = 0.18;
    flute.vibratoRate = 5.0;
    flute.vibratoDelay = 0.3;
    flute.echo = 0.35;
    flute.transpose = Transpose;
    song.AddPart(flute, Between(lead, 0, 16 * bar));

    Instrument bright = flute;
    bright.duty = 0.25;
    bright.cutoff = 4200.0;
    bright.volume = 0.17;
    bright.pan = 0.1;
    song.AddPart(bright, Between(lead, 16 * bar, Bars * bar));

    Instrument second = flute;
    second.duty = 0.5;
    second.volume = 0.11;
    second.cutoff = 1800.0;
    second.pan = -0.35;
    second.vibratoDepth = 0.1;
    second.echo = 0.2;
    song.AddPart(second, HarmonyBelow(Between(lead, 16 * bar, Bars * bar), chords, 3, 1.0f));

    Instrument bass;
    bass.wave = Wave::Triangle;
    bass.attack = 0.006;
    bass.decay = 0.5;
    bass.sustain = 0.8;
    bass.release = 0.06;
    bass.gate = 0.85;
    bass.volume = 0.4;
    bass.transpose = Transpose;
    song.AddPart(bass, Arrange(chords, "B:h 5:q", 36, 1.0f));

    Instrument harp;
    harp.duty = 0.25;
    harp.attack = 0.003;
    harp.decay = 0.12;
    harp.sustain = 0.25;
    harp.release = 0.15;
    harp.gate = 1.0;
    harp.volume = 0.085;
    harp.cutoff = 3000.0;
    harp.pan = 0.3;
    harp.echo = 0.25;
    harp.transpose = Transpose;
    song.AddPart(harp, Arrange(chords, "1:e 5:e 8:e 10:e 12:e 10:e", 48, 1.0f));

    // Drums only in the second pass: a soft kick and shaker.
    song.AddDrums(Join({"......*16", "K.c.c.*15", "K.c.cc"}), 0.32);
    song.SetEcho(0.75, 0.3, 0.3);
    return song;
}

Song Furusato2() {
    constexpr int Bars = 40;
    constexpr int Transpose = 7; // G major, a tone above the calm version
    const int bar = Beats * TicksPerQuarter;
    Song song(168.0, Beats, Bars);

    auto lead = ParseMelody(Join({Theme, "C4h G4q |", Bridge, "o1", Theme, "C5q G4q E4q |"}), Beats);
    auto chords = ParseChords(Join({ThemeChords, BridgeChords, ThemeChords}), Beats);

    Instrument lead1;
    lead1.duty = 0.125;
    lead1.attack = 0.004;
    lead1.decay = 0.15;
    lead1.sustain = 0.6;
    lead1.release = 0.05;
    lead1.gate = 0.8;
    lead1.volume = 0.2;
    lead1.cutoff = 5000.0;
    lead1.vibratoDepth = 0.25;
    lead1.vibratoRate = 7.0;
    lead1.vibratoDelay = 0.15;
    lead1.echo = 0.2;
    lead1.transpose = Transpose;
    song.AddPart(lead1, Between(lead, 0, 24 * bar));

    Instrument lead2 = lead1;
    lead2.duty = 0.25;
    lead2.volume = 0.17;
    song.AddPart(lead2, Between(lead, 24 * bar, Bars * bar));

    Instrument second = lead1;
    second.duty = 0.5;
    second.volume = 0.1;
    second.cutoff = 2400.0;
    second.pan = -0.4;
    second.vibratoDepth = 0.0;
    song.AddPart(second, HarmonyBelow(Between(lead, 16 * bar, Bars * bar), chords, 3, 1.0f));

    Instrument bass;
    bass.wave = Wave::Triangle;
    bass.attack = 0.003;
    bass.decay = 0.2;
    bass.sustain = 0.7;
    bass.release = 0.03;
    bass.gate = 0.75;
    bass.volume = 0.42;
    bass.transpose = Transpose;
    song.AddPart(bass, Arrange(chords, "B:e 8:e B:e 8:e 5:e 8:e", 31, 1.0f));

    Instrument arp;
    arp.duty = 0.25;
    arp.attack = 0.002;
    arp.decay = 0.06;
    arp.sustain = 0.3;
    arp.release = 0.04;
    arp.gate = 0.9;
    arp.volume = 0.07;
    arp.cutoff = 4000.0;
    arp.pan = 0.35;
    arp.transpose = Transpose;
    song.AddPart(arp, Arrange(chords, "1:s 5:s 8:s 10:s", 55, 1.0f));

    // Sixteenth steps: a steady groove for the theme, a pushier one for the bridge, fills at the joins.
    song.AddDrums(
        Join({"K.h.s.hkh.s.*15", "K.h.s.s.SsSs", "K.hkS.hkK.S.*7", "S.ssS.ssSsSs", "K.h.s.hkh.s.*15", "K.h.S.s.SSSs"}),
        0.38);
    song.SetEcho(0.5, 0.25, 0.22);
    return song;
}

} // namespace assetgen::music
