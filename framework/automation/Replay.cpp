#include "framework/automation/Replay.h"

#include "framework/Application.h"
#include "framework/Trace.h"
#include "framework/settings/Settings.h"
#include "platform/System.h"

#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <iterator>

#ifndef WADAMOKU_VERSION
#define WADAMOKU_VERSION "unknown"
#endif

namespace Framework {

namespace {

// The settings of a replay by their settings-file names, in the order they are written.
struct SettingRow {
    const char* name;
    std::int32_t ReplaySettings::*number; // an integer setting, or
    bool ReplaySettings::*flag;           // an on/off one (written 0 or 1)
};
constexpr SettingRow SettingRows[] = {
    {"WindowSize", &ReplaySettings::windowSize, nullptr},
    {"FullScreen", nullptr, &ReplaySettings::fullScreen},
    {"HalfDraw", nullptr, &ReplaySettings::halfDraw},
    {"Bgm", nullptr, &ReplaySettings::bgmOn},
    {"Se", nullptr, &ReplaySettings::seOn},
    {"Cheat", nullptr, &ReplaySettings::debugCheat},
    {"Maniac", nullptr, &ReplaySettings::maniacUnlocked},
    {"Saint", nullptr, &ReplaySettings::saintUnlocked},
    {"HighScore", &ReplaySettings::highScore, nullptr},
};
constexpr std::size_t SettingCount = std::size(SettingRows);

// The header's other items, then the settings: what the parser has seen.
enum HeaderItem { ItemGame, ItemSeed, ItemLevel, ItemCount };
constexpr const char* ItemNames[ItemCount] = {"game", "seed", "level"};

constexpr std::int32_t MaxGrade = 3;
constexpr std::int32_t MaxLevel = 2;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// The line without its comment, split into blank-separated words.
std::vector<std::string_view> Words(std::string_view line) {
    if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) {
        line = line.substr(0, hash);
    }
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsBlank(line[i])) {
            ++i;
        }
        const std::size_t start = i;
        while (i < line.size() && !IsBlank(line[i])) {
            ++i;
        }
        if (i > start) {
            words.push_back(line.substr(start, i - start));
        }
    }
    return words;
}

