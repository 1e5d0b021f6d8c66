/*
 * Checks how integers are parsed from text, how INI text is read and edited in memory, and how
 * reads and writes behave on disk. The in-memory tests are tables of rows run through Parse, then
 * GetInt or Set, and the Set tests compare the whole Serialize output, so a stray change to
 * another line fails too. The disk tests go through ReadInt and WriteString on a path inside a
 * TempDir, then look at the bytes, the directory entries and, for refused files, errno. The last
 * test passes its own file operations to WriteString to make the save fail or stop at a chosen
 * step.
 */
#include "framework/settings/IniFile.h"
#include "FaultyFileOps.h"
#include "WholeFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using Framework::IniFile;

namespace {

// A fresh directory per test, removed afterwards.
class TempDir {
public:
    // Must be constructed inside a running test, because GoogleTest returns null from
    // current_test_info() otherwise. The directory is built from the process id and the
    // "Suite.Test" name, so test processes running side by side do not share files.
    TempDir() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        // Parameterised tests have slashes in their names; left in, each would add a directory
        // level, and the destructor's removal of the parent would then miss the process directory.
        for (char& c : name) {
            if (c == '/') {
                c = '_';
            }
        }
        path_ = fs::path(WADAMOKU_TEST_TMP) / ("ini-" + std::to_string(::getpid())) / name;
        // Clears what an earlier run with the same process id may have left, so that the checks on
        // directory entries start from nothing.
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    // Uses the error_code overloads because an exception leaving a destructor would end the whole
    // test program; failures to clean up are ignored.
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
        fs::remove(path_.parent_path(), ec); // only when no other test's directory is left in it
    }
    const fs::path& path() const { return path_; }
    std::string File(const std::string& name) const { return (path_ / name).string(); }
    // Lists the names directly inside the directory, subdirectories included but not their
    // contents. The iteration order of directory_iterator is unspecified, so the names are sorted
    // to let tests compare against a fixed list.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(path_)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    fs::path path_;
};

using WholeFile::ReadFile;
using WholeFile::WriteFile;

// ---- ParseInt -------------------------------------------------------------------------------

struct ParseCase {
    const char* text;
    std::int32_t expected;
};

// Separates two outcomes that are easy to mix up: empty or blank text gives the default, while
// text without a leading number gives 0. Digits are read up to the first character that does not
// fit, and the result wraps modulo 2^32 instead of saturating. For example, -2147483649 is
// congruent to 2147483647, so it comes out as INT32_MAX.
TEST(IniFileParseInt, FollowsTheProfileNumberRules) {
    // No row expects -99 as a parsed number, so getting it back can only mean that the default was
    // returned.
    constexpr std::int32_t Default = -99;
    const ParseCase cases[] = {
        {"", Default},
        {"   ", Default},
        {"0", 0},
        {"12", 12},
        {"-12", -12},
        {"+7", 7},
        {" 42 ", 42},
        {"12abc", 12},
        {"1 2", 1},
        {"abc", 0},
        {"-", 0},
        {"--5", 0},
        {"- 5", 0},
        {"0x1F", 31},
        {"0X1f", 31},
        {"0x10g", 16},
        {"-0x10", -16},
        {"0x", 0},
        {"0xZ", 0},
        {"0xFFFFFFFF", -1},
        {"0x100000001", 1},
        {"2147483647", INT32_MAX},
        {"2147483648", INT32_MIN},
        {"4294967295", -1},
        {"4294967297", 1},
        {"-2147483648", INT32_MIN},
        {"-2147483649", INT32_MAX},
        {"99999999999999999999", static_cast<std::int32_t>(1661992959u)}, // 10^20 - 1 mod 2^32
    };
    for (const ParseCase& c : cases) {
        EXPECT_EQ(IniFile::ParseInt(c.text, Default), c.expected) << '"' << c.text << '"';
    }
}

// ---- Reading --------------------------------------------------------------------------------

struct ReadCase {
    const char* what;
    const char* content;
    const char* section;
    const char* key;
    // A row therefore cannot test a stored value of -1: it would look the same as a key that was
    // not found.
    std::int32_t expected; // -1 stands for "the default"
};

