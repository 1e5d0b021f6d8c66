/*
 * Checks how the program's settings are read from and saved to its ini file, on real files in a
 * scratch folder of each test's own. Reading fills an application object passed in, so those tests
 * mostly use a local one, while the writers act on Application::Instance(), which the fixture
 * replaces whenever a case must start afresh. The writers are driven from one shared table and
 * judged by three results: the bytes in the file, the field in memory and the trace line. Cases
 * about folder permissions run the save in a forked child, which can give up root without
 * affecting the test program.
 */
#include "framework/settings/Settings.h"

#include "framework/Application.h"
#include "framework/Trace.h"
#include "framework/settings/IniFile.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Framework::Application;

namespace {

// Binary mode hands back line ends untouched, which the test with "\r\n" needs. A file that cannot
// be opened gives an empty string, not an error.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces whatever the file held. The stream is closed on return, so the bytes are in place
// before the code under test opens the file.
void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Every settings field set to the opposite of what a missing file gives, so that a field the
// reader forgets shows up.
void Scramble(Application& app) {
    // Only the fields the file can set are touched; useSettingsFile, baseName and options stay as
    // they are, so a scrambled object can still find and read its file.
    app.fullScreen = true;
    app.windowSize = 9;
    app.graphicDevice = 9;
    app.defaultPosition = false;
    app.positionX = 9;
    app.positionY = 9;
    app.hardware = false;
    app.unlimitedFrameRate = true;
    app.waitVSync = false;
    app.halfDraw = true;
    app.bgmOn = false;
    app.seOn = false;
    app.seVolume = 9;
    app.bgmVolume = 9;
    app.debugLog = true;
    app.debugInfo = true;
    app.debugCheat = true;
    app.maniacUnlocked = true;
    app.saintUnlocked = true;
    app.highScore = 9;
}

// A temporary directory with a settings path in it; each test (and each case that starts afresh)
// has an application object of its own, and trace lines are collected.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        // A parameterised test has '/' in its names, which would turn into extra folder levels
        // here.
        for (char& c : name) {
            if (c == '/') {
                c = '_';
            }
        }
        // The process id keeps test programs running at the same time out of each other's folders.
        dir_ = fs::path(WADAMOKU_TEST_TMP) / ("settings-" + std::to_string(::getpid())) / name;
        // A crashed earlier run may have left a folder under the same process id.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        path_ = dir_ / "Game.ini";
        FreshApplication(path_);
        // The sink holds `this`, so it must not outlive the fixture; TearDown takes it out before
        // anything else.
        Framework::SetTraceSink([this](const std::string& line) { trace_.push_back(line); });
    }
    void TearDown() override {
        Framework::SetTraceSink({});
        application_.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
        // Removing a folder that still has entries fails, and the error code swallows that failure
        // instead of throwing.
        fs::remove(dir_.parent_path(), ec); // only when no other test's directory is left in it
    }

    // A separate application object reading `content` (no file when null).
    void ReadInto(Application& app, const char* content) {
        // With null nothing is written, but a file already at path_ stays and is read.
        // ConfirmedConfigKeepsTheRestOfAHandEditedFile uses this to read back what the writers
        // saved.
        if (content) {
            WriteFile(path_, content);
        }
        app.options.settingsFile = path_.string();
        Framework::ReadSettings(app);
    }

    // A new application installed as Application::Instance(), reading and writing `settings`.
    void FreshApplication(const fs::path& settings) {
        // The old application is destroyed before the next one is constructed, so the fixture
        // never has two installed at once.
        application_.reset();
        application_.emplace().app.options.settingsFile = settings.string();
    }

    fs::path dir_;
    fs::path path_;
    // Grows with each trace line until cleared; tests that loop over cases clear it at the start
    // of each round.
    std::vector<std::string> trace_;
    // Optional so that a test can throw the application away and build a new one halfway through.
    std::optional<TestSupport::InstalledApplication> application_;
};

// ---- Reading --------------------------------------------------------------------------------

