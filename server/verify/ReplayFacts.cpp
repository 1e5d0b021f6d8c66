#include "server/verify/ReplayFacts.h"

#include "server/ContentHash.h"

#include "replay/Replay.h"

#include <algorithm>
#include <cstdio>

namespace Server {

namespace {

// What the play is made of: the seed, for a run's replay its starting clock and generator state,
// the window, the buttons and the end.
std::string PlayKey(const Framework::Replay& replay) {
    const Framework::ReplayHeader& header = replay.Header();
    std::string play = "seed " + std::to_string(header.seed) + "\nrun " + std::to_string(header.runGrade) + ":" +
                       std::to_string(header.runLevel) + " " + std::to_string(header.clock) + " " +
                       std::to_string(header.randomState) + "\nWindowSize " +
                       std::to_string(header.settings[Framework::Setting::WindowSize]) + "\n";
    for (const auto& [frame, bits] : replay.Script().Entries()) {
        play += std::to_string(frame) + " " + std::to_string(bits) + "\n";
    }
    play += "end " + std::to_string(replay.EndFrame());
    const auto digest = Sha256(play);
    return Hex(digest.data(), digest.size());
}

} // namespace

bool ReadReplayFacts(std::string_view text, ReplayFacts& facts, std::string& error) {
    Framework::Replay replay;
    if (!replay.Parse(text, "replay", error)) {
        return false;
    }
    const Framework::ReplayHeader& header = replay.Header();
    facts = ReplayFacts{};
    facts.formatVersion = header.formatVersion;
    // Format 1 names no play version (0): such a replay cannot show it was played by this build.
    facts.playVersion = std::to_string(header.playVersion);
    facts.runGrade = header.runGrade;
    facts.levelLaunch = header.playGrade >= 0;
    facts.cheat = header.settings.On(Framework::Setting::Cheat);
    facts.windowSize = header.settings[Framework::Setting::WindowSize];
    facts.endFrame = replay.EndFrame();
    facts.startFrame = header.IsRun() ? header.clock : 0;
    for (const auto& entry : replay.Script().Entries()) {
        facts.lastInputFrame = std::max(facts.lastInputFrame, static_cast<int>(entry.first));
    }
    if (replay.ClaimedTotal() >= 0) {
        facts.claimedTotal = replay.ClaimedTotal();
    }
    facts.contentHash = ContentHash(text);
    facts.playKey = PlayKey(replay);
    char state[32];
    std::snprintf(state, sizeof state, "%s 0x%016llX", header.IsRun() ? "random" : "seed",
                  static_cast<unsigned long long>(header.IsRun() ? header.randomState : header.seed));
    facts.randomStart = state;
    return true;
}

std::string ServerPlayVersion() {
    return std::to_string(Framework::PlayVersion);
}

std::optional<std::string> RefusalBeforeReplay(const ReplayFacts& facts) {
    const std::string cap = std::to_string(MaxReplayFrames);
    // A run kept late in a long session has large frame numbers: what counts is what is played.
    if (facts.endFrame - facts.startFrame > MaxReplayFrames) {
        return "the replay runs " + std::to_string(facts.endFrame - facts.startFrame) + " frames, over the limit of " +
               cap;
    }
    if (facts.lastInputFrame - facts.startFrame > MaxReplayFrames) {
        return "the replay has input at frame " + std::to_string(facts.lastInputFrame) + ", over the limit of " + cap +
               " from its start";
    }
    if (facts.endFrame < 0) {
        return "the replay has no end line (a record cut short is not a finished run)";
    }
    if (facts.cheat) {
        return "recorded with Cheat on";
    }
    if (facts.levelLaunch) {
        return "recorded with --level (a run must start from the menus)";
    }
    if (facts.formatVersion < 2) {
        return "a replay of format " + std::to_string(facts.formatVersion) +
               " names no play version (the game writes format 2 since play version 1)";
    }
    if (facts.playVersion != ServerPlayVersion()) {
        return "recorded by play version " + facts.playVersion + "; this server plays " + ServerPlayVersion();
    }
    return std::nullopt;
}

} // namespace Server