// Lookup stops at the first section with the name and at the first matching key in it, so B in a
// second [Game] gives the default. One matching pair of quotes around a value is taken off before
// the number is parsed: "12" in quotes gives 12, empty quotes give the default, and an unmatched
// quote stays in the text, which then starts with no digit and gives 0.
TEST(IniFileRead, FollowsTheProfileRules) {
    constexpr std::int32_t Default = -1;
    const ReadCase cases[] = {
        {"plain", "[Game]\nHighScore=5\n", "Game", "HighScore", 5},
        {"section case", "[GAME]\nHighScore=5\n", "Game", "HighScore", 5},
        {"key case", "[Game]\nhighscore=5\n", "Game", "HighScore", 5},
        {"lookup case", "[Game]\nHighScore=5\n", "gAME", "HIGHSCORE", 5},
        {"blanks", "  [ Game ]  \n \t HighScore \t = \t 7 \t\n", "Game", "HighScore", 7},
        {"blank in name", "[Game]\nHigh Score=3\n", "Game", "High Score", 3},
        {"first section wins", "[Game]\nA=1\n[Game]\nA=2\nB=3\n", "Game", "A", 1},
        {"second section never searched", "[Game]\nA=1\n[Game]\nB=3\n", "Game", "B", Default},
        {"first key wins", "[Game]\nA=1\nA=2\n", "Game", "A", 1},
        {"key of another section", "[Other]\nA=1\n[Game]\n", "Game", "A", Default},
        {"key before any section", "A=1\n[Game]\n", "Game", "A", Default},
        {"missing section", "[Other]\nA=1\n", "Game", "A", Default},
        {"semicolon comment", "[Game]\n;A=1\nA=2\n", "Game", "A", 2},
        {"indented comment", "[Game]\n  ; A=1\n", "Game", "A", Default},
        {"commented header", ";[Game]\nA=1\n", "Game", "A", Default},
        {"hash is no comment", "[Game]\n#A=1\n", "Game", "#A", 1},
        {"hash line is its own key", "[Game]\n#A=1\n", "Game", "A", Default},
        {"hash line skipped", "[Game]\n# note\nA=4\n", "Game", "A", 4},
        {"double quotes", "[Game]\nA=\"12\"\n", "Game", "A", 12},
        {"single quotes", "[Game]\nA='12'\n", "Game", "A", 12},
        {"blanks inside quotes", "[Game]\nA=\" 12 \"\n", "Game", "A", 12},
        {"unmatched quotes kept", "[Game]\nA=\"12'\n", "Game", "A", 0},
        {"one quote kept", "[Game]\nA=\"12\n", "Game", "A", 0},
        {"empty quotes", "[Game]\nA=\"\"\n", "Game", "A", Default},
        {"empty value", "[Game]\nA=\n", "Game", "A", Default},
        {"blank value", "[Game]\nA=   \n", "Game", "A", Default},
        {"text value", "[Game]\nA=abc\n", "Game", "A", 0},
        {"trailing text", "[Game]\nA=12abc\n", "Game", "A", 12},
        {"hex", "[Game]\nA=0x10\n", "Game", "A", 16},
        {"wraps", "[Game]\nA=4294967297\n", "Game", "A", 1},
        {"wraps negative", "[Game]\nA=2147483648\n", "Game", "A", INT32_MIN},
        {"equals in value", "[Game]\nA=5=6\n", "Game", "A", 5},
        {"line without equals", "[Game]\nA\nA=5\n", "Game", "A", 5},
        {"only line without equals", "[Game]\nA 5\n", "Game", "A", Default},
        {"header without bracket", "[Game\nA=6\n", "Game", "A", 6},
        {"text after header", "[Game] tail\nA=6\n", "Game", "A", 6},
        {"crlf", "[Game]\r\nA=8\r\n", "Game", "A", 8},
        {"old Mac line ends", "[Game]\rHighScore=3\r", "Game", "HighScore", 3},
        {"old Mac, second key", "[Game]\rA=1\rB=2\r", "Game", "B", 2},
        {"old Mac, key of another section", "[Other]\rA=1\r[Game]\rB=2", "Game", "A", Default},
        {"mixed line ends", "[Other]\r\nA=1\n[Game]\rA=9\r\n", "Game", "A", 9},
        {"no final newline", "[Game]\nA=9", "Game", "A", 9},
        {"empty file", "", "Game", "A", Default},
    };
    for (const ReadCase& c : cases) {
        IniFile file = IniFile::Parse(c.content);
        EXPECT_EQ(file.GetInt(c.section, c.key, Default), c.expected) << c.what;
    }
}

