#include "replay/SettingsTable.h"

namespace Framework {

static_assert(
    [] {
        for (std::size_t i = 0; i < SettingCount; ++i) {
            if (static_cast<std::size_t>(SettingRows[i].id) != i) {
                return false;
            }
        }
        return true;
    }(),
    "SettingRows lists the settings in the order of Setting");

std::optional<Setting> FindSetting(std::string_view key) {
    for (const SettingRow& row : SettingRows) {
        if (key == row.key) {
            return row.id;
        }
    }
    return std::nullopt;
}

SettingValues::SettingValues() {
    for (const SettingRow& row : SettingRows) {
        (*this)[row.id] = row.defaultValue;
    }
}

bool SettingValues::SamePlay(const SettingValues& other) const {
    for (const SettingRow& row : SettingRows) {
        if (row.changesPlay && (*this)[row.id] != other[row.id]) {
            return false;
        }
    }
    return true;
}

} // namespace Framework
