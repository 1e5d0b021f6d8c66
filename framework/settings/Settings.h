// The settings file (where it lives: SettingsLocation.h): read once at start-up, single keys
// written back by the config screen, Alt+Enter and at the end of a run.
#pragma once

#include "framework/settings/SettingsLocation.h"

#include <cstdint>
#include <string>

namespace Framework {

class Application;

// Where the settings file of `app` is (the rule of SettingsLocation.h for baseName + ".ini").
// Worked out anew on every call.
SettingsLocation LocateSettings(const Application& app);
// The path of LocateSettings.
std::string SettingsPath();
// The same for a given application object (SettingsPath() uses Application::Instance()).
std::string SettingsPath(const Application& app);
// Reads every key into the application's fields (defaults for missing keys), derives the
// pacing flags and clamps the volumes. Does nothing unless app.useSettingsFile.
void ReadSettings(Application& app);

// Writers: each writes one key (crash-safe) and sets the field, even when the write fails.
void SaveBgm(bool on);
void SaveSe(bool on);
void SaveFullScreen(bool on);
void SaveWindowSize(std::int32_t index);
void UnlockManiac();
void UnlockSaint();
void SaveHighScore(std::int32_t score);

} // namespace Framework
