// The game's files through the platform (platform/Files.h): whole files read within a limit, the
// crash-safe save killed or failing at every step, what a path names, folders made private, and
// the program's and the player's folders.
#include "platform/Files.h"

#include "FaultyFileOps.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using FileFaults::FaultyOps;
using Platform::ReadKind;
using TestSupport::ReadFile;
using TestSupport::ScopedEnv;
using TestSupport::WriteFile;

// A scratch folder of the running test, with its entries listed by name.
class Folder {
public:
    Folder() : scratch_("files") {}
    const fs::path& Path() const { return scratch_.Path(); }
    std::string File(const std::string& name) const { return (scratch_.Path() / name).string(); }
    // Lists one level, subfolders included by name. Directory order is unspecified, so the names
    // are sorted; expected lists in the tests must be sorted as well.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(scratch_.Path())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    TestSupport::ScratchDir scratch_;
};

// ---- Reading whole files ------------------------------------------------------------------------

void WriteBytes(const fs::path& path, std::size_t count) {
    std::ofstream out(path, std::ios::binary);
    out << std::string(count, 'x');
}

struct ReadCase {
    const char* label;
    std::function<void(const fs::path&)> make; // makes the file at the path (or leaves it missing)
    // Decides what may be opened: RegularFile refuses FIFOs and devices with EINVAL, while Stream
    // reads them to their end. Both refuse a folder with EISDIR.
    ReadKind kind;
    // Inclusive, so a file of exactly this size is read and one byte more gives EFBIG.
    std::size_t maxBytes;
    int result;       // 0 or the errno value
    std::size_t size; // bytes read when it reads
};

class ReadWholeFileTest : public ::testing::TestWithParam<ReadCase> {};

// Both containers (the settings and scripts as text, pictures and sounds as bytes) read alike,
// and are left empty by a refusal, whatever they held.
TEST_P(ReadWholeFileTest, ReadsWhatTheKindAcceptsWithinTheLimit) {
    const ReadCase& c = GetParam();
    Folder dir;
    const fs::path path = dir.Path() / "file";
    c.make(path);
    // Old content makes a refusal prove that it empties the container, and a read prove that it
    // replaces instead of appending.
    std::string text = "old";
    EXPECT_EQ(Platform::ReadWholeFile(path.string(), c.maxBytes, c.kind, text), c.result);
    EXPECT_EQ(text, c.result == 0 ? std::string(c.size, 'x') : "");
    std::vector<unsigned char> bytes = {1, 2, 3};
    EXPECT_EQ(Platform::ReadWholeFile(path.string(), c.maxBytes, c.kind, bytes), c.result);
    EXPECT_EQ(bytes.size(), c.result == 0 ? c.size : 0u);
}

// Size, missing file and folder are tried with both kinds, since each kind could take its own path
// to the answer. The FIFO here has no writer, so the RegularFile case also shows that the refusal
// does not wait for one. The label becomes the test's name, so it must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadWholeFileTest,
    ::testing::Values(
        ReadCase{"at_the_limit", [](const fs::path& p) { WriteBytes(p, 100); }, ReadKind::RegularFile, 100, 0, 100},
        ReadCase{"one_over_the_limit", [](const fs::path& p) { WriteBytes(p, 101); }, ReadKind::RegularFile, 100, EFBIG,
                 0},
        ReadCase{"empty", [](const fs::path& p) { WriteBytes(p, 0); }, ReadKind::RegularFile, 100, 0, 0},
        ReadCase{"larger_than_one_read", [](const fs::path& p) { WriteBytes(p, 200000); }, ReadKind::RegularFile,
                 200000, 0, 200000},
        ReadCase{"missing", [](const fs::path&) {}, ReadKind::RegularFile, 100, ENOENT, 0},
        ReadCase{"folder", [](const fs::path& p) { fs::create_directory(p); }, ReadKind::RegularFile, 100, EISDIR, 0},
        ReadCase{"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, ReadKind::RegularFile, 100,
                 EINVAL, 0},
        ReadCase{"dev_zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, ReadKind::RegularFile,
                 Platform::MaxImageFileBytes, EINVAL, 0},
        ReadCase{"link_to_a_regular_file",
                 [](const fs::path& p) {
                     WriteBytes(p.string() + ".real", 7);
                     // The link's target is relative to the folder the link is in, so the file
                     // name alone reaches the file written above.
                     fs::create_symlink(p.filename().string() + ".real", p);
                 },
                 ReadKind::RegularFile, 100, 0, 7},
        ReadCase{"stream_at_the_limit", [](const fs::path& p) { WriteBytes(p, 100); }, ReadKind::Stream, 100, 0, 100},
        ReadCase{"stream_one_over_the_limit", [](const fs::path& p) { WriteBytes(p, 101); }, ReadKind::Stream, 100,
                 EFBIG, 0},
        ReadCase{"stream_missing", [](const fs::path&) {}, ReadKind::Stream, 100, ENOENT, 0},
        ReadCase{"stream_folder", [](const fs::path& p) { fs::create_directory(p); }, ReadKind::Stream,
                 Platform::NoSizeLimit, EISDIR, 0},
        ReadCase{"stream_device_read_to_its_end", [](const fs::path& p) { fs::create_symlink("/dev/null", p); },
                 ReadKind::Stream, Platform::NoSizeLimit, 0, 0}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.label); });

