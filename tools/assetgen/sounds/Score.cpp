/*
 * Turns the text notation for melodies and chord charts into lists timed in ticks, and derives
 * accompaniment from them. Both parsers share one tokenizer, one duration reader and one
 * pitch-class reader, and keep a running position that is tested at each bar line. Parsed chords
 * then feed the arranging step, which plays a pattern over them, and the harmony step, which looks
 * up the chord under each melody note. Apart from constant tables no state outlives a call, and
 * notation that cannot be read ends in an exception, not in a partial list.
 */
#include "sounds/Score.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <stdexcept>

namespace assetgen::music {

namespace {

// The returned views point into `text`, so its characters must outlive them. Empty or blank text
// gives an empty list.
std::vector<std::string_view> Tokens(std::string_view text) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < text.size()) {
        // isspace is undefined for negative values, so the cast is needed for non-ASCII characters
        // where char is signed.
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) {
            ++i;
        }
        size_t start = i;
        while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) {
            ++i;
        }
        if (i > start) {
            out.push_back(text.substr(start, i - start));
        }
    }
    return out;
}

[[noreturn]] void Fail(std::string_view what, std::string_view token) {
    throw std::runtime_error(std::string(what) + " at \"" + std::string(token) + "\"");
}

// One duration ("q", "e.", "e3", "h+e"); throws on anything else.
int ParseDuration(std::string_view text, std::string_view token) {
    int total = 0;
    size_t i = 0;
    while (true) {
        if (i >= text.size()) {
            Fail("missing duration", token);
        }
        int value = 0;
        switch (text[i]) {
        case 'w':
            value = 4 * TicksPerQuarter;
            break;
        case 'h':
            value = 2 * TicksPerQuarter;
            break;
        case 'q':
            value = TicksPerQuarter;
            break;
        case 'e':
            value = TicksPerQuarter / 2;
            break;
        case 's':
            value = TicksPerQuarter / 4;
            break;
        default:
            Fail("unknown duration", token);
        }
        ++i;
        // The dot is read before the 3, so "e." is 24 * 3 / 2 = 36 ticks and "e3" is 24 * 2 / 3 =
        // 16, while "e3." is rejected as trailing text. The divisions leave no remainder, even for
        // "s3" with 12 * 2 / 3 = 8.
        if (i < text.size() && text[i] == '.') {
            value = value * 3 / 2;
            ++i;
        }
        if (i < text.size() && text[i] == '3') {
            value = value * 2 / 3;
            ++i;
        }
        total += value;
        // "h+e" comes round the loop again and totals 96 + 24 = 120 ticks. A plus with nothing
        // behind it fails at the top of the loop.
        if (i < text.size() && text[i] == '+') {
            ++i;
            continue;
        }
        if (i != text.size()) {
            Fail("unexpected text after duration", token);
        }
        return total;
    }
}

// Pitch class of a note letter with accidentals starting at text[i]; advances i.
int ParsePitchClass(std::string_view text, size_t& i, std::string_view token) {
    static constexpr int Letter[7] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    if (i >= text.size() || text[i] < 'A' || text[i] > 'G') {
        Fail("expected a note letter", token);
    }
    int pc = Letter[text[i] - 'A'];
    ++i;
    // Accidentals add up. "Bb" is unambiguous because note letters are upper case, and none of the
    // chord qualities begins with # or b, so reading stops where the quality starts.
    while (i < text.size() && (text[i] == '#' || text[i] == 'b')) {
        pc += text[i] == '#' ? 1 : -1;
        ++i;
    }
    // Wraps semitones that leave the octave: Cb is 0 - 1 = -1 and becomes 11, B# is 12 and becomes
    // 0.
    return (pc + 12) % 12;
}

// Remembers the tick of the last bar line and measures each new one from there, so an error names
// the bar that holds the slip. With three beats, each bar must advance by 3 * 48 = 144 ticks.
class BarChecker {
public:
    BarChecker(int beatsPerBar) : barTicks_(beatsPerBar * TicksPerQuarter) {}
    void Bar(int now, std::string_view token) {
        if (now - lastBar_ != barTicks_) {
            Fail("bar of " + std::to_string(now - lastBar_) + " ticks instead of " + std::to_string(barTicks_) +
                     " (bar " + std::to_string(bars_ + 1) + ")",
                 token);
        }
        lastBar_ = now;
        ++bars_;
    }
    // Makes the closing bar line compulsory, since the final bar would otherwise go unchecked.
    // Empty text passes because both positions are still 0.
    void End(int now) {
        if (now != lastBar_) {
            Fail("the last bar is not closed with |", "end");
        }
    }

private:
    int barTicks_;
    int lastBar_ = 0;
    int bars_ = 0;
};

} // namespace

