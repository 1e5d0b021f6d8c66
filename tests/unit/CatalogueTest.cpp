// The catalogue tables, the row loaders and the resource folder lookup.
#include "ResourceFixture.h"

#include "framework/settings/InstallLayout.h"
#include "resource/Catalogue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

using ResourceTest::ResourceFixture;

// The expected content of one image row, written out by hand so that a change in the catalogue has
// to be repeated here on purpose.
struct ImageRowCase {
    // Compared by address, so a catalogue row must point at this very global array; an equal copy
    // elsewhere would not do.
    const Resource::ImageFrame* frames;
    std::size_t declaredFrames; // the size the global array was declared with
    const char* name;
    // The grid counts frames across and down. For logo 6 * 8 gives 48, which must equal
    // declaredFrames.
    int columns;
    int rows;
    // The size of one frame, not of the whole sheet: logo's 6 by 8 frames of 32 by 32 make a
    // picture of 192 by 256.
    int width;
    int height;
};

// Fills the first three members from one identifier, so the array, its size and its name cannot
// drift apart. std::size needs the array type with its bound; it would not compile on a pointer.
#define IMAGE_SET(set) Resource::set, std::size(Resource::set), #set

// The position is the row number that LoadImageEntry takes, so the order is part of what is
// tested: logo is row 0, fish row 9 and star row 21. A new set goes in at the same position as in
// the catalogue.
const ImageRowCase ImageRows[] = {
    {IMAGE_SET(logo), 6, 8, 32, 32},     {IMAGE_SET(title1), 1, 1, 512, 256},    {IMAGE_SET(title2), 1, 1, 512, 512},
    {IMAGE_SET(title3), 1, 1, 512, 128}, {IMAGE_SET(titlemenu1), 2, 4, 128, 64}, {IMAGE_SET(titlemenu2), 2, 1, 64, 64},
    {IMAGE_SET(back1), 1, 1, 640, 256},  {IMAGE_SET(back2), 1, 4, 256, 128},     {IMAGE_SET(backcfg), 1, 1, 512, 256},
    {IMAGE_SET(fish), 8, 8, 32, 32},     {IMAGE_SET(pond), 1, 1, 512, 512},      {IMAGE_SET(player), 8, 2, 64, 64},
    {IMAGE_SET(marker), 4, 2, 64, 64},   {IMAGE_SET(fishhook), 1, 1, 64, 64},    {IMAGE_SET(bridge), 1, 8, 128, 64},
    {IMAGE_SET(sysmes), 1, 4, 512, 128}, {IMAGE_SET(ascii8), 16, 8, 8, 8},       {IMAGE_SET(help), 4, 4, 32, 32},
    {IMAGE_SET(splash01), 1, 8, 64, 64}, {IMAGE_SET(splash02), 1, 8, 64, 64},    {IMAGE_SET(splash03), 1, 8, 64, 64},
    {IMAGE_SET(star), 1, 1, 64, 64},
};

#undef IMAGE_SET

// The expected entry, by address, and file name of one sound row. The kind is not listed because
// the same one is expected for the whole table.
struct SoundRowCase {
    const Resource::SoundEntry* entry;
    const char* name;
};

// The position is again the row number. Tests below use two of them as literals: on03.wav is row 6
// and fall00.wav row 13, so an insertion before them shifts those numbers too.
const SoundRowCase SoundRows[] = {
    {&Resource::furusato1_mp3, "furusato1.mp3"},
    {&Resource::furusato2_mp3, "furusato2.mp3"},
    {&Resource::barado_mp3, "barado.mp3"},
    {&Resource::moon_mp3, "moon.mp3"},
    {&Resource::water01_a_wav, "water01_a.wav"},
    {&Resource::mizu07_wav, "mizu07.wav"},
    {&Resource::on03_wav, "on03.wav"},
    {&Resource::on10_wav, "on10.wav"},
    {&Resource::buble03_wav, "buble03.wav"},
    {&Resource::swing32_wav, "swing32.wav"},
    {&Resource::voice016_a_wav, "voice016_a.wav"},
    {&Resource::coin03_wav, "coin03.wav"},
    {&Resource::coin06_wav, "coin06.wav"},
    {&Resource::fall00_wav, "fall00.wav"},
    {&Resource::alarm01_wav, "alarm01.wav"},
};

// The loops below run to the catalogue's size and index these tables with the same number. A row
// missing here would be read past the end, so a difference in length stops the build.
static_assert(std::size(ImageRows) == Resource::ImageCatalogueSize);
static_assert(std::size(SoundRows) == Resource::SoundCatalogueSize);

