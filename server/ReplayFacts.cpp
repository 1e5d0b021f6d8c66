#include "server/ReplayFacts.h"

#include "server/ContentHash.h"

#include "framework/automation/Replay.h"

#include <algorithm>

namespace Server {

bool ReadReplayFacts(std::string_view text, ReplayFacts& facts, std::string& error) {
    Framework::Replay replay;
    if (!replay.Parse(text, "replay", error)) {
        return false;
    }
    const Framework::ReplayHeader& header = replay.Header();
    facts = ReplayFacts{};
    facts.formatVersion = Framework::ReplayFormatVersion;
    // Format 1 has no "play" line: the game's version stands in for the build of play until
    // replays carry it.
    facts.playVersion = header.gameVersion;
    // Format 1 has no "run" line: every replay is a whole session (runGrade stays -1), and no
    // "total" line (claimedTotal stays empty).
    facts.levelLaunch = header.playGrade >= 0;
    facts.cheat = header.settings.debugCheat;
    facts.windowSize = header.settings.windowSize;
    facts.endFrame = replay.EndFrame();
    for (const auto& entry : replay.Script().Entries()) {
        facts.lastInputFrame = std::max(facts.lastInputFrame, static_cast<int>(entry.first));
    }
    facts.contentHash = ContentHash(text);
    std::string play =
        "seed " + std::to_string(header.seed) + "\nWindowSize " + std::to_string(header.settings.windowSize) + "\n";
    for (const auto& [frame, bits] : replay.Script().Entries()) {
        play += std::to_string(frame) + " " + std::to_string(bits) + "\n";
    }
    play += "end " + std::to_string(facts.endFrame);
    const auto digest = Sha256(play);
    facts.playKey = Hex(digest.data(), digest.size());
    return true;
}

std::string ServerPlayVersion() {
    return Framework::GameVersion();
}

std::optional<std::string> RefusalBeforeReplay(const ReplayFacts& facts) {
    const std::string cap = std::to_string(MaxReplayFrames);
    if (facts.endFrame > MaxReplayFrames) {
        return "the replay runs " + std::to_string(facts.endFrame) + " frames, over the limit of " + cap;
    }
    if (facts.lastInputFrame > MaxReplayFrames) {
        return "the replay has input at frame " + std::to_string(facts.lastInputFrame) + ", over the limit of " + cap;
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
    if (facts.playVersion != ServerPlayVersion()) {
        return "recorded by play version " + facts.playVersion + "; this server plays " + ServerPlayVersion();
    }
    return std::nullopt;
}

} // namespace Server
