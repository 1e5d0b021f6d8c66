#include "replay/Replay.h"

#include "platform/Files.h"
#include "replay/Text.h"

#include <cinttypes>
#include <cstdio>
#include <limits>

#ifndef WADAMOKU_VERSION
#define WADAMOKU_VERSION "unknown"
#endif

namespace Framework {

namespace {

// The header's items besides the settings, and the format version each came with.
enum HeaderItem { ItemGame, ItemPlay, ItemSeed, ItemLevel, ItemRun, ItemClock, ItemRandom, ItemCount };
constexpr const char* ItemNames[ItemCount] = {"game", "play", "seed", "level", "run", "clock", "random"};
constexpr int ItemSince[ItemCount] = {1, 2, 1, 1, 2, 2, 2};
// Only a run's replay has these.
constexpr bool RunOnly(int item) {
    return item == ItemClock || item == ItemRandom;
}

constexpr std::int32_t MaxGrade = 3;
constexpr std::int32_t MaxLevel = 2;

// "none" (-1, -1) or GRADE:LEVEL.
bool ParseLevel(std::string_view word, std::int32_t& gradeOut, std::int32_t& levelOut) {
    if (word == "none") {
        gradeOut = levelOut = -1;
        return true;
    }
    const std::size_t colon = word.find(':');
    if (colon == std::string_view::npos) {
        return false;
    }
    const auto grade = ParseNumberIn<std::int32_t>(word.substr(0, colon), 0, MaxGrade);
    const auto level = ParseNumberIn<std::int32_t>(word.substr(colon + 1), 0, MaxLevel);
    if (!grade || !level) {
        return false;
    }
    gradeOut = *grade;
    levelOut = *level;
    return true;
}

std::string FormatLevel(std::int32_t grade, std::int32_t level) {
    return grade >= 0 ? std::to_string(grade) + ":" + std::to_string(level) : std::string("none");
}

std::string Hex64(std::uint64_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%016" PRIX64, value);
    return text;
}

// A setting's value within its row's range (0 or 1 for an on/off one).
bool ParseSetting(const SettingRow& row, std::string_view word, ReplaySettings& settings) {
    const auto value = ParseNumberIn<std::int32_t>(word, row.min, row.max);
    if (!value) {
        return false;
    }
    settings[row.id] = *value;
    return true;
}

// The lines of `text`, each without its "\n".
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t newline = text.find('\n', start);
        const std::size_t end = newline == std::string_view::npos ? text.size() : newline;
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The value of header item `item`.
bool ReadItem(int item, std::string_view value, ReplayHeader& header) {
    switch (item) {
    case ItemGame:
        header.gameVersion = std::string(value);
        return true;
    case ItemPlay: {
        const auto play = ParseNumberIn<int>(value, 1, std::numeric_limits<int>::max());
        header.playVersion = play.value_or(0);
        return play.has_value();
    }
    case ItemSeed: {
        const auto seed = ParseNumber<std::uint64_t>(value);
        header.seed = seed.value_or(0);
        return seed.has_value();
    }
    case ItemLevel:
        return ParseLevel(value, header.playGrade, header.playLevel);
    case ItemRun:
        return ParseLevel(value, header.runGrade, header.runLevel);
    case ItemClock: {
        const auto clock = ParseNumberIn<std::int32_t>(value, 0, std::numeric_limits<std::int32_t>::max());
        header.clock = clock.value_or(0);
        return clock.has_value();
    }
    case ItemRandom: {
        const auto state = ParseNumber<std::uint64_t>(value);
        header.randomState = state.value_or(0);
        return state.has_value();
    }
    default:
        return false;
    }
}

} // namespace

const char* GameVersion() {
    return WADAMOKU_VERSION;
}

std::string FormatReplayHeader(const ReplayHeader& header) {
    std::string text = std::string(ReplayMagic) + " " + std::to_string(ReplayFormatVersion) + "\n";
    text += "game " + header.gameVersion + "\n";
    text += "play " + std::to_string(header.playVersion) + "\n";
    text += "seed " + Hex64(header.seed) + "\n";
    text += "level " + FormatLevel(header.playGrade, header.playLevel) + "\n";
    text += "run " + FormatLevel(header.runGrade, header.runLevel) + "\n";
    if (header.IsRun()) {
        text += "clock " + std::to_string(header.clock) + "\n";
        text += "random " + Hex64(header.randomState) + "\n";
    }
    for (const SettingRow& row : SettingRows) {
        if (row.changesPlay) {
            text += std::string(row.key) + " " + std::to_string(header.settings[row.id]) + "\n";
        }
    }
    text += "input\n";
    return text;
}

std::string FormatReplayEntry(std::int32_t frame, std::int32_t bits) {
    char line[32];
    std::snprintf(line, sizeof line, "%d 0x%X\n", frame, static_cast<unsigned>(bits));
    return line;
}

std::string FormatReplayEnd(std::int32_t frames) {
    return "end " + std::to_string(frames) + "\n";
}

std::string FormatReplayTotal(std::int32_t total) {
    return "total " + std::to_string(total) + "\n";
}

// ---- Reading --------------------------------------------------------------------------------

// Reads one replay's text in its three phases: the format line, the header up to its "input"
// line, and the input with its end line. Each phase returns false with the error set.
class ReplayReader {
public:
    ReplayReader(std::string_view text, const std::string& source, std::string& error)
        : lines_(SplitLines(text)), source_(source), error_(error) {}