template <typename T> std::optional<T> ParseNumber(std::string_view word, int base = 10) {
    if (base == 16 || (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X'))) {
        base = 16;
        word.remove_prefix(2);
    }
    T value{};
    const char* end = word.data() + word.size();
    auto [ptr, ec] = std::from_chars(word.data(), end, value, base);
    if (word.empty() || ec != std::errc() || ptr != end) {
        return std::nullopt;
    }
    return value;
}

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

bool ParseSetting(const SettingRow& row, std::string_view word, ReplaySettings& settings) {
    const auto value = ParseNumber<std::int32_t>(word);
    if (!value) {
        return false;
    }
    if (row.number != nullptr) {
        settings.*row.number = *value;
        return true;
    }
    if (*value != 0 && *value != 1) {
        return false;
    }
    settings.*row.flag = *value != 0;
    return true;
}

// The lines of `text`, each without its "\n".
std::vector<std::string_view> SplitLines(std::string_view text) {
    // The views point into `text`, which must outlive them. The splitting rule matches
    // InputScript::Parse, so both count lines alike.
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

ReplaySettings ReplaySettings::From(const Application& app) {
    ReplaySettings s;
    s.windowSize = app.windowSize;
    s.fullScreen = app.fullScreen;
    s.halfDraw = app.halfDraw;
    s.bgmOn = app.bgmOn;
    s.seOn = app.seOn;
    s.debugCheat = app.debugCheat;
    s.maniacUnlocked = app.maniacUnlocked;
    s.saintUnlocked = app.saintUnlocked;
    s.highScore = app.highScore;
    return s;
}

void ReplaySettings::ApplyTo(Application& app) const {
    app.windowSize = windowSize;
    app.fullScreen = fullScreen;
    app.halfDraw = halfDraw;
    app.bgmOn = bgmOn;
    app.seOn = seOn;
    app.debugCheat = debugCheat;
    app.maniacUnlocked = maniacUnlocked;
    app.saintUnlocked = saintUnlocked;
    app.highScore = highScore;
}

const char* GameVersion() {
    return WADAMOKU_VERSION;
}

ReplayHeader CaptureReplayHeader(const Application& app, std::uint64_t seed) {
    ReplayHeader header;
    header.gameVersion = GameVersion();
    header.seed = seed;
    header.playGrade = app.options.playGrade >= 0 && app.options.playLevel >= 0 ? app.options.playGrade : -1;
    header.playLevel = header.playGrade >= 0 ? app.options.playLevel : -1;
    header.settings = ReplaySettings::From(app);
    return header;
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
        const std::int32_t value =
            row.number != nullptr ? header.settings.*row.number : (header.settings.*row.flag ? 1 : 0);
        text += std::string(row.name) + " " + std::to_string(value) + "\n";
    }
    text += "input\n";
    return text;
}

std::string FormatReplayEntry(std::int32_t frame, std::int32_t bits) {
    // The longest line, "-2147483648 0xFFFFFFFF" with its newline and terminating zero, takes 24
    // bytes.
    char line[32];
    std::snprintf(line, sizeof line, "%d 0x%X\n", frame, static_cast<unsigned>(bits));
    return line;
}

std::string FormatReplayEnd(std::int32_t frames) {
    return "end " + std::to_string(frames) + "\n";
}

// ---- Reading --------------------------------------------------------------------------------

bool Replay::Load(const std::string& path, std::string& error) {
    std::string text;
    if (Platform::ReadWholeFile(path, Platform::kNoSizeLimit, Platform::ReadKind::Stream, text) != 0) {
        error = path + ": cannot read the replay";
        return false;
    }
    return Parse(text, path, error);
}

bool Replay::Parse(std::string_view text, const std::string& source, std::string& error) {
    header_ = ReplayHeader{};
    endFrame_ = -1;
    const std::vector<std::string_view> lines = SplitLines(text);
    auto fail = [&](std::size_t index, const std::string& what) {
        error = source + ":" + std::to_string(index + 1) + ": " + what;
        return false;
    };

    // The format line, exactly.
    const std::vector<std::string_view> first = lines.empty() ? std::vector<std::string_view>{} : Words(lines[0]);
    if (first.empty() || first[0] != ReplayMagic) {
        return fail(0, "not a wadamoku replay (the first line is not \"" + std::string(ReplayMagic) + " " +
                           std::to_string(ReplayFormatVersion) + "\")");
    }
    const auto version = first.size() == 2 ? ParseNumber<int>(first[1]) : std::nullopt;
    if (!version) {
        return fail(0, "damaged header: the format line is not \"" + std::string(ReplayMagic) + " VERSION\"");
    }
    if (*version != ReplayFormatVersion) {
        return fail(0, "replay format " + std::to_string(*version) + "; this game plays format " +
                           std::to_string(ReplayFormatVersion));
    }

    // The header, up to the "input" line.
    bool seenItem[ItemCount] = {};
    bool seenSetting[SettingCount] = {};
    std::size_t index = 1;
    for (; index < lines.size(); ++index) {
        const std::vector<std::string_view> words = Words(lines[index]);
        if (words.empty()) {
            continue;
        }
        if (words.size() == 1 && words[0] == "input") {
            break;
        }
        if (words.size() != 2) {
            return fail(index, "damaged header: expected NAME VALUE, got \"" + std::string(lines[index]) + "\"");
        }
        const std::string name(words[0]);
        const std::string_view value = words[1];
        bool* seen = nullptr;
        bool good = false;
        if (name == ItemNames[ItemGame]) {
            seen = &seenItem[ItemGame];
            header_.gameVersion = std::string(value);
            good = true;
        } else if (name == ItemNames[ItemSeed]) {
            seen = &seenItem[ItemSeed];
            const auto seed = ParseNumber<std::uint64_t>(value);
            good = seed.has_value();
            header_.seed = seed.value_or(0);
        } else if (name == ItemNames[ItemLevel]) {
            seen = &seenItem[ItemLevel];
            good = ParseLevel(value, header_);
        } else {
            for (std::size_t i = 0; i < SettingCount; ++i) {
                if (name == SettingRows[i].name) {
                    seen = &seenSetting[i];
                    good = ParseSetting(SettingRows[i], value, header_.settings);
                }
            }
        }
        if (seen == nullptr) {
            return fail(index, "damaged header: unknown item \"" + name + "\"");
        }
        if (*seen) {
            return fail(index, "damaged header: \"" + name + "\" given twice");
        }
        if (!good) {
            return fail(index, "damaged header: bad value \"" + std::string(value) + "\" for " + name);
        }
        *seen = true;
    }
    if (index >= lines.size()) {
        error = source + ": damaged header: no \"input\" line ends it";
        return false;
    }
    for (int i = 0; i < ItemCount; ++i) {
        if (!seenItem[i]) {
            error = source + ": damaged header: it lacks \"" + ItemNames[i] + "\"";
            return false;
        }
    }
    for (std::size_t i = 0; i < SettingCount; ++i) {
        if (!seenSetting[i]) {
            error = source + ": the header lacks the setting " + SettingRows[i].name;
            return false;
        }
    }

    // The input lines, read as a script with the header blanked out (so that messages name the
    // file's own line numbers), and the end line, which must come last.
    std::string body(index + 1, '\n');
    std::size_t endLine = 0;
    for (std::size_t i = index + 1; i < lines.size(); ++i) {
        const std::vector<std::string_view> words = Words(lines[i]);
        if (!words.empty() && endLine != 0) {
            return fail(i, "nothing may follow the end line");
        }
        if (!words.empty() && words[0] == "end") {
            const auto frames = words.size() == 2 ? ParseNumber<std::int32_t>(words[1]) : std::nullopt;
            if (!frames || *frames < 0) {
                return fail(i, "expected \"end FRAMES\"");
            }
            endFrame_ = *frames;
            endLine = i;
            body += '\n';
            continue;
        }
        body += lines[i];
        body += '\n';
    }
    if (!script_.Parse(body, source, error)) {
        return false;
    }
    if (endLine != 0 && !script_.Entries().empty() && script_.Entries().back().first >= endFrame_) {
        return fail(endLine, "the end (frame " + std::to_string(endFrame_) + ") comes before the last input line");
    }
    return true;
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

std::string BestReplayPath(const Application& app) {
    const std::string settings = SettingsPath(app);
    const std::size_t slash = settings.rfind('/');
    return slash == std::string::npos ? std::string(BestReplayName) : settings.substr(0, slash + 1) + BestReplayName;
}

bool KeepBestRun(const Application& app, Platform::FileOps& ops) {
    if (app.options.replaySettings) {
        TraceEvent("bestReplay").Bool("ok", false).Str("skipped", "replay");
        return false;
    }
    if (!app.session || !app.useSettingsFile) {
        return false;
    }
    const std::string path = BestReplayPath(app);
    const bool ok = Platform::SaveFile(path, app.session->Text(), ops);
    TraceEvent("bestReplay").Str("path", path).Bool("ok", ok);
    return ok;
}

} // namespace Framework
