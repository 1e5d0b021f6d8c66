// The menu music: an original gentle ballad in 4/4, written in C major and played in D.
#include "sounds/Pieces.h"

namespace assetgen::music {

namespace {

constexpr int Beats = 4;

// Sixteen bars of four beats, split by "|"; a dot adds half the length, so "C5q. B4e" fills two
// beats.
constexpr const char* Melody = R"(
    E4q G4q C5q. B4e | B4h. G4q      | A4q C5q E5q. D5e | C5h. A4q    |
    G4q. E4e G4q C5q | A4q. G4e F4q A4q | G4q F4q E4q D4q | G4h rq G4q |
    A4q. C5e F5q E5q | D5q. C5e B4q G4q | E5q. D5e E5q G5q | A5h E5q C5q |
    D5q. E5e F5q D5q | B4q C5q D5q G4q | E5q D5q C5h      | rh G4q F4q  |
)";
// Covers the same sixteen bars; the last one is shared by two half-bar chords.
constexpr const char* Chords = R"(
    C:w | G/B:w | Am:w | F:w | C/E:w | F:w | Dm7:w | G7:w |
    F:w | G:w   | Em:w | Am:w | Dm:w | G:w | C:w   | G7sus4:h G7:h |
)";

} // namespace

Song Barado() {
    // Has to agree with the melody, the chords and the drum patterns, which run 8 + 7 + 1 bars.
    constexpr int Bars = 16;
    // Semitones from the written C up to D. The instruments carry it, so notes and chords are
    // still in C when the harmony is worked out.
    constexpr int Transpose = 2;
    const int bar = Beats * TicksPerQuarter;
    Song song(78.0, Beats, Bars);

    auto melody = ParseMelody(Melody, Beats);
    auto chords = ParseChords(Chords, Beats);

    Instrument lead;
    lead.duty = 0.5;
    lead.attack = 0.03;
    lead.decay = 0.5;
    lead.sustain = 0.7;
    lead.release = 0.2;
    lead.gate = 0.92;
    lead.volume = 0.22;
    lead.cutoff = 2200.0;
    lead.vibratoDepth = 0.2;
    lead.vibratoRate = 4.8;
    lead.vibratoDelay = 0.35;
    lead.echo = 0.4;
    lead.transpose = Transpose;
    song.AddPart(lead, melody);

    // A quiet second voice joins for the second half.
    std::vector<Note> upper;
    for (const Note& n : melody) {
        // Note starts are compared in ticks; this keeps the notes from the ninth bar on.
        if (n.start >= 8 * bar) {
            upper.push_back(n);
        }
    }
    // Copied once the lead is complete, so its envelope, echo and transpose carry over; fields set
    // on the lead after this point would not.
    Instrument second = lead;
    second.duty = 0.25;
    second.volume = 0.09;
    second.cutoff = 1600.0;
    second.pan = -0.4;
    second.vibratoDepth = 0.1;
    song.AddPart(second, HarmonyBelow(upper, chords, 3, 1.0f));

    Instrument bass;
    bass.wave = Wave::Triangle;
    bass.attack = 0.01;
    bass.decay = 0.8;
    bass.sustain = 0.75;
    bass.release = 0.1;
    bass.gate = 0.9;
    bass.volume = 0.38;
    bass.transpose = Transpose;
    // Three beats and one beat fill the bar.
    song.AddPart(bass, Arrange(chords, "B:h. 5:q", 36, 1.0f));

    Instrument harp;
    harp.duty = 0.25;
    harp.attack = 0.004;
    harp.decay = 0.18;
    harp.sustain = 0.3;
    harp.release = 0.25;
    harp.gate = 1.0;
    harp.volume = 0.08;
    harp.cutoff = 2600.0;
    harp.pan = 0.35;
    harp.echo = 0.3;
    harp.transpose = Transpose;
    // Eight eighths fill the bar, climbing from 1 to 12 and coming back down to 5.
    song.AddPart(harp, Arrange(chords, "1:e 5:e 8:e 10:e 12:e 10:e 8:e 5:e", 48, 1.0f));

    // Brushes only: a shaker, then a soft kick and rim click in the second half.
    song.AddDrums(Join({"..c...c...c...c.*8", "k...x.c.k.k.x.c.*7", "k...x.c.k.x.x.x."}), 0.3);
    song.SetEcho(0.75, 0.35, 0.3);
    return song;
}

} // namespace assetgen::music