// Each line stores its own ending, which is what lets Serialize give back the input byte for byte,
// even with mixed endings, a missing final newline or a zero byte inside a line. The string with
// the zero byte is built with an explicit length, since a plain literal would end at that byte.
TEST(IniFileRead, LinesKeepTheirOwnEndings) {
    const std::string cases[] = {
        "", "\n", "a", "a\n", "a\r\n", "a\r\nb\nc", "\r", "a\r", "\r\r\n", "\n\n", std::string("x\0y\n", 4)};
    for (const std::string& bytes : cases) {
        EXPECT_EQ(IniFile::Parse(bytes).Serialize(), bytes);
    }
    // The pair \r\n counts as one ending, while a lone \r also ends a line. So "d\r\re" splits
    // into "d", an empty line and "e", and the last line has an empty ending because nothing
    // follows it.
    IniFile mixed = IniFile::Parse("a\r\nb\nc\rd\r\re");
    // An assertion that stops the test, because the loop below indexes Lines() up to the expected
    // count.
    ASSERT_EQ(mixed.Lines().size(), 6u);
    const std::vector<std::pair<std::string, std::string>> expected = {{"a", "\r\n"}, {"b", "\n"}, {"c", "\r"},
                                                                       {"d", "\r"},   {"", "\r"},  {"e", ""}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(mixed.Lines()[i].text, expected[i].first) << i;
        EXPECT_EQ(mixed.Lines()[i].ending, expected[i].second) << i;
    }
}

// ---- Writing in memory ----------------------------------------------------------------------

struct SetCase {
    const char* what;
    const char* before;
    const char* section;
    const char* key;
    // The complete text expected from Serialize once the key has been set to 1234.
    const char* after;
};

