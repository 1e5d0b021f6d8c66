/*
 * Connects the automation options to the kit. Prepare loads the script or replay and opens the
 * output files; Install then seeds the generator and hands the kit one filter. Each reading passes
 * through that filter: script or device bits, then the added stages, then the session record and
 * the recorder. Stages must be added before Install, because the filter copies the list.
 */
#include "framework/automation/Automation.h"

#include "framework/Trace.h"
#include "framework/automation/SessionReplay.h"
#include "platform/Kit.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

namespace Framework {

namespace {

// The replay's seed, level and settings into `options`, and its end unless --frames was given:
// a record cut short (no end line) ends after its last input line.
void TakeReplay(const Replay& replay, LaunchOptions& options) {
    const ReplayHeader& header = replay.Header();
    options.hasSeed = true;
    options.seed = header.seed;
    options.playGrade = header.playGrade;
    options.playLevel = header.playLevel;
    options.replaySettings = header.settings;
    if (header.IsRun()) {
        options.runStart = LaunchOptions::RunStart{header.runGrade, header.runLevel, header.clock, header.randomState,
                                                   replay.Script().BitsAt(header.clock)};
    }
    if (options.frames < 0) {
        const auto& entries = replay.Script().Entries();
        // Without an end frame, a last entry at frame 120 gives 121, so that frames 0..120 run; a
        // replay without entries gives 0.
        options.frames = replay.EndFrame() >= 0 ? replay.EndFrame() : (entries.empty() ? 0 : entries.back().first + 1);
    }
    // A version difference is only reported, and the replay still goes ahead. At most one message
    // appears, and a playVersion of 0 skips the second comparison.
    if (header.gameVersion != GameVersion()) {
        Platform::ReportError("%s was recorded by version %s of the game, this is %s: it may go another way",
                              options.replayFile.c_str(), header.gameVersion.c_str(), GameVersion());
    } else if (header.playVersion != 0 && header.playVersion != PlayVersion) {
        Platform::ReportError("%s was recorded by play version %d, this game plays version %d: it may go another way",
                              options.replayFile.c_str(), header.playVersion, PlayVersion);
    }
}

} // namespace

bool Automation::Prepare(LaunchOptions& options, std::string& error) {
    if (!options.inputFile.empty()) {
        auto script = std::make_shared<InputScript>();
        if (!script->Load(options.inputFile, error)) {
            // A replay given as a script: say what to do with it.
            Replay replay;
            std::string ignored;
            // The second load has its own error string, so the script's message survives unless
            // the file really is a replay.
            if (replay.Load(options.inputFile, ignored)) {
                error = options.inputFile + ": a replay, not an input script: play it with --replay";
            }
            return false;
        }
        script_ = std::move(script);
    }
    if (!options.replayFile.empty()) {
        Replay replay;
        if (!replay.Load(options.replayFile, error)) {
            return false;
        }
        TakeReplay(replay, options);
        // The script is copied because `replay` ends with this block while the filter needs it for
        // the whole session.
        script_ = std::make_shared<InputScript>(replay.Script());
    }
    if (!options.recordFile.empty()) {
        auto recorder = std::make_shared<InputRecorder>();
        if (!recorder->Open(options.recordFile, error)) {
            return false;
        }
        recorder_ = std::move(recorder);
    }
    errno = 0;
    // The trace is opened last, so a script, replay or record that fails leaves an existing trace
    // file untruncated.
    if (!options.traceFile.empty() && !OpenTrace(options.traceFile)) {
        error = options.traceFile + ": cannot write the trace: " + std::strerror(errno != 0 ? errno : EIO);
        return false;
    }
    return true;
}

void Automation::AddInputSource(InputSource source) {
    sources_.push_back(std::move(source));
}

Automation::InputSource Automation::MakeFilter() const {
    // Everything is captured by copy: the shared pointers keep script and recorder alive without
    // this object, and later changes to the members do not reach the filter.
    return [script = script_, recorder = recorder_, sources = sources_, seed = seed_](std::int32_t deviceBits) {
        // The pass the bits belong to: frameCount is raised only at the end of a pass.
        Application& app = Application::Instance();
        const std::int32_t frame = app.frameCount;
        std::int32_t bits = script ? script->BitsAt(frame) : deviceBits;
        for (const InputSource& source : sources) {
            // Each stage sees the result of the one before: script bits 0x1 through a stage that
            // ORs in 0x10 become 0x11.
            bits = source(bits);
        }
        // The first reading comes after the settings are read: the header holds them as the
        // session starts.
        if (!app.session) {
            app.session = std::make_shared<SessionRecord>(CaptureReplayHeader(app, seed));
        }
        app.session->Note(frame, bits);
        if (recorder) {
            // The header is taken from the session record made above, so both records start with
            // the same one.
            if (!recorder->Begun()) {
                recorder->Begin(FormatReplayHeader(app.session->Header()));
            }
            recorder->Note(frame, bits);
        }
        // The bits returned are the ones just noted, so the records hold what the kit receives,
        // stages included.
        return bits;
    };
}

void Automation::Install(Platform::Kit& kit, std::uint64_t seed) {
    kit.SeedRandom(seed);
    // Must be set before MakeFilter, which copies it for the session header.
    seed_ = seed;
    kit.SetInputFilter(MakeFilter());
}

void Automation::Finish() {
    if (recorder_) {
        recorder_->Finish();
    }
}

std::uint64_t Automation::ClockSeed() {
    const auto wall = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    const auto mono = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return wall ^ (mono * 0x9E3779B97F4A7C15ULL);
}

} // namespace Framework