TEST_F(SettingsTest, MissingFileGivesTheDefaults) {
    Application app;
    Scramble(app);
    ReadInto(app, nullptr);
    EXPECT_FALSE(app.fullScreen);
    EXPECT_EQ(app.windowSize, 2);
    EXPECT_EQ(app.graphicDevice, 0);
    EXPECT_TRUE(app.defaultPosition);
    EXPECT_EQ(app.positionX, 0);
    EXPECT_EQ(app.positionY, 0);
    EXPECT_TRUE(app.hardware);
    EXPECT_FALSE(app.unlimitedFrameRate);
    EXPECT_TRUE(app.waitVSync);
    EXPECT_FALSE(app.halfDraw);
    EXPECT_TRUE(app.bgmOn);
    EXPECT_TRUE(app.seOn);
    EXPECT_EQ(app.seVolume, 255);
    EXPECT_EQ(app.bgmVolume, 255);
    EXPECT_FALSE(app.debugLog);
    EXPECT_FALSE(app.debugInfo);
    EXPECT_FALSE(app.debugCheat);
    EXPECT_FALSE(app.maniacUnlocked);
    EXPECT_FALSE(app.saintUnlocked);
    EXPECT_EQ(app.highScore, 0);
    EXPECT_FALSE(fs::exists(path_)); // reading never creates the file
}

TEST_F(SettingsTest, EachKeyReachesItsField) {
    struct Case {
        const char* content;
        // Flags and numbers share one table because both convert to an integer: a true flag
        // compares equal to 1.
        std::function<std::int32_t(const Application&)> field;
        std::int32_t expected;
    };
    // A flag is on for any value but 0, so HalfDraw=2 and Maniac=-1 are both expected as 1, while
    // numbers such as PositionX=-40 come through with their sign.
    const Case cases[] = {
        {"[Window]\nFullScreen=1\n", [](const Application& a) { return a.fullScreen; }, 1},
        {"[Window]\nWindowSize=0\n", [](const Application& a) { return a.windowSize; }, 0},
        {"[Window]\nWindowSize=3\n", [](const Application& a) { return a.windowSize; }, 3},
        {"[Window]\nGraphicDevice=1\n", [](const Application& a) { return a.graphicDevice; }, 1},
        {"[Window]\nDefaultPosition=0\n", [](const Application& a) { return a.defaultPosition; }, 0},
        {"[Window]\nPositionX=-40\n", [](const Application& a) { return a.positionX; }, -40},
        {"[Window]\nPositionY=300\n", [](const Application& a) { return a.positionY; }, 300},
        {"[Draw]\nHardware=0\n", [](const Application& a) { return a.hardware; }, 0},
        {"[Draw]\nHalfDraw=2\n", [](const Application& a) { return a.halfDraw; }, 1},
        {"[Sound]\nBgm=0\n", [](const Application& a) { return a.bgmOn; }, 0},
        {"[Sound]\nSe=0\n", [](const Application& a) { return a.seOn; }, 0},
        {"[Sound]\nSeVolume=100\n", [](const Application& a) { return a.seVolume; }, 100},
        {"[Sound]\nBgmVolume=50\n", [](const Application& a) { return a.bgmVolume; }, 50},
        {"[Debug]\nLog=1\n", [](const Application& a) { return a.debugLog; }, 1},
        {"[Debug]\nInfo=1\n", [](const Application& a) { return a.debugInfo; }, 1},
        {"[Debug]\nCheat=1\n", [](const Application& a) { return a.debugCheat; }, 1},
        {"[Game]\nManiac=1\n", [](const Application& a) { return a.maniacUnlocked; }, 1},
        {"[Game]\nManiac=5\n", [](const Application& a) { return a.maniacUnlocked; }, 1},
        {"[Game]\nManiac=-1\n", [](const Application& a) { return a.maniacUnlocked; }, 1},
        {"[Game]\nSaint=1\n", [](const Application& a) { return a.saintUnlocked; }, 1},
        {"[Game]\nHighScore=98765\n", [](const Application& a) { return a.highScore; }, 98765},
        // A key in the wrong section is not read.
        {"[Window]\nHighScore=5\n", [](const Application& a) { return a.highScore; }, 0},
        {"[Game]\nFullScreen=1\n", [](const Application& a) { return a.fullScreen; }, 0},
    };
    for (const Case& c : cases) {
        Application app;
        // The file is written anew each round, so it holds just this case's key and no other case
        // can supply the value.
        ReadInto(app, c.content);
        EXPECT_EQ(c.field(app), c.expected) << c.content;
    }
}

