// The replay library on its own: a program that links nothing but it (wadamoku_replay_header)
// reads a replay the game recorded and reports the header the game wrote.
#include "GameProcess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace E2E {
namespace {

// Records a session with the game, hands the file to a separate reader program and compares its
// printout with the options and settings the session ran under; a hand-written broken header then
// checks the refusal. The two programs share just the test's folder, so the recording must end
// well before the reader runs.
class ReplayLibraryTest : public GameProcessTest {};

TEST_F(ReplayLibraryTest, AProgramOnTheLibraryAloneReadsTheHeaderOfAReplayTheGameRecorded) {
    // Keys left out here, such as Bgm and Maniac, must still reach the header with their defaults,
    // 1 and 0.
    WriteFile(Dir() / "G.ini", "[Window]\nWindowSize=1\n[Debug]\nCheat=1\n[Game]\nSaint=1\nHighScore=4321\n");
    const std::vector<std::string> script = {"0 0", "100 0x10", "101 0"};
    std::string scriptText;
    for (const std::string& line : script) {
        scriptText += line + "\n";
    }
    WriteFile(Dir() / "in.txt", scriptText);
    const GameRun game = Run({"--renderer", "null", "--seed", "0x2A", "--input", "in.txt", "--settings", "G.ini",
                              "--frames", "150", "--record", "r.replay"});
    ASSERT_EQ(game.exitCode, 0) << game.err;

    const GameRun reader = RunProgram(WADAMOKU_REPLAY_HEADER_EXE, {"r.replay"}, {});
    ASSERT_EQ(reader.exitCode, 0) << reader.err;
    // The seed is padded to 16 hex digits; inputs counts the script's three changes, and end is
    // the 150 frames run, not the last input's frame 101.
    EXPECT_EQ(Lines(reader.out), (std::vector<std::string>{
                                     "game " + std::string(WADAMOKU_GAME_VERSION),
                                     "seed 0x000000000000002A",
                                     "level none",
                                     "FullScreen 0",
                                     "WindowSize 1",
                                     "HalfDraw 0",
                                     "Bgm 1",
                                     "Se 1",
                                     "Cheat 1",
                                     "Maniac 0",
                                     "Saint 1",
                                     "HighScore 4321",
                                     "inputs 3",
                                     "end 150",
                                 }));
}

TEST_F(ReplayLibraryTest, ADamagedReplayGetsTheReadersOneLineReason) {
    WriteFile(Dir() / "bad.replay", "wadamoku-replay 1\ngame 1.0.0\nseed 0x1\nlevel 9:9\n");
    const GameRun reader = RunProgram(WADAMOKU_REPLAY_HEADER_EXE, {"bad.replay"}, {});
    EXPECT_EQ(reader.exitCode, 2);
    EXPECT_EQ(reader.err, "bad.replay:4: damaged header: bad value \"9:9\" for level\n");
}

} // namespace
} // namespace E2E