// A new key goes right after the last key of the first matching section, or after its header if it
// has none, so comments and blank lines below stay where they were. Replacing touches only the
// value: "  highscore = 100  " becomes "  highscore = 1234", with its spelling and leading blanks
// kept and the trailing blanks dropped. Added lines take the file's kind of ending, and an
// unterminated last line gets one before anything is added after it.
TEST(IniFileSet, ChangesOnlyTheOneKey) {
    const SetCase cases[] = {
        {"new file", "", "Game", "HighScore", "[Game]\nHighScore=1234\n"},
        {"new section at the end", "[Sound]\nBgm=1\n", "Game", "HighScore", "[Sound]\nBgm=1\n[Game]\nHighScore=1234\n"},
        {"new section, no final newline", "[Sound]\nBgm=1", "Game", "HighScore",
         "[Sound]\nBgm=1\n[Game]\nHighScore=1234\n"},
        {"new key after the last key", "[Game]\nManiac=1\n; note\n\n[Sound]\nBgm=1\n", "Game", "HighScore",
         "[Game]\nManiac=1\nHighScore=1234\n; note\n\n[Sound]\nBgm=1\n"},
        {"new key in an empty section", "[Game]\n\n[Sound]\n", "Game", "HighScore",
         "[Game]\nHighScore=1234\n\n[Sound]\n"},
        {"new key, section last without newline", "[Game]", "Game", "HighScore", "[Game]\nHighScore=1234\n"},
        {"new key, key last without newline", "[Game]\nManiac=1", "Game", "HighScore",
         "[Game]\nManiac=1\nHighScore=1234\n"},
        {"new key goes into the first section", "[Game]\nA=1\n[Game]\nHighScore=2\n", "Game", "HighScore",
         "[Game]\nA=1\nHighScore=1234\n[Game]\nHighScore=2\n"},
        {"commented key is no key", "[Game]\n;HighScore=5\n", "Game", "HighScore",
         "[Game]\nHighScore=1234\n;HighScore=5\n"},
        {"replaced, spelling kept", "[game]\n  highscore = 100  \n", "Game", "HighScore",
         "[game]\n  highscore = 1234\n"},
        {"replaced, quoted value", "[Game]\nHighScore=\"5\"\n", "Game", "HighScore", "[Game]\nHighScore=1234\n"},
        {"replaced, empty value", "[Game]\nHighScore=\n", "Game", "HighScore", "[Game]\nHighScore=1234\n"},
        {"replaced, no final newline", "[Game]\nHighScore=5", "Game", "HighScore", "[Game]\nHighScore=1234"},
        {"replaced, first of two", "[Game]\nHighScore=1\nHighScore=2\n", "Game", "HighScore",
         "[Game]\nHighScore=1234\nHighScore=2\n"},
        {"crlf, new section", "[Window]\r\nFullScreen=0\r\n", "Game", "HighScore",
         "[Window]\r\nFullScreen=0\r\n[Game]\r\nHighScore=1234\r\n"},
        {"crlf, new key", "[Game]\r\nManiac=1\r\n", "Game", "HighScore", "[Game]\r\nManiac=1\r\nHighScore=1234\r\n"},
        {"crlf, replaced", "[Game]\r\nHighScore=1\r\n", "Game", "HighScore", "[Game]\r\nHighScore=1234\r\n"},
        {"crlf, no final newline", "[Game]\r\nManiac=1", "Game", "HighScore",
         "[Game]\r\nManiac=1\r\nHighScore=1234\r\n"},
        {"old Mac, new key", "[Game]\rManiac=1\r", "Game", "HighScore", "[Game]\rManiac=1\rHighScore=1234\r"},
        {"old Mac, replaced", "[Game]\rHighScore=3\r[Sound]\rBgm=1\r", "Game", "HighScore",
         "[Game]\rHighScore=1234\r[Sound]\rBgm=1\r"},
        {"old Mac, new section", "[Sound]\rBgm=1", "Game", "HighScore", "[Sound]\rBgm=1\r[Game]\rHighScore=1234\r"},
        {"everything else kept", "; my settings\r\n[Extra]\nFoo = bar baz\n\n[Game]\nHighScore=1\n# hand note\n\n",
         "Game", "HighScore", "; my settings\r\n[Extra]\nFoo = bar baz\n\n[Game]\nHighScore=1234\n# hand note\n\n"},
        {"blanks around names ignored", "[Game]\n", " Game ", " HighScore ", "[Game]\nHighScore=1234\n"},
    };
    for (const SetCase& c : cases) {
        IniFile file = IniFile::Parse(c.before);
        ASSERT_TRUE(file.Set(c.section, c.key, "1234")) << c.what;
        EXPECT_EQ(file.Serialize(), c.after) << c.what;
        EXPECT_EQ(file.GetInt(c.section, c.key, -1), 1234) << c.what;
        // Parses the written text afresh, to show that the value can be found from the bytes alone
        // and not just in the object that was edited.
        EXPECT_EQ(IniFile::Parse(file.Serialize()).GetInt(c.section, c.key, -1), 1234) << c.what;
    }
}

// Each row would change meaning when read again. A line break would start another line, "A=B"
// would split at the first equals sign, ";A" would become a comment, and "[A" would pass for a
// header, since a header is accepted without its closing bracket. A refused Set must return false
// and leave the text untouched.
TEST(IniFileSet, RefusesNamesThatCannotBeReadBack) {
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {"Game", "", "1"},   {"Game", "  ", "1"},   {"Game", "A=B", "1"}, {"Game", "[A", "1"},  {"Game", ";A", "1"},
        {"Ga]me", "A", "1"}, {"Game", "A", "1\n2"}, {"Game", "A", "1\r"}, {"Ga\nme", "A", "1"}, {"Game", "A\nB", "1"},
    };
    const std::string before = "[Game]\nA=5\n";
    for (const Case& c : cases) {
        IniFile file = IniFile::Parse(before);
        EXPECT_FALSE(file.Set(c.section, c.key, c.value)) << c.section << "/" << c.key << "/" << c.value;
        EXPECT_EQ(file.Serialize(), before);
    }
}

