// Every setting of the settings file in one table: where it is kept, its default, the values it
// takes and whether it changes what happens in play. The table drives reading the file, the
// trace's "settings" event and the replay header with its check; Application binds its fields to
// the rows (Application::SettingFields). A new setting is one row here and one binding there.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace Framework {

// The rows, in the order the file is read and the trace lists them.
enum class Setting : std::size_t {
    FullScreen,
    WindowSize,
    GraphicDevice,
    DefaultPosition,
    PositionX,
    PositionY,
    Hardware,
    FpsControl,
    HalfDraw,
    Bgm,
    Se,
    SeVolume,
    BgmVolume,
    Log,
    Info,
    Cheat,
    Maniac,
    Saint,
    HighScore,
    Count
};
constexpr std::size_t SettingCount = static_cast<std::size_t>(Setting::Count);

struct SettingRow {
    Setting id;
    const char* section; // the settings file's section
    const char* key;     // its key there, which is also the setting's name in a replay header
    bool flag;           // on/off: any non-zero value in the file is on; written 0 or 1
    std::int32_t defaultValue;
    // The values a replay header may give; the file itself is read as the profile rule reads it
    // (the volumes are clamped afterwards).
    std::int32_t min;
    std::int32_t max;
    // Carried by replays: the screens or the play read it, so a replay must go the same way
    // whatever the player's own file says. The others only say how the picture and the sound
    // reach the player.
    bool changesPlay;
};

namespace SettingLimits {
constexpr std::int32_t Low = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t High = std::numeric_limits<std::int32_t>::max();
} // namespace SettingLimits

inline constexpr SettingRow SettingRows[SettingCount] = {
    // id, section, key, flag, default, min, max, changes play
    {Setting::FullScreen, "Window", "FullScreen", true, 0, 0, 1, true},
    // 0 and 1 the small layouts, 2 and every other value the full one: every layout and fish path.
    {Setting::WindowSize, "Window", "WindowSize", false, 2, SettingLimits::Low, SettingLimits::High, true},
    {Setting::GraphicDevice, "Window", "GraphicDevice", false, 0, SettingLimits::Low, SettingLimits::High, false},
    {Setting::DefaultPosition, "Window", "DefaultPosition", true, 1, 0, 1, false},
    {Setting::PositionX, "Window", "PositionX", false, 0, SettingLimits::Low, SettingLimits::High, false},
    {Setting::PositionY, "Window", "PositionY", false, 0, SettingLimits::Low, SettingLimits::High, false},
    {Setting::Hardware, "Draw", "Hardware", true, 1, 0, 1, false},
    // 0 no wait, 1 (and every unknown value) vertical sync, 2 unlimited, 3 unlimited with vsync.
    {Setting::FpsControl, "Draw", "FpsControl", false, 1, SettingLimits::Low, SettingLimits::High, false},
    // The animations counted in drawn frames (the result tally, ...).
    {Setting::HalfDraw, "Draw", "HalfDraw", true, 0, 0, 1, true},
    // The config screen's rows, and the music and effects started.
    {Setting::Bgm, "Sound", "Bgm", true, 1, 0, 1, true},
    {Setting::Se, "Sound", "Se", true, 1, 0, 1, true},
    {Setting::SeVolume, "Sound", "SeVolume", false, 255, 0, 255, false},
    {Setting::BgmVolume, "Sound", "BgmVolume", false, 255, 0, 255, false},
    {Setting::Log, "Debug", "Log", true, 0, 0, 1, false},
    {Setting::Info, "Debug", "Info", true, 0, 0, 1, false},
    // Button 4 reels faster and widens the hook.
    {Setting::Cheat, "Debug", "Cheat", true, 0, 0, 1, true},
    // The stage select's rows.
    {Setting::Maniac, "Game", "Maniac", true, 0, 0, 1, true},
    {Setting::Saint, "Game", "Saint", true, 0, 0, 1, true},
    // Shown on the screens; decides a new record.
    {Setting::HighScore, "Game", "HighScore", false, 0, SettingLimits::Low, SettingLimits::High, true},
};

constexpr const SettingRow& RowOf(Setting id) {
    return SettingRows[static_cast<std::size_t>(id)];
}

// The row whose key is `key` (exact spelling, as replays write it), or nothing.
std::optional<Setting> FindSetting(std::string_view key);

// One value per row, by Setting; each row's default to begin with.
class SettingValues {
public:
    SettingValues();
    std::int32_t operator[](Setting id) const { return values_[static_cast<std::size_t>(id)]; }
    std::int32_t& operator[](Setting id) { return values_[static_cast<std::size_t>(id)]; }
    bool On(Setting id) const { return (*this)[id] != 0; }
    // Equal in the rows that change play (the others do not decide a replay).
    bool SamePlay(const SettingValues& other) const;
    bool operator==(const SettingValues&) const = default;

private:
    std::array<std::int32_t, SettingCount> values_{};
};

} // namespace Framework