TEST_F(SettingsTest, FpsControlSetsThePacingFlags) {
    struct Case {
        const char* value;
        bool unlimitedFrameRate;
        bool waitVSync;
    };
    // From 0 to 3 the value acts as two bits: 2 lifts the frame rate limit and 1 waits for the
    // vertical sync, so 3 does both. Anything else counts as 1. It is not masked: 7 would give
    // true, true by its low bits, yet false, true is expected.
    const Case cases[] = {
        {"0", false, false}, {"1", false, true}, {"2", true, false},  {"3", true, true},
        {"5", false, true},  {"7", false, true}, {"-1", false, true},
    };
    for (const Case& c : cases) {
        Application app;
        // Scrambling sets the two flags to the reverse of what FpsControl=1 gives, so the
        // out-of-range cases pass only if the reader really assigns them.
        Scramble(app);
        ReadInto(app, (std::string("[Draw]\nFpsControl=") + c.value + "\n").c_str());
        EXPECT_EQ(app.unlimitedFrameRate, c.unlimitedFrameRate) << "FpsControl=" << c.value;
        EXPECT_EQ(app.waitVSync, c.waitVSync) << "FpsControl=" << c.value;
    }
}

TEST_F(SettingsTest, VolumesAreClamped) {
    struct Case {
        const char* content;
        std::int32_t seVolume;
        std::int32_t bgmVolume;
    };
    // Values are limited to 0..255 and a missing key gives 255, which is why the first case
    // expects 255 for the music too. 4294967295 ends at 0 and not at 255: taken as 32 bits it is
    // -1, which is then raised to 0.
    const Case cases[] = {
        {"[Sound]\nSeVolume=300\n", 255, 255},
        {"[Sound]\nBgmVolume=-5\n", 255, 0},
        {"[Sound]\nSeVolume=256\nBgmVolume=-1\n", 255, 0},
        {"[Sound]\nSeVolume=0\nBgmVolume=255\n", 0, 255},
        {"[Sound]\nSeVolume=-2147483648\nBgmVolume=4294967295\n", 0, 0},
    };
    for (const Case& c : cases) {
        Application app;
        ReadInto(app, c.content);
        EXPECT_EQ(app.seVolume, c.seVolume) << c.content;
        EXPECT_EQ(app.bgmVolume, c.bgmVolume) << c.content;
    }
}

TEST_F(SettingsTest, NothingIsReadWithoutUseSettingsFile) {
    Application app;
    app.useSettingsFile = false;
    Scramble(app);
    ReadInto(app, "[Game]\nHighScore=5\n");
    // The file does hold HighScore=5, but the scrambled 9 must survive: with the switch off,
    // neither the file's values nor the defaults are applied.
    EXPECT_EQ(app.highScore, 9);
    EXPECT_EQ(app.seVolume, 9);
}

TEST_F(SettingsTest, PathIsTheOptionOrBesideTheProgram) {
    Application app;
    app.options.settingsFile = "/somewhere/else.ini";
    EXPECT_EQ(Framework::SettingsPath(app), "/somewhere/else.ini");

    app.options.settingsFile.clear();
    // The link leads to the running test program. Its folder is the expected answer because the
    // build tree is writable and not an installed one.
    const fs::path exeDir = fs::read_symlink("/proc/self/exe").parent_path();
    EXPECT_EQ(Framework::SettingsPath(app), (exeDir / "Game.ini").string());
    // The file name comes from baseName plus ".ini" and is worked out at each call, so changing
    // the name after the first call moves the path from Game.ini to Other.ini.
    std::snprintf(app.baseName, sizeof app.baseName, "%s", "Other");
    EXPECT_EQ(Framework::SettingsPath(app), (exeDir / "Other.ini").string());
}