// ---- Files on disk --------------------------------------------------------------------------

TEST(IniFileDisk, WriteCreatesTheFileAndReadsItBack) {
    TempDir dir;
    const std::string path = dir.File("Game.ini");
    // The file does not exist yet, so the default comes back; 77 differs from the value written
    // next.
    EXPECT_EQ(IniFile::ReadInt(path, "Game", "HighScore", 77), 77);
    ASSERT_TRUE(IniFile::WriteString(path, "Game", "HighScore", "1234"));
    EXPECT_EQ(ReadFile(path), "[Game]\nHighScore=1234\n");
    EXPECT_EQ(IniFile::ReadInt(path, "Game", "HighScore", 77), 1234);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"Game.ini"}); // no temporary file left
}

TEST(IniFileDisk, EachWriteRereadsTheFile) {
    TempDir dir;
    const std::string path = dir.File("Game.ini");
    ASSERT_TRUE(IniFile::WriteString(path, "Sound", "Bgm", "1"));
    // Edited by hand between two writes of the game: the edit must survive the next write.
    WriteFile(path, "; tuned by hand\n[Sound]\nBgm=1\nSeVolume=100\n");
    ASSERT_TRUE(IniFile::WriteString(path, "Sound", "Se", "0"));
    // Se is added as a new key after SeVolume, which shows that key names are matched whole and
    // not by prefix.
    EXPECT_EQ(ReadFile(path), "; tuned by hand\n[Sound]\nBgm=1\nSeVolume=100\nSe=0\n");
}

TEST(IniFileDisk, WritesThroughASymbolicLink) {
    TempDir dir;
    fs::create_directory(dir.path() / "dotfiles");
    const std::string real = dir.File("dotfiles/wadamoku.ini");
    WriteFile(real, "[Game]\nHighScore=1\n");
    const std::string link = dir.File("Game.ini");
    // The target is relative, so it is resolved from the directory holding the link, not from the
    // working directory.
    fs::create_symlink("dotfiles/wadamoku.ini", link);
    ASSERT_TRUE(IniFile::WriteString(link, "Game", "HighScore", "2"));
    // Putting a new file in place of the link itself would leave a regular file here and the old
    // score in the real file; both checks together rule that out.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadFile(real), "[Game]\nHighScore=2\n");
}

TEST(IniFileDisk, WritesThatCannotSucceedChangeNothing) {
    TempDir dir;
    // The parent directory does not exist.
    const std::string orphan = dir.File("missing/Game.ini");
    EXPECT_FALSE(IniFile::WriteString(orphan, "Game", "HighScore", "1"));
    // Each errno check comes straight after the failed write, because a later library call may
    // overwrite the value.
    EXPECT_EQ(errno, ENOENT) << "the cause is left in errno";
    EXPECT_FALSE(fs::exists(dir.path() / "missing"));

    // The parent "directory" is a file.
    const std::string blocker = dir.File("blocker");
    WriteFile(blocker, "not a directory");
    EXPECT_FALSE(IniFile::WriteString(blocker + "/Game.ini", "Game", "HighScore", "1"));
    EXPECT_EQ(errno, ENOTDIR);
    EXPECT_EQ(ReadFile(blocker), "not a directory");

    // The settings path names a directory: it cannot be read, so it is not replaced.
    const std::string folder = dir.File("folder.ini");
    fs::create_directory(folder);
    WriteFile(folder + "/inside", "kept");
    EXPECT_FALSE(IniFile::WriteString(folder, "Game", "HighScore", "1"));
    EXPECT_EQ(errno, EISDIR);
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(ReadFile(folder + "/inside"), "kept");

    // A FIFO is no regular file: neither read (it would block) nor replaced.
    const std::string fifo = dir.File("fifo.ini");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(IniFile::ReadInt(fifo, "Game", "HighScore", 3), 3);
    EXPECT_FALSE(IniFile::WriteString(fifo, "Game", "HighScore", "1"));
    EXPECT_EQ(errno, EINVAL);
    EXPECT_TRUE(fs::is_fifo(fifo));

    // Neither the "missing" directory nor a temporary file may appear among the entries after all
    // the refused writes.
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"blocker", "fifo.ini", "folder.ini"}));
}

