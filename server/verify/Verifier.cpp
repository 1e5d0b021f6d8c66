#include "server/verify/Verifier.h"

#include "replay/ExitCode.h"
#include "replay/TraceEvents.h"

#include "server/ContentHash.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <unistd.h>

namespace Server {

namespace {

namespace fs = std::filesystem;
namespace Traced = Framework::Trace;
using Framework::ExitCode;
using Framework::ExitValue;

std::string ReadText(const fs::path& path, std::size_t limit) {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    std::ifstream in(path, std::ios::binary);
    std::string text(error ? 0 : std::min<std::size_t>(size, limit), '\0');
    in.read(text.data(), static_cast<std::streamsize>(limit));
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

// The first line of what the game said (its one-line message), without "wadamoku: ".
std::string FirstLine(std::string text) {
    text = text.substr(0, text.find('\n'));
    if (text.starts_with("wadamoku: ")) {
        text.erase(0, 10);
    }
    return text;
}

Verdict Rejected(std::string reason) {
    Verdict verdict;
    verdict.status = RunStatus::Rejected;
    verdict.reason = std::move(reason);
    return verdict;
}

Verdict NotSettled(std::string why) {
    Verdict verdict;
    verdict.status = RunStatus::Queued;
    verdict.reason = std::move(why);
    return verdict;
}

// The verdict when the game did not end cleanly.
Verdict FromEnd(const SandboxResult& end, const std::string& output, const SandboxLimits& limits) {
    if (end.cancelled || !end.started || (end.exited && (end.exitCode == 126 || end.exitCode == 127))) {
        return NotSettled("the re-play could not run: " + DescribeEnd(end));
    }
    if (end.exited && end.exitCode == ExitValue(ExitCode::LoadFailed)) {
        return NotSettled("the game could not load its pictures and sounds: " + FirstLine(output));
    }
    if (end.exited && end.exitCode == ExitValue(ExitCode::BadLaunch)) {
        return Rejected("the game refused the replay: " + FirstLine(output));
    }
    if (end.exited && end.exitCode == ExitValue(ExitCode::WriteFailed)) {
        return Rejected("the re-play could not write its trace (over " + std::to_string(limits.fileSizeBytes >> 20) +
                        " MB?)");
    }
    if (end.timedOut) {
        return Rejected("the re-play ran over " + std::to_string(limits.wallTime.count() / 1000) + " s");
    }
    if (end.signal == SIGXCPU || (end.signal == SIGKILL && end.seconds >= limits.cpuSeconds)) {
        return Rejected("the re-play used over " + std::to_string(limits.cpuSeconds) + " s of CPU time");
    }
    if (end.exited) {
        return Rejected("the re-play ended with exit code " + std::to_string(end.exitCode));
    }
    return Rejected("the re-play crashed: " + DescribeEnd(end) + " (out of memory, or a fault in the game)");
}

// A fresh job folder in `tempRoot`, named after this process so that a later server can tell it
// from a live one's and sweep it (RemoveStaleJobFolders); empty when none can be made.
std::string MakeJobFolder(const std::string& tempRoot) {
    std::string pattern = (fs::path(tempRoot) / ("wadamoku-verify-" + std::to_string(getpid()) + "-XXXXXX")).string();
    return mkdtemp(pattern.data()) == nullptr ? std::string() : pattern;
}

// The game's catch event (game/FishManager.cpp), which the shared trace names do not spell.
constexpr std::string_view CatchEvent = "catch";
constexpr const char* CatchFields[] = {"type", "combo", "points"};

std::string HexSha256(const std::string& text) {
    const auto digest = Sha256(text);
    return Hex(digest.data(), digest.size());
}

std::string Number(const nlohmann::json& event, std::string_view field) {
    const auto it = event.find(field);
    return it != event.end() && it->is_number_integer() ? std::to_string(it->get<long long>()) : "-";
}

// One line of the canonical text of a play: the event's frame from the run's start, its name and
// the fields that score.
std::string PlayLine(const nlohmann::json& event, int startFrame) {
    const auto frame = event.value(Traced::FrameField, -1LL);
    std::string line = std::to_string(frame < 0 ? frame : frame - startFrame);
    if (event[Traced::EventField] == CatchEvent) {
        line += " catch";
        for (const char* field : CatchFields) {
            line += " " + Number(event, field);
        }
    } else {
        line += " level";
        for (const auto field : {Traced::Level::Grade, Traced::Level::Level, Traced::Level::LevelScore,
                                 Traced::Level::TimeBonus, Traced::Level::Total}) {
            line += " " + Number(event, field);
        }
        line += " " + event.value(Traced::Level::Result, std::string("-"));
    }
    return line + "\n";
}

} // namespace

Verdict JudgeTrace(const ReplayFacts& facts, std::string_view trace, std::optional<int> claimedScore) {
    // The catches and level ends in trace order, and where each level end is among them.
    std::vector<nlohmann::json> played;
    std::vector<std::size_t> levelAt;
    std::vector<nlohmann::json> levels;
    std::optional<int> exitCode;
    std::istringstream lines{std::string(trace)};
    for (std::string line; std::getline(lines, line);) {
        const nlohmann::json event = nlohmann::json::parse(line, nullptr, false);
        if (!event.is_object() || !event.contains(Traced::EventField)) {
            continue;
        }
        if (event[Traced::EventField] == Traced::LevelEvent) {
            levelAt.push_back(played.size());
            played.push_back(event);
            levels.push_back(event);
        } else if (event[Traced::EventField] == CatchEvent) {
            played.push_back(event);
        } else if (event[Traced::EventField] == Traced::ExitEvent) {
            exitCode = event.value(Traced::Exit::Code, -1);
        }
    }
    if (exitCode.value_or(-1) != ExitValue(ExitCode::Normal)) {
        return Rejected("the re-play did not end cleanly (exit code " + std::to_string(exitCode.value_or(-1)) + ")");
    }
    // The run's last level: the first ending of the run grade's level 2, or the last ending of a
    // level 2 in a whole session (a best run's replay ends on the frame that settles its score).
    std::optional<std::size_t> last;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const bool ends = levels[i].value(Traced::Level::Level, -1) == 2;
        if (ends && (facts.runGrade < 0 || levels[i].value(Traced::Level::Grade, -1) == facts.runGrade)) {
            last = i;
            if (facts.runGrade >= 0) {
                break;
            }
        }
    }
    if (!last) {
        return Rejected("no run ended within the replay (the game traced " + std::to_string(levels.size()) +
                        " level ends, none the third level of a run)");
    }
    Verdict verdict;
    verdict.status = RunStatus::Verified;
    verdict.grade = levels[*last].value(Traced::Level::Grade, -1);
    verdict.score = levels[*last].value(Traced::Level::Total, 0);
    verdict.frames = facts.endFrame - facts.startFrame;
    // The run's levels: the level ends of its grade since the previous run's end.
    std::size_t first = *last;
    while (first > 0 && levels[first - 1].value(Traced::Level::Level, -1) != 2) {
        --first;
    }
    for (std::size_t i = first; i <= *last; ++i) {
        verdict.levels += levels[i].value(Traced::Level::Grade, -1) == verdict.grade ? 1 : 0;
    }
    // The play: everything after the previous run's end up to this run's.
    const std::size_t from = first == 0 ? 0 : levelAt[first - 1] + 1;
    const std::string start = "play " + facts.playVersion + "\nwindow " + std::to_string(facts.windowSize) +
                              "\ngrade " + std::to_string(verdict.grade) + "\n" + facts.randomStart + "\n";
    std::string play = start;
    for (std::size_t i = from; i <= levelAt[*last]; ++i) {
        play += PlayLine(played[i], facts.startFrame);
    }
    verdict.identity = HexSha256(play);
    verdict.pond = HexSha256(start);
    if (claimedScore && *claimedScore != verdict.score) {
        return Rejected("claimed score " + std::to_string(*claimedScore) + ", but the re-play scored " +
                        std::to_string(verdict.score));
    }
    return verdict;
}

void RemoveStaleJobFolders(const std::string& tempRoot) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(tempRoot, error)) {
        const std::string name = entry.path().filename().string();
        const std::string prefix = "wadamoku-verify-";
        if (!name.starts_with(prefix)) {
            continue;
        }
        const int pid = std::atoi(name.c_str() + prefix.size());
        if (pid > 0 && kill(pid, 0) != 0 && errno == ESRCH) {
            fs::remove_all(entry.path(), error);
        }
    }
}