// ---- Writers --------------------------------------------------------------------------------

struct WriterCase {
    const char* name;
    // Calls the writer with fixed arguments; it takes no application because the writers work on
    // Application::Instance().
    std::function<void()> write;
    const char* section;
    const char* key;
    // The value as text, expected both after "=" in the file and in the trace line.
    const char* value;
    std::function<std::int32_t(const Application&)> field;
    // What `field` must return from the installed application after the write, whether or not the
    // file could be saved.
    std::int32_t fieldAfter;
};

// Shared by the test where saving works and the one where it fails. SaveWindowSize(-3) shows that
// a writer stores an odd value as given, without limiting it, and INT32_MIN that the longest
// negative number is written in full.
std::vector<WriterCase> WriterCases() {
    return {
        {"SaveBgm(false)", [] { Framework::SaveBgm(false); }, "Sound", "Bgm", "0",
         [](const Application& a) { return a.bgmOn; }, 0},
        {"SaveSe(false)", [] { Framework::SaveSe(false); }, "Sound", "Se", "0",
         [](const Application& a) { return a.seOn; }, 0},
        {"SaveFullScreen(true)", [] { Framework::SaveFullScreen(true); }, "Window", "FullScreen", "1",
         [](const Application& a) { return a.fullScreen; }, 1},
        {"SaveWindowSize(0)", [] { Framework::SaveWindowSize(0); }, "Window", "WindowSize", "0",
         [](const Application& a) { return a.windowSize; }, 0},
        {"SaveWindowSize(-3)", [] { Framework::SaveWindowSize(-3); }, "Window", "WindowSize", "-3",
         [](const Application& a) { return a.windowSize; }, -3},
        {"UnlockManiac", [] { Framework::UnlockManiac(); }, "Game", "Maniac", "1",
         [](const Application& a) { return a.maniacUnlocked; }, 1},
        {"UnlockSaint", [] { Framework::UnlockSaint(); }, "Game", "Saint", "1",
         [](const Application& a) { return a.saintUnlocked; }, 1},
        {"SaveHighScore(1234)", [] { Framework::SaveHighScore(1234); }, "Game", "HighScore", "1234",
         [](const Application& a) { return a.highScore; }, 1234},
        {"SaveHighScore(INT32_MIN)", [] { Framework::SaveHighScore(INT32_MIN); }, "Game", "HighScore", "-2147483648",
         [](const Application& a) { return a.highScore; }, INT32_MIN},
    };
}

// The trace line of a writer's save; `ok`: the key reached the file.
std::string SaveEvent(const WriterCase& c, bool ok) {
    // Compared as a whole string, so the order of the members matters, and so do the quotes around
    // the value, which are there for numbers too.
    return std::string("{\"frame\":0,\"event\":\"save\",\"section\":\"") + c.section + "\",\"key\":\"" + c.key +
           "\",\"value\":\"" + c.value + "\",\"ok\":" + (ok ? "true" : "false") + "}";
}

TEST_F(SettingsTest, WritersStoreTheKeySetTheFieldAndTrace) {
    for (const WriterCase& c : WriterCases()) {
        SCOPED_TRACE(c.name);
        // The file must be gone first: the check below compares its whole content, and a key left
        // by the preceding case would spoil it.
        fs::remove(path_);
        trace_.clear();
        FreshApplication(path_);

        c.write();
        // A new file gets just the section and the key. SaveBgm(false) must leave exactly
        // "[Sound]\nBgm=0\n".
        EXPECT_EQ(ReadFile(path_), std::string("[") + c.section + "]\n" + c.key + "=" + c.value + "\n");
        EXPECT_EQ(c.field(Application::Instance()), c.fieldAfter);
        // Comparing the whole list also proves that one call traces one line and no more.
        EXPECT_EQ(trace_, std::vector<std::string>{SaveEvent(c, true)});
    }
}

