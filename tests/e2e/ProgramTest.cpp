// The game program as a whole, run headless: exit codes, the trace, the command line, scripted
// input, its record and screenshots.
#include "GameProcess.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace E2E {
namespace {

using ProgramTest = GameProcessTest;

TEST_F(ProgramTest, HeadlessRunOfAFixedLengthTracesSettingsFirstAndExitLast) {
    const GameRun run = Run({"--headless", "--frames", "120", "--trace", "t.jsonl", "--settings", "G.ini"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const auto trace = Lines(ReadFile(Dir() / "t.jsonl"));
    ASSERT_GE(trace.size(), 3u);
    EXPECT_EQ(trace.front().rfind("{\"frame\":0,\"event\":\"settings\",\"fullScreen\":false,\"windowSize\":2,", 0), 0u)
        << trace.front();
    EXPECT_EQ(trace[1], "{\"frame\":0,\"event\":\"scene\",\"name\":\"LoadResource\"}");
    EXPECT_EQ(trace.back(), "{\"frame\":120,\"event\":\"exit\",\"code\":0}");
    for (const std::string& line : trace) {
        EXPECT_EQ(line.rfind("{\"frame\":", 0), 0u) << line;
        EXPECT_EQ(line.back(), '}') << line;
    }
}

TEST_F(ProgramTest, BadCommandLinesEndWithCodeTwoAndOneLineBeforeAnythingStarts) {
    WriteFile(Dir() / "bad.txt", "0 0\n10 banana\n");
    const std::vector<std::vector<std::string>> cases = {
        {"--headless", "--bogus"},
        {"--headless", "--frames"},
        {"--headless", "--frames", "ten"},
        {"--headless", "--screenshot", "shot.png"},
        {"--headless", "--input", "missing.txt"},
        {"--headless", "--input", "bad.txt"},
    };
    for (std::vector<std::string> args : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        args.insert(args.end(), {"--trace", "t.jsonl", "--settings", "G.ini"});
        const GameRun run = Run(args);
        EXPECT_EQ(run.exitCode, 2);
        ASSERT_FALSE(run.err.empty());
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
        EXPECT_EQ(run.err.rfind("wadamoku: ", 0), 0u) << run.err;
        EXPECT_FALSE(std::filesystem::exists(Dir() / "t.jsonl"));
        EXPECT_FALSE(std::filesystem::exists(Dir() / "G.ini"));
    }
}

// What goes wrong around a run is said on stderr, one line naming the file and the error, and
// shows in the exit code: 3 for a trace, record or screenshot that cannot be written (the run goes
// on to its end), 2 for options refused before anything starts. A settings file that cannot be
// used is said once and the game goes on (exit 0), leaving the file as it is; so does a window
// position off every display (SDL's dummy video driver, a real window).
TEST_F(ProgramTest, FailuresAreSaidOnceAndShowInTheExitCode) {
    namespace fs = std::filesystem;
    fs::create_directories(Dir() / "folder");
    const std::string big = "[Game]\nHighScore=900\n";
    WriteFile(Dir() / "big.ini", big);
    fs::resize_file(Dir() / "big.ini", std::uintmax_t{100} << 20); // sparse: no disk used
    const std::string offScreen = "[Window]\nDefaultPosition=0\nPositionX=99999\nPositionY=-99999\n";
    WriteFile(Dir() / "offscreen.ini", offScreen);
    WriteFile(Dir() / "escape.txt", "0 0x1000\n"); // Escape held: the game ends in its first pass
    const std::vector<std::string> windowed = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
    struct Case {
        const char* label;
        std::vector<std::string> args; // besides --frames 30 (and --headless unless `env` is given)
        std::vector<std::string> env;  // a windowed run in this environment when not empty
        int exitCode;
        const char* said; // stderr after "wadamoku: ", one line; "" for nothing
        int exitFrame;    // frame of the trace's "exit" event; -1: no trace to read
    };
    const std::vector<Case> cases = {
        {"trace on a full device",
         {"--trace", "/dev/full"},
         {},
         3,
         "/dev/full: cannot write the trace: No space left on device",
         -1},
        {"record on a full device",
         {"--record", "/dev/full", "--trace", "t.jsonl"},
         {},
         3,
         "/dev/full: cannot write the input record: No space left on device",
         30},
        {"screenshot on a full device",
         {"--screenshot", "5:/dev/full", "--trace", "t.jsonl"},
         {},
         3,
         "/dev/full: cannot write the screenshot: No space left on device",
         30},
        {"screenshot into a missing folder",
         {"--screenshot", "5:no/shot.png", "--trace", "t.jsonl"},
         {},
         3,
         "no/shot.png: cannot write the screenshot: No such file or directory",
         30},
        {"screenshot of a frame the run ends before",
         {"--input", "escape.txt", "--screenshot", "10:late.png", "--trace", "t.jsonl"},
         {},
         3,
         "late.png: cannot write the screenshot: the run ended after 0 frames, before frame 10",
         0},
        {"trace into a missing folder",
         {"--trace", "no/t.jsonl"},
         {},
         2,
         "no/t.jsonl: cannot write the trace: No such file or directory",
         -1},
        {"screenshot past the last frame",
         {"--screenshot", "30:late.png", "--trace", "t.jsonl"},
         {},
         2,
         "--screenshot 30:late.png: frame 30 is never drawn (--frames 30 draws frames 0..29) (see --help)",
         -1},
        {"input script that is a folder",
         {"--input", "folder", "--trace", "t.jsonl"},
         {},
         2,
         "folder: cannot read the input script: it is a folder",
         -1},
        {"settings file that is a folder",
         {"--settings", "folder", "--trace", "t.jsonl"},
         {},
         0,
         "folder: cannot read the settings file: Is a directory; the defaults are used and nothing is saved",
         30},
        {"settings file of 100 MB",
         {"--settings", "big.ini", "--trace", "t.jsonl"},
         {},
         0,
         "big.ini: the settings file is larger than 1 MB: it is read as missing and never rewritten",
         30},
        {"window position off every display",
         {"--settings", "offscreen.ini", "--trace", "t.jsonl"},
         windowed,
         0,
         "",
         30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove(Dir() / "t.jsonl");
        std::vector<std::string> args = {"--frames", "30"};
        if (c.env.empty()) {
            args.push_back("--headless");
        }
        args.insert(args.end(), c.args.begin(), c.args.end());
        const GameRun run = RunProgram(WADAMOKU_EXE, args, c.env);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_EQ(run.err, *c.said == '\0' ? std::string() : "wadamoku: " + std::string(c.said) + "\n");
        if (c.exitFrame >= 0) {
            const auto trace = Lines(ReadFile(Dir() / "t.jsonl"));
            ASSERT_FALSE(trace.empty());
            EXPECT_EQ(trace.back(), "{\"frame\":" + std::to_string(c.exitFrame) +
                                        ",\"event\":\"exit\",\"code\":" + std::to_string(c.exitCode) + "}");
        } else if (c.exitCode == 2) {
            EXPECT_FALSE(fs::exists(Dir() / "t.jsonl")) << "nothing starts";
        }
    }
    EXPECT_EQ(fs::file_size(Dir() / "big.ini"), std::uintmax_t{100} << 20) << "never rewritten";
    EXPECT_EQ(ReadFile(Dir() / "offscreen.ini"), offScreen) << "the position stays as stored";
    EXPECT_TRUE(fs::is_directory(Dir() / "folder"));
}

TEST_F(ProgramTest, HelpPrintsTheOptions) {
    const GameRun run = Run({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.out.find("--headless"), std::string::npos) << run.out;
    EXPECT_TRUE(run.err.empty()) << run.err;
}

TEST_F(ProgramTest, EscapeFromTheScriptEndsInOrder) {
    WriteFile(Dir() / "escape.txt", "# hold Escape from frame 10\n0 0\n10 0x1000\n");
    const GameRun run =
        Run({"--headless", "--input", "escape.txt", "--trace", "t.jsonl", "--settings", "G.ini", "--frames", "600"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const auto trace = Lines(ReadFile(Dir() / "t.jsonl"));
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back(), "{\"frame\":10,\"event\":\"exit\",\"code\":0}");
}

TEST_F(ProgramTest, ARecordReplaysTheSession) {
    WriteFile(Dir() / "script.txt", "0 0\n3 0x100\n50 0\n60 0x10\n61 0\n90 0x8\n95 0\n");
    const GameRun first = Run({"--headless", "--seed", "77", "--input", "script.txt", "--record", "rec.txt", "--trace",
                               "first.jsonl", "--settings", "G1.ini", "--frames", "200"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const std::string record = ReadFile(Dir() / "rec.txt");
    EXPECT_EQ(record.rfind("wadamoku-replay 2\n", 0), 0u) << record;
    EXPECT_NE(record.find("\nlevel none\nrun none\n"), std::string::npos) << "a whole session";
    EXPECT_NE(record.find("\nseed 0x000000000000004D\n"), std::string::npos) << record;
    const std::string input = "\ninput\n0 0x0\n3 0x100\n50 0x0\n60 0x10\n61 0x0\n90 0x8\n95 0x0\nend 200\n";
    ASSERT_GE(record.size(), input.size());
    EXPECT_EQ(record.substr(record.size() - input.size()), input);

    // The replay brings its seed and its end.
    const GameRun replay =
        Run({"--headless", "--replay", "rec.txt", "--trace", "second.jsonl", "--settings", "G2.ini"});
    ASSERT_EQ(replay.exitCode, 0) << replay.err;
    // The same events, but for the settings file each run names.
    std::string firstTrace = ReadFile(Dir() / "first.jsonl");
    const std::string firstPath = "\"path\":\"G1.ini\"";
    const std::size_t at = firstTrace.find(firstPath);
    ASSERT_NE(at, std::string::npos) << firstTrace;
    firstTrace.replace(at, firstPath.size(), "\"path\":\"G2.ini\"");
    EXPECT_EQ(firstTrace, ReadFile(Dir() / "second.jsonl"));

    // A replay is no input script, and the other way round: each option says so.
    const GameRun asScript = Run({"--headless", "--input", "rec.txt"});
    EXPECT_EQ(asScript.exitCode, 2);
    EXPECT_EQ(asScript.err, "wadamoku: rec.txt: a replay, not an input script: play it with --replay\n");
    const GameRun asReplay = Run({"--headless", "--replay", "script.txt"});
    EXPECT_EQ(asReplay.exitCode, 2);
    EXPECT_NE(asReplay.err.find("script.txt:1: not a wadamoku replay"), std::string::npos) << asReplay.err;
}

// A Resource folder of links to the generated files, with one file left out or stored as the
// complemented .img variant instead: a missing file ends the run after the frame that tried it,
// with exit code 1 and one line naming it; an .img in place of the .bmp loads as well. An .img
// that is no regular file, or larger than any picture, fails the same way at once (it neither
// hangs on a FIFO nor reads /dev/zero until memory runs out).
TEST_F(ProgramTest, ResourceFolderWithAFileMissingOrStoredAsImg) {
    namespace fs = std::filesystem;
    enum class Img {
        None,       // nothing in place of the missing file
        Complement, // every byte complemented (and the first two zeroed)
        DevZero,    // a link to /dev/zero
        Fifo,       // a FIFO nobody writes to
        Huge,       // a (sparse) file of 300 MB
    };
    struct Case {
        const char* label;
        const char* missing;   // relative to Resource/, left out
        Img img;               // what stands in its place, as an .img file
        int exitCode;          // of the run, cut at 60 frames
        int exitFrame;         // frame of the exit event
        int soundsLoaded;      // "load" events of sounds
        const char* stderrHas; // nullptr: stderr stays empty
    };
    const Case cases[] = {
        {"last image missing", "image/star.bmp", Img::None, 1, 22, 0, "image/star.bmp"},
        {"a sound missing", "sound/coin06.wav", Img::None, 1, 35, 12, "sound/coin06.wav"},
        {"last image as .img", "image/star.bmp", Img::Complement, 0, 60, 15, nullptr},
        {"last image as a link to /dev/zero", "image/star.bmp", Img::DevZero, 1, 22, 0, "image/star.bmp"},
        {"last image as a FIFO", "image/star.bmp", Img::Fifo, 1, 22, 0, "image/star.bmp"},
        {"last image as a huge .img", "image/star.bmp", Img::Huge, 1, 22, 0, "image/star.bmp"},
    };
    const fs::path generated = fs::path(WADAMOKU_BUILD_DIR) / "Resource";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path root = Dir() / "Resource";
        fs::remove_all(root);
        for (const char* folder : {"image", "sound"}) {
            fs::create_directories(root / folder);
            for (const fs::directory_entry& file : fs::directory_iterator(generated / folder)) {
                const std::string relative = std::string(folder) + "/" + file.path().filename().string();
                if (relative != c.missing) {
                    fs::create_symlink(file.path(), root / relative);
                }
            }
        }
        const fs::path img = (root / c.missing).replace_extension(".img");
        if (c.img == Img::Complement || c.img == Img::Huge) {
            std::string bytes = ReadFile(generated / c.missing);
            for (char& b : bytes) {
                b = static_cast<char>(~static_cast<unsigned char>(b));
            }
            bytes[0] = 0;
            bytes[1] = 0;
            WriteFile(img, bytes);
            if (c.img == Img::Huge) {
                fs::resize_file(img, std::uintmax_t{300} << 20);
            }
        } else if (c.img == Img::DevZero) {
            fs::create_symlink("/dev/zero", img);
        } else if (c.img == Img::Fifo) {
            ASSERT_EQ(::mkfifo(img.c_str(), 0600), 0);
        }

        const GameRun run = Run({"--headless", "--frames", "60", "--trace", "t.jsonl", "--settings", "G.ini"});
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        const auto trace = Lines(ReadFile(Dir() / "t.jsonl"));
        ASSERT_FALSE(trace.empty());
        EXPECT_EQ(trace.back(), "{\"frame\":" + std::to_string(c.exitFrame) +
                                    ",\"event\":\"exit\",\"code\":" + std::to_string(c.exitCode) + "}");
        int sounds = 0;
        for (const std::string& line : EventsOf(trace, "load")) {
            sounds += Field(line, "name").find('.') != std::string::npos ? 1 : 0;
        }
        EXPECT_EQ(sounds, c.soundsLoaded);
        if (c.stderrHas == nullptr) {
            EXPECT_TRUE(run.err.empty()) << run.err;
            EXPECT_EQ(SceneNames(trace), (std::vector<std::string>{"LoadResource", "Logo"}));
        } else {
            EXPECT_NE(run.err.find(c.stderrHas), std::string::npos) << run.err;
            EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
            EXPECT_EQ(SceneNames(trace), (std::vector<std::string>{"LoadResource"}));
        }
    }
}

TEST_F(ProgramTest, ScreenshotsArePngFilesOfTheSurface) {
    const GameRun run = Run({"--headless", "--frames", "4", "--settings", "G.ini", "--screenshot", "1:one.png",
                             "--screenshot", "3:three.png"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (const char* name : {"one.png", "three.png"}) {
        const std::string png = ReadFile(Dir() / name);
        ASSERT_GE(png.size(), 24u) << name;
        EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << name;
        // IHDR width and height, big-endian: 640 x 480.
        EXPECT_EQ(png.substr(16, 8), std::string("\0\0\x02\x80\0\0\x01\xe0", 8)) << name;
    }
}

} // namespace
} // namespace E2E