// A FIFO is read to its writer's end, and held to the limit while it is read: its size is known
// only then.
TEST(ReadWholeFileStream, ReadsAFifoToItsEndWithinTheLimit) {
    Folder dir;
    const std::string fifo = dir.File("script");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string script(100000, 'x'); // more than one read, more than a pipe's buffer
    // One byte short, the limit is passed only by the read that takes the last byte: the writer
    // has written everything by then and never meets a closed pipe.
    for (const std::size_t limit : {script.size(), script.size() - 1}) {
        SCOPED_TRACE(limit);
        // Opening a FIFO for writing blocks until a reader opens it, and the script is too big for
        // the pipe's buffer, so the writer needs a thread of its own beside the read.
        std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << script; });
        std::string text;
        const int result = Platform::ReadWholeFile(fifo, limit, ReadKind::Stream, text);
        // Joined before the checks, so the writer is done with the script and the FIFO before the
        // next round uses them again.
        writer.join();
        // With 100000 bytes written, the limit 100000 gives the whole script and the limit 99999
        // gives EFBIG and an empty string.
        EXPECT_EQ(result, limit < script.size() ? EFBIG : 0);
        EXPECT_EQ(text, limit < script.size() ? "" : script);
    }
}

// ---- The crash-safe save --------------------------------------------------------------------------

TEST(SaveFile, CreatesTheFileAndKeepsThePermissionsOfAnOldOne) {
    Folder dir;
    const std::string path = dir.File("Game.ini");
    ASSERT_TRUE(Platform::SaveFile(path, "[Game]\n"));
    EXPECT_EQ(ReadFile(path), "[Game]\n");
    // A save that swaps in a new file would give it the new file's own permissions, so 0640
    // survives only if the save carries it over.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(Platform::SaveFile(path, "[Game]\nSaint=1\n"));
    EXPECT_EQ(ReadFile(path), "[Game]\nSaint=1\n");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also holds and keeps the permission, set-id
    // and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"Game.ini"}); // no temporary file left
}

struct InterruptCase {
    // Number of the file operation that is interrupted. Up to step 5 the old file is still in
    // place; at step 6 the new content already stands under the file's name.
    int step;
    FaultyOps::Mode mode;
    bool newContentOnDisk; // otherwise exactly the old content (or still no file)
};

class SaveFileInterrupted : public ::testing::TestWithParam<InterruptCase> {};