TEST_F(SettingsTest, WritersKeepTheValueInMemoryWhenTheFileCannotBeWritten) {
    const fs::path blocker = dir_ / "blocker";
    WriteFile(blocker, "a file where a directory should be");
    // Two ways to fail: the folder does not exist, or its name belongs to a plain file. Neither
    // depends on permissions, so both fail for root as well.
    const fs::path unwritable[] = {dir_ / "missing" / "Game.ini", blocker / "Game.ini"};
    for (const fs::path& path : unwritable) {
        for (const WriterCase& c : WriterCases()) {
            SCOPED_TRACE(path.string() + " " + c.name);
            trace_.clear();
            FreshApplication(path);

            c.write();
            EXPECT_EQ(c.field(Application::Instance()), c.fieldAfter);
            // A writer must not create the missing folder to get its file saved.
            EXPECT_FALSE(fs::exists(path));
            EXPECT_EQ(trace_, std::vector<std::string>{SaveEvent(c, false)});
        }
    }
    EXPECT_EQ(ReadFile(blocker), "a file where a directory should be");
}

// ---- Problems said on stderr ------------------------------------------------------------------

// A settings file that cannot be read or saved is said once per run, on the first read or save
// that meets the problem, however many keys fail after it; the values stay in memory. A file
// over the size cap reads as missing and is never rewritten; one just under it is used.
TEST_F(SettingsTest, AProblemWithTheFileIsSaidOncePerRun) {
    const fs::path blocker = dir_ / "blocker";
    WriteFile(blocker, "a file where a folder should be");
    fs::create_directories(dir_ / "folder");
    const std::string head = "[Game]\nHighScore=5\n";
    struct Case {
        const char* label;
        fs::path path;
        std::function<void(const fs::path&)> make; // the file before the run (nothing when empty)
        const char* said;                          // the line after "wadamoku: <path>: ", "" for none
        std::int32_t highScoreRead;
    };
    const Case cases[] = {
        {"a folder", dir_ / "folder", {}, "cannot read the settings file: Is a directory; the defaults are used", 0},
        {"a file where its folder should be",
         blocker / "Game.ini",
         {},
         "cannot read the settings file: Not a directory; the defaults are used",
         0},
        {"a missing folder: said at the first save",
         dir_ / "missing" / "Game.ini",
         {},
         "cannot save the settings: No such file or directory; the game goes on with the values in memory",
         0},
        {"100 MB", path_,
         [&](const fs::path& p) {
             // The head holds a valid HighScore=5, so reading 0 afterwards shows that the content
             // was ignored because of the size, not because it was empty.
             WriteFile(p, head);
             fs::resize_file(p, std::uintmax_t{100} << 20); // sparse: no disk used
         },
         "the settings file is larger than 1 MB: it is read as missing and never rewritten", 0},
        {"one byte over the cap", path_,
         [&](const fs::path& p) {
             // The head plus this filler comes to MaxFileBytes + 1, the smallest size that is
             // refused.
             WriteFile(p, head + std::string(Framework::IniFile::MaxFileBytes + 1 - head.size(), ';'));
         },
         "the settings file is larger than 1 MB", 0},
        {"just under the cap: read and saved", path_,
         [&](const fs::path& p) {
             // With the ";" and the line end the file stays 62 bytes under the cap. The three
             // saves below need that room, as they add a Bgm key with its section, a second digit
             // for 77 and a Maniac line.
             WriteFile(p, head + ";" + std::string(Framework::IniFile::MaxFileBytes - head.size() - 64, ' ') + "\n");
         },
         "", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The last three cases share path_, so each must start without the file of the one before.
        fs::remove(path_);
        if (c.make) {
            c.make(c.path);
        }
        // Stays 0 where there is no regular file, which skips the size check at the end of the
        // round.
        const std::uintmax_t sizeBefore = fs::is_regular_file(c.path) ? fs::file_size(c.path) : 0;
        trace_.clear();
        // Each failing case expects a line of its own although all run in one process, so a new
        // application has to count as a new run.
        FreshApplication(c.path);
        Application& app = Application::Instance();

        ::testing::internal::CaptureStderr();
        Framework::ReadSettings(app);
        // Copied now, because SaveHighScore(77) below overwrites the field.
        const std::int32_t highScoreRead = app.highScore;
        // Three different keys are saved so that a message repeated for each failing key would
        // show up as extra lines.
        Framework::SaveBgm(false);
        Framework::SaveHighScore(77);
        Framework::UnlockManiac();
        const std::string err = ::testing::internal::GetCapturedStderr();

        EXPECT_EQ(highScoreRead, c.highScoreRead);
        if (*c.said == '\0') {
            EXPECT_EQ(err, "");
            continue;
        }
        // Searching backwards from position 0 can match only at the start, so this tests a prefix;
        // a case may give just the beginning of the message.
        EXPECT_EQ(err.rfind("wadamoku: " + c.path.string() + ": " + c.said, 0), 0u) << err;
        EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
        EXPECT_FALSE(app.bgmOn) << "kept in memory";
        EXPECT_EQ(app.highScore, 77);
        EXPECT_TRUE(app.maniacUnlocked);
        // One line per writer call; ReadSettings itself must not trace anything.
        ASSERT_EQ(trace_.size(), 3u);
        for (const std::string& line : trace_) {
            EXPECT_NE(line.find("\"ok\":false"), std::string::npos) << line;
        }
        if (sizeBefore != 0) {
            EXPECT_EQ(fs::file_size(c.path), sizeBefore) << "never rewritten";
            // Only as many bytes as the head has are read back, since the file may be 100 MB.
            std::string start(head.size(), '\0');
            std::ifstream(c.path, std::ios::binary).read(start.data(), static_cast<std::streamsize>(start.size()));
            EXPECT_EQ(start, head);
        }
    }
}

// ---- A folder the player may not write to ---------------------------------------------------

// True when every folder from the root down to `dir` may be searched by any user.
bool TraversableByAll(const fs::path& dir) {
    // Builds the path up one part at a time, such as "/", "/home", "/home/p", and looks at the
    // search bit for others alone. A home folder with mode 0700 gives false, and so does a part
    // that cannot be examined.
    fs::path walked;
    for (const fs::path& part : fs::absolute(dir)) {
        walked /= part;
        struct stat st {};
        if (::stat(walked.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) {
            return false;
        }
    }
    return true;
}

// A folder holding a Game.ini, tried by a user other than root: root writes anywhere, so the
// test drops to `nobody` (uid and gid 65534) when it runs as root. The folder is made read-only;
// the file is left writable for that user or not.
class ReadOnlyFolderTest : public ::testing::Test {
protected:
    // Serves as user id and as group id.
    static constexpr uid_t Nobody = 65534;

    void SetUp() override {
        asRoot_ = ::geteuid() == 0;
        // The folder's parents must let that user through: the build tree may lie in a private
        // home folder, the system's temporary folder never does.
        fs::path base = fs::path(WADAMOKU_TEST_TMP);
        fs::create_directories(base);
        if (!TraversableByAll(base)) {
            base = fs::temp_directory_path();
        }
        ASSERT_TRUE(TraversableByAll(base)) << base;
        // mkdtemp replaces the X's in this very buffer, so it must be a string of our own. The
        // folder starts closed to other users; Prepare opens it for reading.
        std::string pattern = (base / "wadamoku-read-only-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        path_ = dir_ / "Game.ini";
    }

    void TearDown() override {
        std::error_code ec;
        // Taking entries out of a folder needs write permission on it, which Prepare removed;
        // without this, remove_all would fail for any user but root.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
    }

    // Writes `content` to Game.ini, writable (by the user the save runs as) or not, and makes
    // the folder read-only.
    void Prepare(const std::string& content, bool fileWritable) {
        // The order matters: the file is created and given its owner and mode first, because once
        // the folder is read-only an ordinary user could no longer create it.
        WriteFile(path_, content);
        if (asRoot_) {
            // Mode 0644 lets only the owner write, so a file meant to be writable has to belong to
            // the user the child turns into.
            ASSERT_EQ(::chown(path_.c_str(), fileWritable ? Nobody : 0, fileWritable ? Nobody : 0), 0);
        }
        ASSERT_EQ(::chmod(path_.c_str(), fileWritable ? 0644 : 0444), 0);
        // With no write bit on the folder, the save can neither create a file beside Game.ini nor
        // rename one over it; only writing into the existing file is left.
        ASSERT_EQ(::chmod(dir_.c_str(), 0555), 0);
    }

    // Runs SaveHighScore(score) in a child process (as `nobody` when this one is root) with
    // the settings file Game.ini, and returns the lines it wrote to stderr and to the trace, in
    // order.
    std::vector<std::string> SaveAsAnotherUser(std::int32_t score) {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) {
            ADD_FAILURE() << "no pipe";
            return {};
        }
        // A child does the save because giving up root with setresuid cannot be undone, and the
        // parent still needs its rights to clean up.
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipeFds[0]);
            ::dup2(pipeFds[1], STDERR_FILENO); // what the save says goes to the same pipe
            // Groups go first and the user last: once the user id is no longer root, the process
            // may not change its groups.
            if (asRoot_ && (::setgroups(0, nullptr) != 0 || ::setresgid(Nobody, Nobody, Nobody) != 0 ||
                            ::setresuid(Nobody, Nobody, Nobody) != 0)) {
                ::_exit(3);
            }
            TestSupport::InstalledApplication own; // a fresh object; the child ends with _exit
            Application& app = own.app;
            app.options.settingsFile = path_.string();
            // Written straight to the pipe with no buffer in between, since _exit would drop
            // buffered text. Sharing the pipe with stderr is also what keeps the message and the
            // trace line in the order they were made.
            Framework::SetTraceSink([fd = pipeFds[1]](const std::string& line) {
                const std::string text = line + "\n";
                if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
                    ::_exit(4);
                }
            });
            // The exit status carries the child's result to the parent: 3 when the rights could
            // not be dropped, 4 when a trace line was not written whole, 5 when the score is not
            // in memory. Leaving by _exit also keeps the child from running the fixture's TearDown
            // and deleting the folder.
            Framework::SaveHighScore(score);
            ::_exit(app.highScore == score ? 0 : 5);
        }
        ::close(pipeFds[1]);
        std::string output;
        char buffer[512];
        // The read returns 0 only once every write end is closed, which is why the parent closes
        // its own first. The pipe is emptied before waiting, as a child blocked on a full pipe
        // would never exit.
        for (ssize_t got; (got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
            output.append(buffer, static_cast<std::size_t>(got));
        }
        ::close(pipeFds[0]);
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        // A child killed by a signal fails here as well, not just one with a nonzero status.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
        std::vector<std::string> lines;
        std::istringstream in(output);
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    // Set before the fork, so the child still knows that it has to drop its rights.
    bool asRoot_ = false;
    fs::path dir_;
    fs::path path_;
};

TEST_F(ReadOnlyFolderTest, AWritableFileIsRewrittenInPlace) {
    Prepare("; mine\n[Game]\nHighScore=100000\nManiac=1\n", true);
    struct stat before {};
    // The inode and owner are noted before the save to tell a rewritten file from a new one put in
    // its place.
    ASSERT_EQ(::stat(path_.c_str(), &before), 0);

    // The list has the trace line alone, so a save that succeeds says nothing on stderr.
    EXPECT_EQ(SaveAsAnotherUser(42), std::vector<std::string>{"{\"frame\":0,\"event\":\"save\",\"section\":\"Game\","
                                                              "\"key\":\"HighScore\",\"value\":\"42\",\"ok\":true}"});
    EXPECT_EQ(ReadFile(path_), "; mine\n[Game]\nHighScore=42\nManiac=1\n");
    struct stat after {};
    ASSERT_EQ(::stat(path_.c_str(), &after), 0);
    // The same inode means the bytes were written into the existing file; a replacement moved over
    // it would have another.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, before.st_uid);
    // The mask drops the file type bits, leaving just the permissions to compare.
    EXPECT_EQ(after.st_mode & 07777, 0644u);
    std::vector<std::string> entries;
    for (const auto& entry : fs::directory_iterator(dir_)) {
        entries.push_back(entry.path().filename().string());
    }
    // No temporary file may be left behind by an attempt that the read-only folder refused.
    EXPECT_EQ(entries, std::vector<std::string>{"Game.ini"});
}

TEST_F(ReadOnlyFolderTest, AFileThatCannotBeWrittenEitherIsKeptAndTheSaveSaysSo) {
    Prepare("[Game]\nHighScore=100000\n", false);
    // The order is part of the check: the message on stderr comes before the trace line.
    EXPECT_EQ(SaveAsAnotherUser(42),
              (std::vector<std::string>{"wadamoku: " + path_.string() +
                                            ": cannot save the settings: Permission denied; the game goes on with the "
                                            "values in memory",
                                        "{\"frame\":0,\"event\":\"save\",\"section\":\"Game\","
                                        "\"key\":\"HighScore\",\"value\":\"42\",\"ok\":false}"}));
    EXPECT_EQ(ReadFile(path_), "[Game]\nHighScore=100000\n");
}

TEST_F(SettingsTest, ManiacFiveCountsAsUnlockedAndIsRewrittenAsOne) {
    // Section and key are in lower case with spaces around "=" and "\r\n" line ends. They must
    // still match, and the save may change nothing but the value: "maniac = 5" becomes "maniac =
    // 1".
    WriteFile(path_, "[game]\r\nmaniac = 5\r\n");
    Application& app = Application::Instance();
    Framework::ReadSettings(app);
    EXPECT_TRUE(app.maniacUnlocked);
    Framework::UnlockManiac();
    EXPECT_EQ(ReadFile(path_), "[game]\r\nmaniac = 1\r\n");
    EXPECT_TRUE(app.maniacUnlocked);
}

TEST_F(SettingsTest, ConfirmedConfigKeepsTheRestOfAHandEditedFile) {
    WriteFile(path_, "; Wadamoku settings\n"
                     "[Window]\n"
                     "WindowSize=2\n"
                     "PositionX=10\n"
                     "\n"
                     "[Debug]\n"
                     "Info=1\n"
                     "[Sound]\n"
                     "SeVolume=128\n");
    // The config screen's confirm row: "640x384" with music off.
    Framework::SaveBgm(false);
    Framework::SaveSe(true);
    Framework::SaveWindowSize(1);
    Framework::SaveFullScreen(false);
    // WindowSize is changed where it stands. FullScreen is new and goes after the last key of its
    // section, before the blank line, not after it. Bgm and Se follow SeVolume in the order they
    // were saved.
    EXPECT_EQ(ReadFile(path_), "; Wadamoku settings\n"
                               "[Window]\n"
                               "WindowSize=1\n"
                               "PositionX=10\n"
                               "FullScreen=0\n"
                               "\n"
                               "[Debug]\n"
                               "Info=1\n"
                               "[Sound]\n"
                               "SeVolume=128\n"
                               "Bgm=0\n"
                               "Se=1\n");

    // A second application reads the file back, so these checks do not rest on the values the
    // writers left in memory.
    Application app;
    Scramble(app);
    ReadInto(app, nullptr);
    EXPECT_FALSE(app.bgmOn);
    EXPECT_TRUE(app.seOn);
    EXPECT_EQ(app.windowSize, 1);
    EXPECT_FALSE(app.fullScreen);
    EXPECT_EQ(app.positionX, 10);
    EXPECT_TRUE(app.debugInfo);
    EXPECT_EQ(app.seVolume, 128);
}

} // namespace