// Walks the tokens with a running position `now`; velocity and octave offset hold until the next v
// or o token. These lower-case directives cannot be confused with notes, whose letters are upper
// case.
std::vector<Note> ParseMelody(std::string_view text, int beatsPerBar) {
    std::vector<Note> notes;
    BarChecker bars(beatsPerBar);
    int now = 0;
    float velocity = 1.0f;
    int octaveShift = 0;
    bool tieOpen = false;
    for (std::string_view token : Tokens(text)) {
        if (token == "|") {
            bars.Bar(now, token);
            continue;
        }
        if (token[0] == 'v') {
            velocity = std::stof(std::string(token.substr(1))) / 100.0f;
            continue;
        }
        if (token[0] == 'o') {
            // A new offset replaces the old one and does not add to it: "o+1 o+1" still raises by
            // one octave.
            octaveShift = std::stoi(std::string(token.substr(1)));
            continue;
        }
        if (token[0] == 'r') {
            if (tieOpen) {
                Fail("tie into a rest", token);
            }
            now += ParseDuration(token.substr(1), token);
            continue;
        }
        size_t i = 0;
        int pc = ParsePitchClass(token, i, token);
        if (i >= token.size() || !std::isdigit(static_cast<unsigned char>(token[i]))) {
            Fail("expected an octave digit", token);
        }
        int octave = token[i] - '0';
        ++i;
        // The tilde is cut off before the duration is read, because ParseDuration rejects leftover
        // text.
        bool tie = !token.empty() && token.back() == '~';
        std::string_view durationText = token.substr(i, token.size() - i - (tie ? 1 : 0));
        int length = ParseDuration(durationText, token);
        // C4 gives 12 * (4 + 1) + 0 = 60; after "o+1" the same token gives 72.
        int midi = 12 * (octave + 1 + octaveShift) + pc;
        // A tied token lengthens the previous note, so "C4h~ | C4q" is one note of 96 + 48 = 144
        // ticks at the first token's velocity. The tie survives the bar line because bar checks
        // look only at `now`, which still advances. Comparing MIDI numbers lets C#4 tie into Db4.
        if (tieOpen) {
            if (notes.empty() || notes.back().midi != midi) {
                Fail("tie between different pitches", token);
            }
            notes.back().length += length;
        } else {
            notes.push_back(Note{now, length, midi, velocity});
        }
        tieOpen = tie;
        now += length;
    }
    if (tieOpen) {
        Fail("tie at the end", "end");
    }
    bars.End(now);
    return notes;
}

// Lays the chords end to end from tick 0. There is no rest token, so starts ascend without gaps,
// which the chord version of EndTick relies on.
std::vector<Chord> ParseChords(std::string_view text, int beatsPerBar) {
    static const std::map<std::string, std::vector<int>> Qualities = {
        {"", {0, 4, 7}},          {"m", {0, 3, 7}},    {"7", {0, 4, 7, 10}},    {"maj7", {0, 4, 7, 11}},
        {"m7", {0, 3, 7, 10}},    {"6", {0, 4, 7, 9}}, {"m6", {0, 3, 7, 9}},    {"sus4", {0, 5, 7}},
        {"7sus4", {0, 5, 7, 10}}, {"dim", {0, 3, 6}},  {"add9", {0, 4, 7, 14}},
    };
    std::vector<Chord> chords;
    BarChecker bars(beatsPerBar);
    int now = 0;
    for (std::string_view token : Tokens(text)) {
        if (token == "|") {
            bars.Bar(now, token);
            continue;
        }
        size_t colon = token.find(':');
        if (colon == std::string_view::npos) {
            Fail("chord without :duration", token);
        }
        std::string_view name = token.substr(0, colon);
        size_t i = 0;
        Chord chord;
        chord.root = ParsePitchClass(name, i, token);
        chord.bass = chord.root;
        size_t slash = name.find('/');
        // The quality is whatever lies between the root and the slash or the end of the name.
        // "G7sus4/D" gives root 7, quality "7sus4" and bass 2. The lookup wants an exact match, so
        // "7" is not mistaken for "7sus4".
        std::string quality(name.substr(i, (slash == std::string_view::npos ? name.size() : slash) - i));
        if (slash != std::string_view::npos) {
            size_t j = slash + 1;
            chord.bass = ParsePitchClass(name, j, token);
            if (j != name.size()) {
                Fail("unexpected text after the bass note", token);
            }
        }
        auto found = Qualities.find(quality);
        if (found == Qualities.end()) {
            Fail("unknown chord quality", token);
        }
        chord.intervals = found->second;
        chord.start = now;
        chord.length = ParseDuration(token.substr(colon + 1), token);
        now += chord.length;
        chords.push_back(std::move(chord));
    }
    bars.End(now);
    return chords;
}