TEST_P(SaveFileInterrupted, LeavesExactlyTheOldOrTheNewFile) {
    const InterruptCase& c = GetParam();
    // Both starts matter: with an old file an interruption must leave its bytes untouched, and
    // without one it must not leave a partial file under the real name.
    for (bool oldExists : {true, false}) {
        SCOPED_TRACE(oldExists ? "file existed" : "no file before");
        Folder dir;
        const std::string path = dir.File("Game.ini");
        const std::string oldContent = "; hand notes\r\n[Game]\r\nHighScore=100\r\nManiac=1\r\n";
        const std::string newContent =
            oldExists ? "; hand notes\r\n[Game]\r\nHighScore=2500\r\nManiac=1\r\n" : "[Game]\nHighScore=2500\n";
        if (oldExists) {
            WriteFile(path, oldContent);
        }

        FaultyOps ops(c.step, c.mode);
        // In Crash mode the call still returns to the test, but its result means nothing there, so
        // it is checked for Fail only.
        bool reported = Platform::SaveFile(path, newContent, ops);
        if (c.mode == FaultyOps::Fail) {
            EXPECT_FALSE(reported); // after a crash nobody is left to hear the result
        }

        // Compares whole contents, so a mixture of old and new, or a file cut short, fails
        // whichever side was expected.
        if (c.newContentOnDisk) {
            EXPECT_EQ(ReadFile(path), newContent);
        } else if (oldExists) {
            EXPECT_EQ(ReadFile(path), oldContent);
        } else {
            EXPECT_FALSE(fs::exists(path));
        }
        // Entries are not compared after a crash, because a temporary file may rightly be left;
        // the save further down has to clear it.
        if (c.mode == FaultyOps::Fail) {
            // A failed step cleans up its temporary file.
            std::vector<std::string> expected;
            // Failing at step 2 with no file before expects an empty folder, while failing at step
            // 6 expects Game.ini, since the new file is already there although the save reports
            // failure.
            if (oldExists || c.newContentOnDisk) {
                expected.push_back("Game.ini");
            }
            EXPECT_EQ(dir.Entries(), expected);
        }

        // The next start saves normally, whatever a crash left behind, and clears away the
        // temporary file a crash left.
        ASSERT_TRUE(Platform::SaveFile(path, newContent));
        EXPECT_EQ(ReadFile(path), newContent);
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"Game.ini"});
    }
}

// Step 1 appears for Crash but not for Fail: a crash stops the save there, so no in-place save
// follows and the old state remains.
INSTANTIATE_TEST_SUITE_P(
    EveryStep, SaveFileInterrupted,
    // Step 1 failing (no temporary file) leads to the in-place save, tested below.
    ::testing::Values(InterruptCase{2, FaultyOps::Fail, false}, InterruptCase{3, FaultyOps::Fail, false},
                      InterruptCase{4, FaultyOps::Fail, false}, InterruptCase{5, FaultyOps::Fail, false},
                      InterruptCase{6, FaultyOps::Fail, true}, InterruptCase{1, FaultyOps::Crash, false},
                      InterruptCase{2, FaultyOps::Crash, false}, InterruptCase{3, FaultyOps::Crash, false},
                      InterruptCase{4, FaultyOps::Crash, false}, InterruptCase{5, FaultyOps::Crash, false},
                      InterruptCase{6, FaultyOps::Crash, true}),
    [](const ::testing::TestParamInfo<InterruptCase>& info) {
        // Joins mode and step into names such as FailAtStep2 and CrashAtStep6, which stay unique
        // because no pair is listed twice.
        return std::string(info.param.mode == FaultyOps::Fail ? "Fail" : "Crash") + "AtStep" +
               std::to_string(info.param.step);
    });

// ---- Saving in place --------------------------------------------------------------------------------

enum class OnDisk {
    Old,
    New,
    NewOverOld, // the new bytes over the old ones, the old tail still after them
};

struct InPlaceCase {
    const char* name;
    // Uses the same step numbers as the save through a temporary file: 2 writes, 3 syncs and 4
    // closes. 7 and 8, opening the existing file and cutting it to length, belong to the in-place
    // save.
    int failingStep; // 0: none
    // False does not mean that the file is unchanged: a failed sync or close is reported although
    // the new bytes can already be read.
    bool reported;
    OnDisk onDisk;
};

class SaveFileInPlace : public ::testing::TestWithParam<InPlaceCase> {};

