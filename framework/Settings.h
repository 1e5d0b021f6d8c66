// The settings file (Game.ini beside the program, or --settings FILE): read once at start-up,
// single keys written back by the config screen and at the end of a run.
#pragma once

#include <cstdint>
#include <string>

namespace Framework {

class Application;

// Path of the settings file: the --settings file when given, else "<exe dir>/Game.ini"
// (baseName + ".ini"). Built anew on every call.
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
