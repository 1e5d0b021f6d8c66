// libFuzzer target for the replay reader: replays now come from strangers (the leaderboard takes
// them from anyone). Checks, for every input:
//  - a refusal is one line and names the source;
//  - a replay that is read, written out again in the current format (header, input lines, end
//    and total), reads back to the same header, input, end and total.
#include "replay/Replay.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Framework::Replay replay;
    std::string error;
    if (!replay.Parse(text, "fuzz", error)) {
        Check(error.rfind("fuzz", 0) == 0);
        Check(error.find('\n') == std::string::npos);
        return 0;
    }
    Framework::ReplayHeader header = replay.Header();
    header.formatVersion = Framework::ReplayFormatVersion;
    if (header.playVersion == 0) {
        header.playVersion = Framework::PlayVersion; // format 1 named none; format 2 must
    }
    std::string again = Framework::FormatReplayHeader(header);
    for (const auto& [frame, bits] : replay.Script().Entries()) {
        again += Framework::FormatReplayEntry(frame, bits);
    }
    if (replay.EndFrame() >= 0) {
        again += Framework::FormatReplayEnd(replay.EndFrame());
        if (replay.ClaimedTotal() >= 0) {
            again += Framework::FormatReplayTotal(replay.ClaimedTotal());
        }
    }
    Framework::Replay reread;
    Check(reread.Parse(again, "again", error));
    Check(reread.Header() == header);
    Check(reread.Script().Entries() == replay.Script().Entries());
    Check(reread.EndFrame() == replay.EndFrame());
    Check(reread.ClaimedTotal() == replay.ClaimedTotal());
    return 0;
}