// A file over the size cap is refused before anything of it is read: it reads as missing
// (EFBIG) and a write leaves it as it is, instead of copying hundreds of megabytes per key.
TEST(IniFileDisk, AFileOverTheCapIsNeitherReadNorRewritten) {
    TempDir dir;
    const std::string path = dir.File("Game.ini");
    WriteFile(path, "[Game]\nHighScore=5\n");
    // Growing the file keeps its text at the front, so a reader that took only the beginning would
    // find 5; the default of 3 expected below shows that nothing was used.
    fs::resize_file(path, std::uintmax_t{100} << 20); // sparse
    IniFile file;
    EXPECT_FALSE(file.Load(path));
    EXPECT_EQ(errno, EFBIG);
    EXPECT_TRUE(file.Lines().empty());
    EXPECT_EQ(IniFile::ReadInt(path, "Game", "HighScore", 3), 3);
    EXPECT_FALSE(IniFile::WriteString(path, "Game", "HighScore", "1"));
    EXPECT_EQ(errno, EFBIG);
    EXPECT_EQ(fs::file_size(path), std::uintmax_t{100} << 20);
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"Game.ini"}));

    // At the cap itself the file is read and written as usual.
    WriteFile(path, "[Game]\nHighScore=5\n;" + std::string(IniFile::MaxFileBytes - 21, 'x') + "\n");
    // The fixed parts take 21 bytes: 7 for the header line, 12 for the key line, then the
    // semicolon and the final newline. Changing 5 to 6 keeps the length, so the rewritten file is
    // still exactly at the cap when it is read again.
    ASSERT_EQ(fs::file_size(path), IniFile::MaxFileBytes);
    EXPECT_EQ(IniFile::ReadInt(path, "Game", "HighScore", 3), 5);
    EXPECT_TRUE(IniFile::WriteString(path, "Game", "HighScore", "6"));
    EXPECT_EQ(IniFile::ReadInt(path, "Game", "HighScore", 3), 6);
}

// ---- Saving through the platform --------------------------------------------------------------
//
// Every step of the crash-safe save, failing or killed, is Platform::SaveFile's (FilesTest); here
// only that a write goes through the file operations it is given and reports their failure.

using FileFaults::FaultyOps;

TEST(IniFileDisk, AWriteSavesThroughTheGivenFileOperations) {
    TempDir dir;
    const std::string path = dir.File("Game.ini");
    const std::string oldContent = "[Game]\r\nHighScore=100\r\n";
    WriteFile(path, oldContent);

    // The number selects the file operation to disturb, so it depends on the order of steps in the
    // save; adding or moving a step before the rename means adjusting both numbers in this test.
    FaultyOps failing(5, FaultyOps::Fail); // the rename
    EXPECT_FALSE(IniFile::WriteString(path, "Game", "HighScore", "2500", failing));
    EXPECT_EQ(ReadFile(path), oldContent);

    FaultyOps killedAfterTheRename(6, FaultyOps::Crash);
    (void)IniFile::WriteString(path, "Game", "HighScore", "2500", killedAfterTheRename);
    // Once the rename has happened the new content is complete under the real name, so stopping
    // afterwards loses nothing. The return value is ignored, as only what is on disk matters here.
    EXPECT_EQ(ReadFile(path), "[Game]\r\nHighScore=2500\r\n");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"Game.ini"});
}

} // namespace
