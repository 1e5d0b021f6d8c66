// A program of its own on the replay library alone (no scene, no Application): reads a replay and
// prints what its header says, one "NAME VALUE" line each, then the number of input lines and the
// end frame. Exit code 0, or 2 with the reader's one-line message on stderr. The whole-program
// test ReplayLibraryTest runs it on replays the game wrote.
//
//     wadamoku_replay_header FILE
#include "replay/Replay.h"

#include <cinttypes>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: wadamoku_replay_header FILE\n");
        return 2;
    }
    Framework::Replay replay;
    std::string error;
    if (!replay.Load(argv[1], error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    const Framework::ReplayHeader& header = replay.Header();
    std::printf("game %s\n", header.gameVersion.c_str());
    std::printf("seed 0x%016" PRIX64 "\n", header.seed);
    if (header.playGrade >= 0) {
        std::printf("level %d:%d\n", header.playGrade, header.playLevel);
    } else {
        std::printf("level none\n");
    }
    for (const Framework::SettingRow& row : Framework::SettingRows) {
        if (row.changesPlay) {
            std::printf("%s %d\n", row.key, header.settings[row.id]);
        }
    }
    std::printf("inputs %zu\n", replay.Script().Entries().size());
    std::printf("end %d\n", replay.EndFrame());
    return 0;
}
