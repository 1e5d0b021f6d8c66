#include "framework/settings/Settings.h"

#include "framework/Application.h"
#include "framework/Trace.h"
#include "framework/automation/SessionReplay.h"
#include "framework/settings/IniFile.h"
#include "platform/Files.h"
#include "platform/Kit.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace Framework {

namespace {

std::int32_t Clamp255(std::int32_t value) {
    return value < 0 ? 0 : (value > 255 ? 255 : value);
}

// Says a problem with the settings file at `path` on stderr ("wadamoku: <path>: <what>"), unless
// one has been said in this run already: one line per run, however many keys fail.
void SayProblem(Application& app, const std::string& path, const std::string& what) {
    if (app.settingsProblemSaid) {
        return;
    }
    app.settingsProblemSaid = true;
    Platform::ReportError("%s: %s", path.c_str(), what.c_str());
}

// A settings file that exists but cannot be read (errno value `error`): its values are not used,
// and no save replaces it (IniFile::WriteString refuses), so it stays as it is.
void SayReadProblem(Application& app, const std::string& path, int error) {
    if (error == EFBIG) {
        SayProblem(app, path,
                   "the settings file is larger than " + std::to_string(IniFile::MaxFileBytes >> 20) +
                       " MB: it is read as missing and never rewritten");
    } else {
        // EINVAL: a device, a FIFO or a socket, which the reader refuses.
        const std::string why = error == EINVAL ? "it is not a regular file" : std::strerror(error);
        SayProblem(app, path, "cannot read the settings file: " + why + "; the defaults are used and nothing is saved");
    }
}

// Writes one key of the settings file as "%d" and records the write, with whether it reached
// the file, in the trace. A failed write (nothing writable, a full disk, a file that cannot be
// read) is said once per run on stderr; the caller keeps the value in memory. A replay writes
// nothing into the player's settings: its event says so.
void WriteKey(const char* section, const char* key, std::int32_t value) {
    Application& app = Application::Instance();
    if (!app.useSettingsFile) {
        return;
    }
    char text[256];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    if (app.options.replaySettings) {
        TraceEvent("save")
            .Str("section", section)
            .Str("key", key)
            .Str("value", text)
            .Bool("ok", false)
            .Str("skipped", "replay");
        return;
    }
    const SettingsLocation location = LocateSettings(app);
    if (location.makeFolder) {
        // The player's config folder is made on the first save; a failure shows in the write.
        const auto slash = location.path.rfind('/');
        if (slash != std::string::npos && slash > 0) {
            Platform::MakeFolders(location.path.substr(0, slash));
        }
    }
    errno = 0;
    const bool ok = IniFile::WriteString(location.path, section, key, text);
    if (!ok) {
        SayProblem(app, location.path,
                   std::string("cannot save the settings: ") + std::strerror(errno != 0 ? errno : EIO) +
                       "; the game goes on with the values in memory");
    }
    TraceEvent("save").Str("section", section).Str("key", key).Str("value", text).Bool("ok", ok);
}

} // namespace

SettingsLocation LocateSettings(const Application& app) {
    std::string fileName(app.baseName, strnlen(app.baseName, sizeof app.baseName));
    fileName += ".ini";
    return ChooseSettingsLocation(FindSettingsPlaces(app.options.settingsFile), fileName);
}

std::string SettingsPath(const Application& app) {
    return LocateSettings(app).path;
}

std::string SettingsPath() {
    return SettingsPath(Application::Instance());
}

void ReadSettings(Application& app) {
    if (!app.useSettingsFile) {
        return;
    }
    IniFile file;
    const std::string path = SettingsPath(app);
    if (!file.Load(path)) { // a missing file gives every default, quietly
        SayReadProblem(app, path, errno);
    }

    for (const SettingField& field : Application::SettingFields()) {
        const SettingRow& row = RowOf(field.id);
        field.Set(app, file.GetInt(row.section, row.key, row.defaultValue));
    }

    switch (app.fpsControl) {
    case 0:
        app.unlimitedFrameRate = false;
        app.waitVSync = false;
        break;
    case 2:
        app.unlimitedFrameRate = true;
        app.waitVSync = false;
        break;
    case 3:
        app.unlimitedFrameRate = true;
        app.waitVSync = true;
        break;
    default: // 1 and every unknown value
        app.unlimitedFrameRate = false;
        app.waitVSync = true;
        break;
    }

    app.bgmVolume = Clamp255(app.bgmVolume);
    app.seVolume = Clamp255(app.seVolume);

    // A replay plays with the settings it was recorded with.
    if (app.options.replaySettings) {
        ApplyReplaySettings(*app.options.replaySettings, app);
    }
}

void SaveBgm(bool on) {
    WriteKey("Sound", "Bgm", on ? 1 : 0);
    Application::Instance().bgmOn = on;
}

void SaveSe(bool on) {
    WriteKey("Sound", "Se", on ? 1 : 0);
    Application::Instance().seOn = on;
}

void SaveFullScreen(bool on) {
    WriteKey("Window", "FullScreen", on ? 1 : 0);
    Application::Instance().fullScreen = on;
}

void SaveWindowSize(std::int32_t index) {
    WriteKey("Window", "WindowSize", index);
    Application::Instance().windowSize = index;
}

void UnlockManiac() {
    WriteKey("Game", "Maniac", 1);
    Application::Instance().maniacUnlocked = true;
}

void UnlockSaint() {
    WriteKey("Game", "Saint", 1);
    Application::Instance().saintUnlocked = true;
}

void SaveHighScore(std::int32_t score) {
    WriteKey("Game", "HighScore", score);
    Application::Instance().highScore = score;
    // The run that set it is kept, so that anyone can watch it and check the score.
    KeepBestRun(Application::Instance(), score);
}

} // namespace Framework