TEST(Catalogue, ImageRowsInLoadOrderWithTheirGrids) {
    for (int row = 0; row < Resource::ImageCatalogueSize; ++row) {
        const ImageRowCase& want = ImageRows[row];
        const Resource::ImageCatalogueRow& got = Resource::ImageCatalogue[row];
        SCOPED_TRACE(want.name);
        // The frames are compared as pointers, whereas the name below is compared as text, since
        // equal string literals need not share an address.
        EXPECT_EQ(got.frames, want.frames);
        EXPECT_STREQ(got.name, want.name);
        EXPECT_EQ(got.columns, want.columns);
        EXPECT_EQ(got.rows, want.rows);
        EXPECT_EQ(got.frameWidth, want.width);
        EXPECT_EQ(got.frameHeight, want.height);
        // The loader fills columns * rows frames: the global array must hold exactly that many.
        EXPECT_EQ(static_cast<std::size_t>(got.columns * got.rows), want.declaredFrames);
    }
}

TEST(Catalogue, SoundRowsInLoadOrderAllPlayedAsSounds) {
    for (int row = 0; row < Resource::SoundCatalogueSize; ++row) {
        SCOPED_TRACE(SoundRows[row].name);
        EXPECT_EQ(Resource::SoundCatalogue[row].entry, SoundRows[row].entry);
        EXPECT_STREQ(Resource::SoundCatalogue[row].name, SoundRows[row].name);
        // The .mp3 rows are held to the same kind as the .wav rows; the file extension makes no
        // difference.
        EXPECT_EQ(Resource::SoundCatalogue[row].kind, Resource::SoundKindSound);
    }
}

class CatalogueLoad : public ResourceFixture {};

TEST_F(CatalogueLoad, ImageEntryFillsEveryFrameWithHandleAndCatalogueSize) {
    // Lets the load of each row succeed without listing its file in existingFiles.
    kit.anyFileExists = true;
    for (int row = 0; row < Resource::ImageCatalogueSize; ++row) {
        const Resource::ImageCatalogueRow& r = Resource::ImageCatalogue[row];
        SCOPED_TRACE(r.name);
        std::int32_t count = 0;
        // A failed load ends the test here, as the checks below need the frames to be filled.
        ASSERT_EQ(Resource::LoadImageEntry(row, &count), 0);
        // The count is the length of the whole table, 22 for each row, not the number of frames
        // loaded.
        EXPECT_EQ(count, Resource::ImageCatalogueSize);
        const auto loads = kit.CallsOf("LoadDividedImage");
        // The kit's call list grows over the loop, so the last call belongs to this row. The list
        // must not be empty, because back() on an empty vector is undefined.
        ASSERT_FALSE(loads.empty());
        EXPECT_EQ(loads.back().text, std::string("Res/image/") + r.name + ".bmp");
        // The arguments are the total, the columns, the rows and then the frame size. For fish
        // that is 64, 8, 8, 32, 32.
        EXPECT_EQ(loads.back().ints,
                  (std::vector<long long>{r.columns * r.rows, r.columns, r.rows, r.frameWidth, r.frameHeight}));
        for (int k = 0; k < r.columns * r.rows; ++k) {
            // Zero is a valid handle; -1 marks a frame that is not loaded.
            EXPECT_GE(r.frames[k].handle, 0) << "frame " << k;
            EXPECT_EQ(r.frames[k].width, r.frameWidth) << "frame " << k;
            EXPECT_EQ(r.frames[k].height, r.frameHeight) << "frame " << k;
        }
        EXPECT_EQ(trace.back(), std::string("{\"frame\":0,\"event\":\"load\",\"name\":\"") + r.name + "\"}");
    }
    // Frame k is the kit's k-th handle of the sheet (row by row over the picture).
    EXPECT_EQ(Resource::fish[9].handle, Resource::fish[0].handle + 9);
}

TEST_F(CatalogueLoad, RowsOutsideTheTableFailButReportTheCount) {
    kit.anyFileExists = true;
    struct Case {
        bool image;
        std::int32_t row;
        std::int32_t count;
    };
    // The rows just before and just after each table: images run from 0 to 21 and sounds from 0 to
    // 14. The sizes are literals, so they change together with the tables.
    const Case cases[] = {{true, -1, 22}, {true, 22, 22}, {false, -1, 15}, {false, 15, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        // Starts at 0, a value no case expects, so the count must have been written by the failing
        // call itself.
        std::int32_t count = 0;
        const std::int32_t result =
            c.image ? Resource::LoadImageEntry(c.row, &count) : Resource::LoadSoundEntry(c.row, &count);
        EXPECT_EQ(result, -1);
        EXPECT_EQ(count, c.count);
    }
    // The row has to be refused before the kit is asked for anything, and a refused row leaves no
    // load event.
    EXPECT_TRUE(kit.calls.empty());
    EXPECT_TRUE(trace.empty());
}

TEST_F(CatalogueLoad, SoundEntryLoadsWithThreeBuffersAtEffectVolume) {
    // Only this one file exists, so the load succeeds only if the path is put together exactly
    // like this.
    kit.existingFiles = {"Res/sound/on03.wav"};
    std::int32_t count = 0;
    ASSERT_EQ(Resource::LoadSoundEntry(6, &count), 0);
    EXPECT_EQ(count, 15);
    const auto loads = kit.CallsOf("LoadSound");
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].text, "Res/sound/on03.wav");
    // The first number passed to the kit's LoadSound is the buffer count.
    EXPECT_EQ(loads[0].ints[0], 3);
    EXPECT_GE(Resource::on03_wav.handle, 0);
    EXPECT_EQ(Resource::on03_wav.kind, Resource::SoundKindSound);
    // The volume is looked up by the handle the load has just stored in the entry.
    EXPECT_EQ(kit.soundVolume[Resource::on03_wav.handle], 200);
    EXPECT_EQ(trace.back(), "{\"frame\":0,\"event\":\"load\",\"name\":\"on03.wav\"}");
}