// Parses the pattern once into steps, then starts it afresh at every chord. The steps hold views
// into `pattern`, which stays alive for the call. Degrees of one step become separate notes with
// the same start and length.
std::vector<Note> Arrange(const std::vector<Chord>& chords, std::string_view pattern, int lowest, float velocity) {
    struct Step {
        std::vector<std::string_view> degrees; // empty = rest
        int length = 0;
    };
    std::vector<Step> steps;
    for (std::string_view token : Tokens(pattern)) {
        size_t colon = token.find(':');
        if (colon == std::string_view::npos) {
            Fail("pattern step without :duration", token);
        }
        Step step;
        step.length = ParseDuration(token.substr(colon + 1), token);
        std::string_view list = token.substr(0, colon);
        if (list != "r") {
            size_t start = 0;
            // With <=, a trailing comma yields an empty degree, which std::stoi rejects once the
            // step is played, so the slip does not pass unnoticed.
            while (start <= list.size()) {
                size_t comma = list.find(',', start);
                size_t end = comma == std::string_view::npos ? list.size() : comma;
                step.degrees.push_back(list.substr(start, end - start));
                start = end + 1;
            }
        }
        steps.push_back(std::move(step));
    }
    // Without steps the loop below would take a modulo by zero.
    if (steps.empty()) {
        Fail("empty pattern", pattern);
    }

    std::vector<Note> notes;
    for (const Chord& chord : chords) {
        // Picks the note of the root's pitch class within lowest .. lowest + 11. The inner + 12 is
        // needed because % keeps the sign: for lowest 40 and root 0, -40 % 12 is -4, which becomes
        // 8 and gives note 48.
        const int rootMidi = lowest + ((chord.root - lowest) % 12 + 12) % 12;
        const int bassMidi = lowest + ((chord.bass - lowest) % 12 + 12) % 12;
        const auto& iv = chord.intervals;
        // Degree 7 is the chord's fourth tone, whatever that is: 10 semitones for "7", 9 for "6".
        // The 14 of add9 is folded to 2, so that degree 14 lands on the ninth itself. Triads fall
        // back to the octave.
        const int seventh = iv.size() > 3 ? (iv[3] >= 12 ? iv[3] - 12 : iv[3]) : 12;
        int t = chord.start;
        for (size_t k = 0; t < chord.start + chord.length; k = (k + 1) % steps.size()) {
            const Step& step = steps[k];
            // Cuts the last step at the chord's end: three quarter steps over a chord of 120 ticks
            // last 48, 48 and 24. Parsed durations are above zero, so `t` moves on and the loop
            // ends.
            int length = std::min(step.length, chord.start + chord.length - t);
            for (std::string_view degree : step.degrees) {
                int midi = 0;
                if (degree == "B") {
                    midi = bassMidi;
                } else {
                    int d = std::stoi(std::string(degree));
                    int octave = d >= 8 ? 12 : 0;
                    // Degrees 8, 10, 12 and 14 are 1, 3, 5 and 7 with 12 semitones added. Tones
                    // are picked by their place in the list, so degree 3 of a sus4 chord plays its
                    // fourth.
                    switch (d >= 8 ? d - 7 : d) {
                    case 1:
                        midi = rootMidi + octave;
                        break;
                    case 3:
                        midi = rootMidi + iv[1] + octave;
                        break;
                    case 5:
                        midi = rootMidi + iv[2] + octave;
                        break;
                    case 7:
                        midi = rootMidi + seventh + octave;
                        break;
                    default:
                        Fail("unknown degree", degree);
                    }
                }
                notes.push_back(Note{t, length, midi, velocity});
            }
            t += length;
        }
    }
    return notes;
}

std::vector<Note> HarmonyBelow(const std::vector<Note>& melody, const std::vector<Chord>& chords, int minBelow,
                               float velocity) {
    std::vector<Note> out;
    for (const Note& note : melody) {
        // The end is exclusive, so a note starting exactly on a chord change belongs to the new
        // chord. A note held across a change keeps the chord of its start, and one outside the
        // chart gets no harmony.
        auto chord = std::find_if(chords.begin(), chords.end(), [&](const Chord& c) {
            return note.start >= c.start && note.start < c.start + c.length;
        });
        if (chord == chords.end()) {
            continue;
        }
        // Tries the chord's tones in ten octaves and keeps the highest within the limit; -1 means
        // none fits and the note is skipped. For E4 (64) over C major with minBelow 3 the limit is
        // 61, so C4 (60) wins over G3 (55).
        int best = -1;
        for (int octave = 0; octave < 10; ++octave) {
            for (int iv : chord->intervals) {
                int midi = 12 * octave + chord->root + iv;
                if (midi <= note.midi - minBelow) {
                    best = std::max(best, midi);
                }
            }
        }
        if (best >= 0) {
            out.push_back(Note{note.start, note.length, best, note.velocity * velocity});
        }
    }
    return out;
}

// The space after each part keeps the last token of one section from fusing with the first of the
// next, as in "|C4q".
std::string Join(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (std::string_view p : parts) {
        out += p;
        out += ' ';
    }
    return out;
}

// Looks at every note because the last one in the list need not end last, for instance when a long
// note was added before a short one.
int EndTick(const std::vector<Note>& notes) {
    int end = 0;
    for (const Note& n : notes) {
        end = std::max(end, n.start + n.length);
    }
    return end;
}

int EndTick(const std::vector<Chord>& chords) {
    return chords.empty() ? 0 : chords.back().start + chords.back().length;
}

} // namespace assetgen::music
