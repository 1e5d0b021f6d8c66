// The program laid out as installed, <prefix>/games/wadamoku with its data in
// <prefix>/share/games/wadamoku/Resource, started from a folder without a Resource of its own and
// without --settings: it finds its pictures and sounds under share/, and keeps its settings in the
// player's config folder (made on the first save), not beside itself, even though the test (as
// root, or as the owner of the build tree) could write there.
#include "GameProcess.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

namespace E2E {
namespace {

namespace fs = std::filesystem;

class InstalledTest : public GameProcessTest {
protected:
    void SetUp() override {
        GameProcessTest::SetUp();
        fs::remove(Dir() / "Resource"); // the working directory has none
        const fs::path data = Dir() / "prefix" / "share" / "games" / "wadamoku";
        fs::create_directories(data);
        fs::create_directory_symlink(fs::path(WADAMOKU_BUILD_DIR) / "Resource", data / "Resource");
        fs::create_directories(Dir() / "prefix" / "games");
        game_ = Dir() / "prefix" / "games" / "wadamoku";
        // The program finds its folder through its own path, so it must really sit there.
        std::error_code linked;
        fs::create_hard_link(WADAMOKU_EXE, game_, linked);
        if (linked) {
            fs::copy_file(WADAMOKU_EXE, game_);
        }
        fs::create_directories(Dir() / "home");
    }

    fs::path game_;
};

struct ConfigCase {
    const char* name;
    std::vector<std::string> env;
    const char* settings; // relative to Dir()
};

// Title: Right to CONFIG and choose it; config: Down three times to the confirm row, choose.
constexpr const char* ConfirmConfig = "60 0x10\n61 0\n130 0x4\n131 0\n150 0x10\n151 0\n"
                                      "200 0x1\n201 0\n210 0x1\n211 0\n220 0x1\n221 0\n230 0x10\n231 0\n";

TEST_F(InstalledTest, InstalledGameLoadsItsDataFromShareAndSavesInTheConfigFolder) {
    const ConfigCase cases[] = {
        {"XDG_CONFIG_HOME unset", {"XDG_CONFIG_HOME"}, "home/.config/wadamoku/Game.ini"},
        {"XDG_CONFIG_HOME set", {"XDG_CONFIG_HOME=" + (Dir() / "xdg").string()}, "xdg/wadamoku/Game.ini"},
        {"XDG_CONFIG_HOME relative: ignored", {"XDG_CONFIG_HOME=xdg"}, "home/.config/wadamoku/Game.ini"},
    };
    WriteFile(Dir() / "input.txt", ConfirmConfig);
    for (const ConfigCase& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(Dir() / "home" / ".config");
        fs::remove_all(Dir() / "xdg");
        std::vector<std::string> env = c.env;
        env.push_back("HOME=" + (Dir() / "home").string());
        const GameRun run = RunProgram(
            game_.string(), {"--headless", "--input", "input.txt", "--trace", "t.jsonl", "--frames", "300"}, env);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const auto trace = Lines(ReadFile(Dir() / "t.jsonl"));
        const fs::path settings = Dir() / c.settings;
        ASSERT_FALSE(trace.empty());
        EXPECT_EQ(Field(trace.front(), "path"), settings.string()) << "the settings event names the file it read";
        EXPECT_EQ(SceneNames(trace), (std::vector<std::string>{"LoadResource", "Logo", "Title", "Config", "Title"}))
            << "every picture and sound loaded from share/games/wadamoku/Resource";
        EXPECT_EQ(EventsOf(trace, "save").size(), 4u);
        EXPECT_EQ(ReadFile(settings), "[Sound]\nBgm=1\nSe=1\n[Window]\nWindowSize=2\nFullScreen=0\n");
        struct stat info {};
        ASSERT_EQ(::stat(settings.parent_path().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u) << "the settings folder is the player's alone";
        EXPECT_FALSE(fs::exists(game_.parent_path() / "Game.ini")) << "nothing written beside the installed program";
    }
}

TEST_F(InstalledTest, VersionIsPrintedWithoutStartingAnything) {
    const GameRun run = RunProgram(game_.string(), {"--version"}, {});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out.rfind("wadamoku ", 0), 0u) << run.out;
    EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << run.out;
    EXPECT_FALSE(fs::exists(Dir() / "home" / ".config"));
}

} // namespace
} // namespace E2E
