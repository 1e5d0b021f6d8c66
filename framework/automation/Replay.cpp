#include "framework/automation/Replay.h"

#include "framework/Text.h"
#include "platform/System.h"

#include <cinttypes>
#include <cstdio>

#ifndef WADAMOKU_VERSION
#define WADAMOKU_VERSION "unknown"
#endif

namespace Framework {

namespace {

// The header's items besides the settings.
enum HeaderItem { ItemGame, ItemSeed, ItemLevel, ItemCount };
constexpr const char* ItemNames[ItemCount] = {"game", "seed", "level"};

constexpr std::int32_t MaxGrade = 3;
constexpr std::int32_t MaxLevel = 2;

// "none" or GRADE:LEVEL.
bool ParseLevel(std::string_view word, ReplayHeader& header) {
    if (word == "none") {
        header.playGrade = header.playLevel = -1;
        return true;
    }
    const std::size_t colon = word.find(':');
    if (colon == std::string_view::npos) {
        return false;
    }
    const auto grade = ParseNumber<std::int32_t>(word.substr(0, colon));
    const auto level = ParseNumber<std::int32_t>(word.substr(colon + 1));
    if (!grade || !level || *grade < 0 || *grade > MaxGrade || *level < 0 || *level > MaxLevel) {
        return false;
    }
    header.playGrade = *grade;
    header.playLevel = *level;
    return true;
}

// A setting's value within its row's range (0 or 1 for an on/off one).
bool ParseSetting(const SettingRow& row, std::string_view word, ReplaySettings& settings) {
    const auto value = ParseNumber<std::int32_t>(word);
    if (!value || *value < row.min || *value > row.max) {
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

} // namespace

const char* GameVersion() {
    return WADAMOKU_VERSION;
}

std::string FormatReplayHeader(const ReplayHeader& header) {
    std::string text = std::string(ReplayMagic) + " " + std::to_string(ReplayFormatVersion) + "\n";
    text += "game " + header.gameVersion + "\n";
    char seed[32];
    std::snprintf(seed, sizeof seed, "0x%016" PRIX64, header.seed);
    text += std::string("seed ") + seed + "\n";
    text += "level " +
            (header.playGrade >= 0 ? std::to_string(header.playGrade) + ":" + std::to_string(header.playLevel)
                                   : std::string("none")) +
            "\n";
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

// ---- Reading --------------------------------------------------------------------------------

// Reads one replay's text in its three phases: the format line, the header up to its "input"
// line, and the input with its end line. Each phase returns false with the error set.
class ReplayReader {
public:
    ReplayReader(std::string_view text, const std::string& source, std::string& error)
        : lines_(SplitLines(text)), source_(source), error_(error) {}

    bool ReadFormatLine();
    // From the line after the format line to the "input" line; `next` is then the first line
    // after it.
    bool ReadHeader(ReplayHeader& header);
    bool ReadInput(InputScript& script, std::int32_t& endFrame);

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
    bool CheckHeaderComplete();

    std::vector<std::string_view> lines_;
    const std::string& source_;
    std::string& error_;
    std::size_t next_ = 1;
    bool seenItem_[ItemCount] = {};
    bool seenSetting_[SettingCount] = {};
};

bool ReplayReader::ReadFormatLine() {
    const std::vector<std::string_view> first = lines_.empty() ? std::vector<std::string_view>{} : Words(lines_[0]);
    if (first.empty() || first[0] != ReplayMagic) {
        return Fail(0, "not a wadamoku replay (the first line is not \"" + std::string(ReplayMagic) + " " +
                           std::to_string(ReplayFormatVersion) + "\")");
    }
    const auto version = first.size() == 2 ? ParseNumber<int>(first[1]) : std::nullopt;
    if (!version) {
        return Fail(0, "damaged header: the format line is not \"" + std::string(ReplayMagic) + " VERSION\"");
    }
    if (*version != ReplayFormatVersion) {
        return Fail(0, "replay format " + std::to_string(*version) + "; this game plays format " +
                           std::to_string(ReplayFormatVersion));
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
            return CheckHeaderComplete();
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
    if (name == ItemNames[ItemGame]) {
        seen = &seenItem_[ItemGame];
        header.gameVersion = std::string(value);
        good = true;
    } else if (name == ItemNames[ItemSeed]) {
        seen = &seenItem_[ItemSeed];
        const auto seed = ParseNumber<std::uint64_t>(value);
        good = seed.has_value();
        header.seed = seed.value_or(0);
    } else if (name == ItemNames[ItemLevel]) {
        seen = &seenItem_[ItemLevel];
        good = ParseLevel(value, header);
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

bool ReplayReader::CheckHeaderComplete() {
    for (int i = 0; i < ItemCount; ++i) {
        if (!seenItem_[i]) {
            return FailWhole(std::string("damaged header: it lacks \"") + ItemNames[i] + "\"");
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
// file's own line numbers); the end line, if any, must come last.
bool ReplayReader::ReadInput(InputScript& script, std::int32_t& endFrame) {
    std::string body(next_, '\n');
    std::size_t endLine = 0;
    for (std::size_t i = next_; i < lines_.size(); ++i) {
        const std::vector<std::string_view> words = Words(lines_[i]);
        if (!words.empty() && endLine != 0) {
            return Fail(i, "nothing may follow the end line");
        }
        if (!words.empty() && words[0] == "end") {
            const auto frames = words.size() == 2 ? ParseNumber<std::int32_t>(words[1]) : std::nullopt;
            if (!frames || *frames < 0) {
                return Fail(i, "expected \"end FRAMES\"");
            }
            endFrame = *frames;
            endLine = i;
            body += '\n';
            continue;
        }
        body += lines_[i];
        body += '\n';
    }
    if (!script.Parse(body, source_, error_)) {
        return false;
    }
    if (endLine != 0 && !script.Entries().empty() && script.Entries().back().first >= endFrame) {
        return Fail(endLine, "the end (frame " + std::to_string(endFrame) + ") comes before the last input line");
    }
    return true;
}

bool Replay::Load(const std::string& path, std::string& error) {
    std::string text;
    if (!Platform::ReadWholeFile(path, text)) {
        error = path + ": cannot read the replay";
        return false;
    }
    return Parse(text, path, error);
}

bool Replay::Parse(std::string_view text, const std::string& source, std::string& error) {
    header_ = ReplayHeader{};
    script_ = InputScript{};
    endFrame_ = -1;
    ReplayReader reader(text, source, error);
    return reader.ReadFormatLine() && reader.ReadHeader(header_) && reader.ReadInput(script_, endFrame_);
}

// ---- The session's record -------------------------------------------------------------------

void SessionRecord::Note(std::int32_t frame, std::int32_t bits) {
    if (started_ && (frame == lastFrame_ || (!entries_.empty() && bits == entries_.back().second))) {
        lastFrame_ = frame;
        return;
    }
    started_ = true;
    lastFrame_ = frame;
    entries_.emplace_back(frame, bits);
}

std::string SessionRecord::Text() const {
    std::string text = FormatReplayHeader(header_);
    for (const auto& [frame, bits] : entries_) {
        text += FormatReplayEntry(frame, bits);
    }
    if (started_) {
        text += FormatReplayEnd(lastFrame_ + 1);
    }
    return text;
}

} // namespace Framework