    // The format line; its version is then in `header`.
    bool ReadFormatLine(ReplayHeader& header);
    // From the line after the format line to the "input" line; `next` is then the first line
    // after it.
    bool ReadHeader(ReplayHeader& header);
    bool ReadInput(InputScript& script, std::int32_t& endFrame, std::int32_t& total);

private:
    bool Fail(std::size_t index, const std::string& what) {
        error_ = source_ + ":" + std::to_string(index + 1) + ": " + what;
        return false;
    }
    bool FailWhole(const std::string& what) {
        error_ = source_ + ": " + what;
        return false;
    }
    // One "NAME VALUE" line of the header.
    bool ReadHeaderLine(std::size_t index, std::string_view name, std::string_view value, ReplayHeader& header);
    // Every item and every setting was given.
    bool CheckHeaderComplete(const ReplayHeader& header);
    // The end line and the total line after it; false when line `index` is neither.
    bool ReadClosingLine(std::size_t index, const std::vector<std::string_view>& words, std::int32_t& endFrame,
                         std::int32_t& total);

    std::vector<std::string_view> lines_;
    const std::string& source_;
    std::string& error_;
    std::size_t next_ = 1;
    int version_ = ReplayFormatVersion;
    std::size_t endLine_ = 0;
    std::size_t totalLine_ = 0;
    bool seenItem_[ItemCount] = {};
    bool seenSetting_[SettingCount] = {};
};

bool ReplayReader::ReadFormatLine(ReplayHeader& header) {
    const std::vector<std::string_view> first = lines_.empty() ? std::vector<std::string_view>{} : Words(lines_[0]);
    if (first.empty() || first[0] != ReplayMagic) {
        return Fail(0, "not a wadamoku replay (the first line is not \"" + std::string(ReplayMagic) + " " +
                           std::to_string(ReplayFormatVersion) + "\")");
    }
    const auto version = first.size() == 2 ? ParseNumber<int>(first[1]) : std::nullopt;
    if (!version) {
        return Fail(0, "damaged header: the format line is not \"" + std::string(ReplayMagic) + " VERSION\"");
    }
    if (*version < OldestReplayFormat || *version > ReplayFormatVersion) {
        return Fail(0, "replay format " + std::to_string(*version) + "; this game plays formats " +
                           std::to_string(OldestReplayFormat) + " to " + std::to_string(ReplayFormatVersion));
    }
    version_ = *version;
    header.formatVersion = *version;
    if (version_ < ItemSince[ItemPlay]) {
        header.playVersion = 0;
    }
    return true;
}

bool ReplayReader::ReadHeader(ReplayHeader& header) {
    for (; next_ < lines_.size(); ++next_) {
        const std::vector<std::string_view> words = Words(lines_[next_]);
        if (words.empty()) {
            continue;
        }
        if (words.size() == 1 && words[0] == "input") {
            ++next_;
            return CheckHeaderComplete(header);
        }
        if (words.size() != 2) {
            return Fail(next_, "damaged header: expected NAME VALUE, got \"" + std::string(lines_[next_]) + "\"");
        }
        if (!ReadHeaderLine(next_, words[0], words[1], header)) {
            return false;
        }
    }
    return FailWhole("damaged header: no \"input\" line ends it");
}

bool ReplayReader::ReadHeaderLine(std::size_t index, std::string_view name, std::string_view value,
                                  ReplayHeader& header) {
    bool* seen = nullptr;
    bool good = false;
    int item = 0;
    while (item < ItemCount && (name != ItemNames[item] || ItemSince[item] > version_)) {
        ++item;
    }
    if (item < ItemCount) {
        seen = &seenItem_[item];
        good = ReadItem(item, value, header);
    } else if (const auto setting = FindSetting(name); setting && RowOf(*setting).changesPlay) {
        seen = &seenSetting_[static_cast<std::size_t>(*setting)];
        good = ParseSetting(RowOf(*setting), value, header.settings);
    }
    if (seen == nullptr) {
        return Fail(index, "damaged header: unknown item \"" + std::string(name) + "\"");
    }
    if (*seen) {
        return Fail(index, "damaged header: \"" + std::string(name) + "\" given twice");
    }
    if (!good) {
        return Fail(index, "damaged header: bad value \"" + std::string(value) + "\" for " + std::string(name));
    }
    *seen = true;
    return true;
}

bool ReplayReader::CheckHeaderComplete(const ReplayHeader& header) {
    for (int i = 0; i < ItemCount; ++i) {
        const bool wanted = ItemSince[i] <= version_ && (!RunOnly(i) || header.IsRun());
        if (wanted && !seenItem_[i]) {
            return FailWhole(std::string("damaged header: it lacks \"") + ItemNames[i] + "\"");
        }
        if (!wanted && seenItem_[i]) {
            return FailWhole(std::string("damaged header: \"") + ItemNames[i] + "\" belongs to a run's replay");
        }
    }
    for (const SettingRow& row : SettingRows) {
        if (row.changesPlay && !seenSetting_[static_cast<std::size_t>(row.id)]) {
            return FailWhole(std::string("the header lacks the setting ") + row.key);
        }
    }
    return true;
}

// The input lines are read as a script with the header blanked out (so that messages name the
// file's own line numbers); the end line, if any, comes after them, and only a total after that.
bool ReplayReader::ReadInput(InputScript& script, std::int32_t& endFrame, std::int32_t& total) {
    std::string body(next_, '\n');
    for (std::size_t i = next_; i < lines_.size(); ++i) {
        const std::vector<std::string_view> words = Words(lines_[i]);
        if (!words.empty() && (endLine_ != 0 || words[0] == "end" || words[0] == "total")) {
            if (!ReadClosingLine(i, words, endFrame, total)) {
                return false;
            }
            body += '\n';
            continue;
        }
        body += lines_[i];
        body += '\n';
    }
    if (!script.Parse(body, source_, error_)) {
        return false;
    }
    if (endLine_ != 0 && !script.Entries().empty() && script.Entries().back().first >= endFrame) {
        return Fail(endLine_, "the end (frame " + std::to_string(endFrame) + ") comes before the last input line");
    }
    return true;
}

bool ReplayReader::ReadClosingLine(std::size_t index, const std::vector<std::string_view>& words,
                                   std::int32_t& endFrame, std::int32_t& total) {
    // -1 for a missing, malformed or negative number (GCC's flow analysis trips on an optional here).
    std::int32_t number = -1;
    if (const auto parsed = words.size() == 2
                                ? ParseNumberIn<std::int32_t>(words[1], 0, std::numeric_limits<std::int32_t>::max())
                                : std::nullopt;
        parsed) {
        number = *parsed;
    }
    if (endLine_ == 0 && words[0] == "end") {
        if (number < 0) {
            return Fail(index, "expected \"end FRAMES\"");
        }
        endFrame = number;
        endLine_ = index;
        return true;
    }
    if (endLine_ != 0 && totalLine_ == 0 && words[0] == "total" && version_ >= 2) {
        if (number < 0) {
            return Fail(index, "expected \"total SCORE\"");
        }
        total = number;
        totalLine_ = index;
        return true;
    }
    if (words[0] == "total" && endLine_ == 0) {
        return Fail(index, "the total comes after the end line");
    }
    return Fail(index, "nothing may follow the end line" + std::string(version_ >= 2 ? " but its total" : ""));
}

bool Replay::Load(const std::string& path, std::string& error) {
    std::string text;
    if (Platform::ReadWholeFile(path, Platform::NoSizeLimit, Platform::ReadKind::Stream, text) != 0) {
        error = path + ": cannot read the replay";
        return false;
    }
    return Parse(text, path, error);
}

bool Replay::Parse(std::string_view text, const std::string& source, std::string& error) {
    header_ = ReplayHeader{};
    script_ = InputScript{};
    endFrame_ = -1;
    total_ = -1;
    ReplayReader reader(text, source, error);
    return reader.ReadFormatLine(header_) && reader.ReadHeader(header_) && reader.ReadInput(script_, endFrame_, total_);
}

// ---- The session's record -------------------------------------------------------------------

void SessionRecord::BeginRun(ReplayHeader runHeader, std::int32_t bits) {
    runHeader_ = std::move(runHeader);
    inRun_ = true;
    entries_.clear();
    entries_.emplace_back(runHeader_.clock, bits);
    lastFrame_ = runHeader_.clock;
}

void SessionRecord::Note(std::int32_t frame, std::int32_t bits) {
    if (!inRun_ || frame <= lastFrame_) {
        return;
    }
    lastFrame_ = frame;
    if (bits != entries_.back().second) {
        entries_.emplace_back(frame, bits);
    }
}

std::string SessionRecord::RunText(std::int32_t total) const {
    if (!inRun_) {
        return {};
    }
    std::string text = FormatReplayHeader(runHeader_);
    for (const auto& [frame, bits] : entries_) {
        text += FormatReplayEntry(frame, bits);
    }
    text += FormatReplayEnd(lastFrame_ + 1);
    text += FormatReplayTotal(total);
    return text;
}

} // namespace Framework