// Where no temporary file can be made, the existing file is rewritten in place: the same file
// (inode, links, permissions), cut to the new length, synced.
TEST_P(SaveFileInPlace, RewritesTheSameFileWhenNoTemporaryFileCanBeMade) {
    const InPlaceCase& c = GetParam();
    Folder dir;
    const std::string path = dir.File("Game.ini");
    const std::string link = dir.File("Linked.ini");
    // The new content is shorter than the old: the tail must go.
    const std::string oldContent = "[Game]\r\nHighScore=1000000\r\nManiac=1\r\n";
    // 32 bytes against the old 37, so without the cut five old bytes would remain at the end.
    const std::string newContent = "[Game]\r\nHighScore=25\r\nManiac=1\r\n";
    WriteFile(path, oldContent);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    // A second name for the same inode. Replacing the file by a rename would leave this name with
    // the old content and bring the link count down to 1.
    ASSERT_EQ(::link(path.c_str(), link.c_str()), 0);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);

    // The last argument makes every attempt at a temporary file fail, which sends the save down
    // the in-place path; the first picks one further step to fail, or none for 0.
    FaultyOps ops(c.failingStep, FaultyOps::Fail, true);
    EXPECT_EQ(Platform::SaveFile(path, newContent, ops), c.reported);
    switch (c.onDisk) {
    case OnDisk::Old:
        EXPECT_EQ(ReadFile(path), oldContent);
        break;
    case OnDisk::New:
        EXPECT_EQ(ReadFile(path), newContent);
        break;
    case OnDisk::NewOverOld:
        // The first 32 bytes are new and the remaining five are the end of the old text, because
        // the write had succeeded before the cut failed.
        EXPECT_EQ(ReadFile(path), newContent + oldContent.substr(newContent.size()));
        break;
    }

    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    // Checked after failures too: whatever the step, the save must neither replace the file nor
    // change its links or permissions.
    EXPECT_EQ(after.st_ino, before.st_ino) << "the same file";
    EXPECT_EQ(after.st_nlink, 2u) << "its hard link kept";
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadFile(link), ReadFile(path));
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"Game.ini", "Linked.ini"}));
}