TEST_F(CatalogueLoad, MissingSoundFailsAndMarksTheEntryUnloaded) {
    std::int32_t count = 0;
    // Row 13 is fall00.wav. No file has been declared to the kit, so the load itself fails
    // although the row is valid.
    EXPECT_EQ(Resource::LoadSoundEntry(13, &count), -1);
    EXPECT_EQ(Resource::fall00_wav.handle, -1);
    // The volume may be set only after a successful load, since there is no handle to set it on
    // before.
    EXPECT_EQ(kit.CountOf("SetSoundVolume"), 0);
    EXPECT_TRUE(TraceOf("load").empty());
}

TEST_F(CatalogueLoad, MissingImageSetFailsWithoutTrace) {
    std::int32_t count = 0;
    // Row 21, the last one, is star, a single frame. Its handle must become -1 and its width 0, so
    // no size is left that suggests a picture.
    EXPECT_EQ(Resource::LoadImageEntry(21, &count), -1);
    EXPECT_EQ(Resource::star[0].handle, -1);
    EXPECT_EQ(Resource::star[0].width, 0);
    EXPECT_TRUE(TraceOf("load").empty());
}

TEST_F(CatalogueLoad, SoundNamesComeFromTheCatalogue) {
    kit.anyFileExists = true;
    std::int32_t count = 0;
    // All rows are loaded before any name is asked for, so the lookup by handle below has to tell
    // 15 loaded sounds apart.
    for (int row = 0; row < Resource::SoundCatalogueSize; ++row) {
        ASSERT_EQ(Resource::LoadSoundEntry(row, &count), 0);
    }
    for (const SoundRowCase& c : SoundRows) {
        EXPECT_STREQ(Resource::SoundName(c.entry), c.name);
        // A copy of a loaded entry is still known by its handle.
        const Resource::SoundEntry copy = *c.entry;
        EXPECT_STREQ(Resource::SoundName(&copy), c.name);
    }
    // An entry that is neither in the catalogue nor loaded has no name. Callers must be ready for
    // a null result, which a null entry gives as well.
    const Resource::SoundEntry unloaded;
    EXPECT_EQ(Resource::SoundName(&unloaded), nullptr);
    EXPECT_EQ(Resource::SoundName(nullptr), nullptr);
}

// The resource folder: the working directory's, else the one beside the program.
class ResourceRootTest : public ResourceFixture {
protected:
    void SetUp() override {
        ResourceFixture::SetUp();
        // The fixture's root is the "Res" seen in the paths above. An empty root drops it, so that
        // the folder search runs.
        Resource::SetResourceRoot("");
        char buffer[4096];
        ASSERT_NE(::getcwd(buffer, sizeof buffer), nullptr);
        // The working directory belongs to the whole process, so it is kept here and put back in
        // TearDown for the tests that follow.
        oldDir_ = buffer;
    }
    void TearDown() override {
        EXPECT_EQ(::chdir(oldDir_.c_str()), 0);
        // Removes the folder only if this test made it. remove() also refuses a directory that is
        // not empty, so resources already beside the program stay.
        if (createdBesideProgram_) {
            std::filesystem::remove(besideProgram_);
        }
        ResourceFixture::TearDown();
    }
    std::string oldDir_;
    // On Linux this link leads to the running program, here the test binary, whose folder is the
    // one the search looks beside.
    std::filesystem::path besideProgram_ = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "Resource";
    bool createdBesideProgram_ = false;
};

TEST_F(ResourceRootTest, WorkingDirectoryFirst) {
    const auto dir = TempDir();
    std::filesystem::create_directories(dir / "Resource");
    ASSERT_EQ(::chdir(dir.c_str()), 0);
    // The result stays relative, so it depends on the working directory at the time a file is
    // opened.
    EXPECT_EQ(Resource::ResourceRoot(), "Resource");
    EXPECT_EQ(Resource::ResourcePath("sound", "on03.wav"), "Resource/sound/on03.wav");
}

