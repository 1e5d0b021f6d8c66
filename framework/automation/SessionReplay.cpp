/*
 * Carries state between the running game and replay records. CurrentReplaySettings and
 * ApplyReplaySettings walk the same table of setting fields with the same changesPlay test, so
 * what one collects the other can put back. BeginRun saves the clock, random state, settings and
 * buttons at a run's start, and StartReplayedRun restores all of these but the settings from the
 * launch options. KeepBestRun turns the session's current run into a file.
 */
#include "framework/automation/SessionReplay.h"

#include "framework/Application.h"
#include "framework/Trace.h"
#include "framework/settings/Settings.h"
#include "platform/Kit.h"

namespace Framework {

ReplaySettings CurrentReplaySettings(const Application& app) {
    ReplaySettings settings;
    for (const SettingField& field : Application::SettingFields()) {
        if (RowOf(field.id).changesPlay) {
            settings[field.id] = field.Get(app);
        }
    }
    return settings;
}

void ApplyReplaySettings(const ReplaySettings& settings, Application& app) {
    for (const SettingField& field : Application::SettingFields()) {
        // Without this test, entries that CurrentReplaySettings never filled would overwrite the
        // player's own values.
        if (RowOf(field.id).changesPlay) {
            field.Set(app, settings[field.id]);
        }
    }
}

ReplayHeader CaptureReplayHeader(const Application& app, std::uint64_t seed) {
    ReplayHeader header;
    header.gameVersion = GameVersion();
    header.seed = seed;
    // Grade and level count only as a pair: grade 2 with level -1 stores -1 for both.
    header.playGrade = app.options.playGrade >= 0 && app.options.playLevel >= 0 ? app.options.playGrade : -1;
    header.playLevel = header.playGrade >= 0 ? app.options.playLevel : -1;
    header.settings = CurrentReplaySettings(app);
    return header;
}

void BeginRun(Application& app, std::int32_t grade, std::int32_t level) {
    if (!app.session) {
        return;
    }
    ReplayHeader header = app.session->Header();
    header.runGrade = grade;
    header.runLevel = level;
    header.clock = app.frameCount;
    header.randomState = Platform::GetKit().RandomState();
    header.settings = CurrentReplaySettings(app);
    app.session->BeginRun(std::move(header), app.input ? app.input->raw : 0);
}

void StartReplayedRun(Application& app) {
    if (!app.options.runStart) {
        return;
    }
    const LaunchOptions::RunStart& start = *app.options.runStart;
    app.frameCount = start.clock;
    Platform::GetKit().SetRandomState(start.randomState);
    if (app.input) {
        app.input->Update(start.bits);
    }
}

std::string BestReplayPath(const Application& app) {
    const std::string settings = SettingsPath(app);
    const std::size_t slash = settings.rfind('/');
    // The slash stays in the prefix: in "cfg/a.ini" it is at 3, so substr(0, 4) gives "cfg/".
    return slash == std::string::npos ? std::string(BestReplayName) : settings.substr(0, slash + 1) + BestReplayName;
}

bool KeepBestRun(const Application& app, std::int32_t total, Platform::FileOps& ops) {
    // Tested first, so that a replay leaves a skipped event; the refusals below leave no event.
    if (app.options.replaySettings) {
        TraceEvent("bestReplay").Bool("ok", false).Str("skipped", "replay");
        return false;
    }
    if (!app.session || !app.session->InRun() || !app.useSettingsFile) {
        return false;
    }
    const std::string path = BestReplayPath(app);
    const bool ok = Platform::SaveFile(path, app.session->RunText(total), ops);
    TraceEvent("bestReplay").Str("path", path).Bool("ok", ok);
    return ok;
}

} // namespace Framework