// The expected contents show the order of the steps: open, write, cut, sync, close. Writing comes
// before cutting, so a failed write leaves the old file whole, while a failed cut leaves the old
// tail behind the new text.
INSTANTIATE_TEST_SUITE_P(Steps, SaveFileInPlace,
                         ::testing::Values(InPlaceCase{"Saved", 0, true, OnDisk::New},
                                           InPlaceCase{"OpenFails", 7, false, OnDisk::Old},
                                           InPlaceCase{"WriteFails", 2, false, OnDisk::Old},
                                           InPlaceCase{"ResizeFails", 8, false, OnDisk::NewOverOld},
                                           InPlaceCase{"SyncFails", 3, false, OnDisk::New},
                                           InPlaceCase{"CloseFails", 4, false, OnDisk::New}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SaveFileInPlaceOnly, NeverCreatesAFile) {
    Folder dir;
    const std::string path = dir.File("Game.ini");
    // Step 0 makes nothing else fail, so the refusal comes from the missing file alone: the
    // in-place save opens what exists and creates nothing.
    FaultyOps ops(0, FaultyOps::Fail, true);
    EXPECT_FALSE(Platform::SaveFile(path, "[Game]\nHighScore=25\n", ops));
    EXPECT_TRUE(dir.Entries().empty());
}

// ---- Stale temporary files ------------------------------------------------------------------------

TEST(SaveFile, ASuccessfulSaveRemovesOnlyTheStaleTemporaryFilesOfItsOwnNaming) {
    Folder dir;
    const std::string path = dir.File("Game.ini");
    // The names carry a process id and a number after the .tmp. part. Using the running process's
    // own id gives names that must be cleared although that process is alive.
    const std::string self = std::to_string(::getpid());
    // Ours and stale: this process's, and one of a process id no system hands out.
    const std::vector<std::string> stale = {"Game.ini.tmp." + self + ".7", "Game.ini.tmp.999999999.1"};
    // Kept: another running process's (pid 1 always runs), other names, other files' temporaries.
    const std::vector<std::string> kept = {
        "Game.ini.tmp.1.3",  "Game.ini.tmp.notes", "Game.ini.tmp." + self,         "Game.ini.tmp." + self + ".7.bak",
        "Game.ini.tmp.-5.1", "Game.ini.tmp.12.x",  "Other.ini.tmp." + self + ".1", "Game.ini.tmp..1"};
    for (const std::string& name : stale) {
        WriteFile(dir.File(name), "[Game]\nHigh");
    }
    // Each near miss breaks one part of the pattern: no second number, text after it, a negative
    // or empty process id, a number that is not one, or another file's name in front. A looser
    // match would delete files that the save did not make.
    for (const std::string& name : kept) {
        WriteFile(dir.File(name), "kept");
    }
    ASSERT_TRUE(Platform::SaveFile(path, "[Game]\nHighScore=5\n"));

    // The real file sorts before its temporaries, but it is appended last, so the list has to be
    // sorted again to match Entries.
    std::vector<std::string> expected = kept;
    expected.push_back("Game.ini");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(dir.Entries(), expected);

    // A failed save removes nothing.
    WriteFile(dir.File(stale[0]), "[Game]\nHigh");
    // The successful save above removed this stale file, so it was written again. Failing at step
    // 5 ends the save after its own temporary file was made but before the new content is in
    // place, and clearing must wait for success.
    FaultyOps failing(5, FaultyOps::Fail);
    EXPECT_FALSE(Platform::SaveFile(path, "[Game]\nHighScore=6\n", failing));
    EXPECT_TRUE(fs::exists(dir.File(stale[0])));
}

// ---- Symbolic links -------------------------------------------------------------------------------

TEST(ResolveLink, LeadsToTheFileALinkNamesAndLeavesEverythingElse) {
    Folder dir;
    fs::create_directory(dir.Path() / "dotfiles");
    const std::string real = dir.File("dotfiles/wadamoku.ini");
    WriteFile(real, "[Game]\n");
    // The target is relative to the link's folder, not to the working directory of the test, so
    // resolving it has to start from the link.
    fs::create_symlink("dotfiles/wadamoku.ini", dir.File("Game.ini"));
    fs::create_symlink("dotfiles/gone.ini", dir.File("Dangling.ini"));
    // Compared with the canonical path, because the scratch folder may itself be reached through a
    // link, and then the plain joined path would differ from the resolved one.
    EXPECT_EQ(fs::path(Platform::ResolveLink(dir.File("Game.ini"))), fs::canonical(real));
    EXPECT_EQ(Platform::ResolveLink(real), real);
    // A link to nothing comes back as the link's own path, not as the missing target, just as a
    // missing file's path comes back unchanged.
    EXPECT_EQ(Platform::ResolveLink(dir.File("Dangling.ini")), dir.File("Dangling.ini"));
    EXPECT_EQ(Platform::ResolveLink(dir.File("Missing.ini")), dir.File("Missing.ini"));
}

// ---- What a path names ------------------------------------------------------------------------------

TEST(KindOf, NamesWhatIsAtThePathLinksFollowed) {
    Folder dir;
    WriteFile(dir.File("file"), "x");
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
    fs::create_symlink("file", dir.File("link"));
    const struct {
        std::string path;
        Platform::FileKind kind;
    } cases[] = {
        {dir.File("file"), Platform::FileKind::Regular},   {dir.File("link"), Platform::FileKind::Regular},
        {dir.Path().string(), Platform::FileKind::Folder}, {dir.File("fifo"), Platform::FileKind::Fifo},
        {"/dev/null", Platform::FileKind::Other},          {dir.File("missing"), Platform::FileKind::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Platform::KindOf(c.path), c.kind);
        // IsFolder has to agree with KindOf for every kind, including a missing path, where it is
        // false.
        EXPECT_EQ(Platform::IsFolder(c.path), c.kind == Platform::FileKind::Folder);
    }
    // Successful calls do not reset errno, so it is cleared here to make sure that ENOTDIR comes
    // from the call below, whose path runs through a regular file.
    errno = 0;
    EXPECT_EQ(Platform::KindOf(dir.File("file/below")), Platform::FileKind::None);
    EXPECT_EQ(errno, ENOTDIR) << "the reason is left in errno";
}

TEST(CanCreateFilesIn, NeedsAFolderThePlayerMayWrite) {
    Folder dir;
    EXPECT_TRUE(Platform::CanCreateFilesIn(dir.Path().string()));
    EXPECT_FALSE(Platform::CanCreateFilesIn(dir.File("missing")));
    // Permission checks do not hold root back, so the locked folder would count as writable and
    // the check would fail when the tests run as root.
    if (::geteuid() != 0) { // root may write anywhere
        fs::create_directory(dir.Path() / "locked");
        // 0500 lets the owner list and enter the folder but not create entries in it.
        ASSERT_EQ(::chmod(dir.File("locked").c_str(), 0500), 0);
        EXPECT_FALSE(Platform::CanCreateFilesIn(dir.File("locked")));
    }
}

TEST(MakeFolders, MakesEveryMissingLevelPrivate) {
    Folder scratch;
    const fs::path deep = scratch.Path() / "home" / ".config" / "wadamoku";
    ASSERT_TRUE(Platform::MakeFolders(deep.string()));
    // Checks all three levels, since making only the last one private would leave the folders
    // above it open to others.
    for (const auto& dir : {scratch.Path() / "home", scratch.Path() / "home" / ".config", deep}) {
        struct stat info {};
        ASSERT_EQ(::stat(dir.c_str(), &info), 0) << dir;
        // The mask leaves out the set-group-id bit, which a new folder can inherit from its parent
        // and which says nothing about privacy.
        EXPECT_EQ(info.st_mode & 0777, 0700u) << dir;
    }
    EXPECT_TRUE(Platform::MakeFolders(deep.string())) << "an existing folder is fine";

    std::ofstream(scratch.Path() / "file") << "in the way";
    EXPECT_FALSE(Platform::MakeFolders((scratch.Path() / "file" / "sub").string()));
    // Something existing at the path is not enough: it has to be a folder, so a regular file there
    // counts as failure.
    EXPECT_FALSE(Platform::MakeFolders((scratch.Path() / "file").string()));
    EXPECT_FALSE(Platform::MakeFolders(""));
}

// ---- The game's places ------------------------------------------------------------------------------

TEST(ProgramFile, IsTheRunningProgramAndItsFolder) {
    // On Linux this link names the running executable, which gives the test an answer obtained
    // without the functions it checks.
    const fs::path self = fs::read_symlink("/proc/self/exe");
    EXPECT_EQ(Platform::ProgramFile(), self.string());
    EXPECT_EQ(Platform::ProgramFolder(), self.parent_path().string());
}

TEST(UserConfigFolder, IsXdgConfigHomeWhenAbsoluteElseTheHomeFoldersConfig) {
    const struct {
        const char* name;
        const char* xdgConfigHome; // nullptr: unset
        const char* home;
        const char* folder;
    } cases[] = {
        {"XDG_CONFIG_HOME set", "/xdg", "/home/p", "/xdg"},
        {"XDG_CONFIG_HOME unset", nullptr, "/home/p", "/home/p/.config"},
        {"XDG_CONFIG_HOME empty", "", "/home/p", "/home/p/.config"},
        {"a relative XDG_CONFIG_HOME is ignored, as XDG asks", "xdg", "/home/p", "/home/p/.config"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both variables are set anew for each case, a null pointer meaning unset, so neither the
        // player's environment nor the previous case decides the result.
        const ScopedEnv xdg("XDG_CONFIG_HOME", c.xdgConfigHome);
        const ScopedEnv home("HOME", c.home);
        EXPECT_EQ(Platform::UserConfigFolder(), c.folder);
    }
}

TEST(UserConfigFolder, WithoutHomeTheAccountsHomeFolderIsUsed) {
    const ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
    // With both variables unset, neither can supply a folder and the account's entry has to.
    const ScopedEnv home("HOME", nullptr);
    const std::string folder = Platform::UserConfigFolder();
    EXPECT_NE(folder, "/.config") << "from the password database";
    // The ending /.config is 8 characters long, so a longer result proves that a home folder
    // stands in front of it; an empty home would give exactly those 8.
    EXPECT_TRUE(folder.size() > 8 && folder.ends_with("/.config")) << folder;
}

} // namespace