TEST_F(ResourceRootTest, BesideTheProgramWhenTheWorkingDirectoryHasNone) {
    const auto dir = TempDir();
    ASSERT_EQ(::chdir(dir.c_str()), 0);
    // A build may already have a resource folder beside the test program; it then serves as it is.
    // Otherwise an empty one is made and noted for TearDown.
    if (!std::filesystem::exists(besideProgram_)) {
        createdBesideProgram_ = std::filesystem::create_directory(besideProgram_);
        ASSERT_TRUE(createdBesideProgram_);
    }
    EXPECT_EQ(Resource::ResourceRoot(), besideProgram_.string());
    EXPECT_EQ(Resource::ResourcePath("image", "star.bmp"), besideProgram_.string() + "/image/star.bmp");
}

// The search order over a tree laid out like an installation: <tree>/games holds the program,
// <tree>/share/games/wadamoku/Resource the installed data; the working directory is <tree>/cwd.
struct RootCase {
    const char* name;
    bool inWorkingDirectory;
    bool besideProgram;
    bool installed;
    const char* expected; // relative to the tree, or "Resource" for the working directory's
};

// Cases where a later place exists as well show which one wins. When no place exists the result is
// still a name, not an empty string.
constexpr RootCase RootCases[] = {
    {"every place: the working directory wins", true, true, true, "Resource"},
    {"beside the program before the installed data", false, true, true, "games/Resource"},
    {"installed data alone", false, false, true, "share/games/wadamoku/Resource"},
    {"working directory over installed data", true, false, true, "Resource"},
    {"none: the working directory's name, so the load fails naming it", false, false, false, "Resource"},
};

TEST_F(ResourceRootTest, SearchOrderIsWorkingDirectoryBesideTheProgramThenInstalledData) {
    for (const RootCase& c : RootCases) {
        SCOPED_TRACE(c.name);
        const auto tree = TempDir() / "tree";
        // Folders left by the case before would change the outcome, so each case starts from an
        // empty tree.
        std::filesystem::remove_all(tree);
        std::filesystem::create_directories(tree / "cwd");
        std::filesystem::create_directories(tree / "games");
        if (c.inWorkingDirectory) {
            std::filesystem::create_directories(tree / "cwd" / "Resource");
        }
        if (c.besideProgram) {
            std::filesystem::create_directories(tree / "games" / "Resource");
        }
        if (c.installed) {
            std::filesystem::create_directories(tree / "share" / "games" / "wadamoku" / "Resource");
        }
        ASSERT_EQ(::chdir((tree / "cwd").c_str()), 0);
        // Only the working directory's folder is expected as a relative name; the other places are
        // expected with the full path of the tree in front.
        const std::string expected =
            std::string(c.expected) == "Resource" ? std::string("Resource") : (tree / c.expected).string();
        // The program folder is passed in, so this test does not depend on where the test binary
        // lies.
        EXPECT_EQ(Resource::FindResourceRoot((tree / "games").string()), expected);
    }
    // The working directory is still that of the last case, which has no resource folder, so this
    // is the fallback name and not a folder that was found.
    EXPECT_EQ(Resource::FindResourceRoot(""), "Resource") << "an unknown program folder skips the others";
}

// The last folder of the program's path is replaced: /usr/games gives the prefix /usr, and
// share/games/wadamoku is added to it. A trailing slash makes no difference, and an empty path
// stays empty instead of becoming a path from the root.
TEST(InstallLayout, InstalledDataSitsUnderTheSharedFolderOfThePrefix) {
    EXPECT_EQ(Framework::InstalledDataDirectory("/usr/games"), "/usr/share/games/wadamoku");
    EXPECT_EQ(Framework::InstalledDataDirectory("/opt/wadamoku/games/"), "/opt/wadamoku/share/games/wadamoku");
    EXPECT_EQ(Framework::InstalledDataDirectory(""), "");
}

TEST_F(ResourceRootTest, OverrideWinsAndEmptyRestoresTheSearch) {
    const auto dir = TempDir();
    // A folder the search would find is put in place first, so the override is seen to win over
    // it. The override's own folder is not created here: the path is used as given.
    std::filesystem::create_directories(dir / "Resource");
    ASSERT_EQ(::chdir(dir.c_str()), 0);
    Resource::SetResourceRoot("/elsewhere/Res");
    EXPECT_EQ(Resource::ResourcePath("image", "fish.bmp"), "/elsewhere/Res/image/fish.bmp");
    Resource::SetResourceRoot("");
    EXPECT_EQ(Resource::ResourceRoot(), "Resource");
}

} // namespace