Verdict VerifyReplay(const std::string& replay, std::optional<int> claimedScore, const VerifierConfig& config,
                     const std::function<bool()>& keepGoing) {
    ReplayFacts facts;
    std::string error;
    if (!ReadReplayFacts(replay, facts, error)) {
        return Rejected(error);
    }
    if (auto refusal = RefusalBeforeReplay(facts)) {
        return Rejected(*refusal);
    }
    const fs::path dir = MakeJobFolder(config.tempRoot);
    if (dir.empty()) {
        return NotSettled("cannot make a folder in " + config.tempRoot);
    }
    std::ofstream(dir / "run.replay", std::ios::binary) << replay;
    const std::vector<std::string> argv = {
        config.program, "--headless", "--renderer",  "null",     "--replay",
        "run.replay",   "--trace",    "trace.jsonl", "--frames", std::to_string(std::max(facts.endFrame, 1)),
        "--settings",   "Game.ini"};
    const SandboxResult end = RunSandboxed(argv, dir.string(), (dir / "output.txt").string(), config.limits, keepGoing);
    Verdict verdict;
    if (!end.exited || end.exitCode != ExitValue(ExitCode::Normal)) {
        verdict = FromEnd(end, ReadText(dir / "output.txt", 4096), config.limits);
    } else {
        verdict = JudgeTrace(facts, ReadText(dir / "trace.jsonl", config.limits.fileSizeBytes), claimedScore);
    }
    verdict.seconds = end.seconds;
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    return verdict;
}

std::optional<std::string> VerifierPlayVersion(const VerifierConfig& config, std::string& error) {
    const fs::path dir = MakeJobFolder(config.tempRoot);
    if (dir.empty()) {
        error = "cannot make a folder in " + config.tempRoot;
        return std::nullopt;
    }
    const std::vector<std::string> argv = {config.program, "--headless",   "--renderer", "null",    "--frames", "1",
                                           "--record",     "probe.replay", "--settings", "Game.ini"};
    SandboxLimits limits = config.limits;
    limits.wallTime = std::min(limits.wallTime, std::chrono::milliseconds(20000));
    const SandboxResult end = RunSandboxed(argv, dir.string(), (dir / "output.txt").string(), limits);
    ReplayFacts facts;
    std::string readError;
    std::optional<std::string> version;
    if (!end.exited || end.exitCode != ExitValue(ExitCode::Normal)) {
        const std::string said = FirstLine(ReadText(dir / "output.txt", 4096));
        error = "a one-frame session ended with " + DescribeEnd(end) + (said.empty() ? "" : " (" + said + ")");
    } else if (!ReadReplayFacts(ReadText(dir / "probe.replay", 1 << 20), facts, readError)) {
        error = "its one-frame record is no replay: " + readError;
    } else {
        version = facts.playVersion;
    }
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    return version;
}

} // namespace Server
