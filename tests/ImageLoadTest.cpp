// LoadImageSet: the .bmp file first, then the .img file through the kit, then the .img file
// complemented in memory; damaged .img files fail without touching the image set.
#include "ResourceFixture.h"

#include "resource/Catalogue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using ResourceTest::Complemented;
using ResourceTest::MakeBmp;
using ResourceTest::WriteFile;

// The fake kit, keeping the bytes handed to CreateDividedImageFromMemory.
class CapturingKit : public Platform::FakeKit {
public:
    // Records the buffer, then lets the fake carry on as usual, so the loader under test still
    // gets its handles and result while the test can inspect the decoded bytes.
    int CreateDividedImageFromMemory(const void* data, std::size_t size, int total, int columns, int rows, int width,
                                     int height, bool trans, int* handles) override {
        const auto* bytes = static_cast<const unsigned char*>(data);
        // The bytes are copied here because `data` is a bare pointer: the loader's buffer may be
        // gone by the time a test compares it.
        memoryFiles.emplace_back(bytes, bytes + size);
        return FakeKit::CreateDividedImageFromMemory(data, size, total, columns, rows, width, height, trans, handles);
    }
    // One entry per call, in call order; its size therefore also tells how often an image was
    // created from memory.
    std::vector<std::vector<unsigned char>> memoryFiles;
};

class ImageLoad : public ResourceTest::ResourceFixture {
protected:
    // The base set-up runs before TempDir() is used. The capturing kit is then made current and
    // the resource root pointed at the scratch directory, so both file access and kit calls of
    // LoadImageSet stay within the test.
    void SetUp() override {
        ResourceFixture::SetUp();
        Platform::SetKit(&capturing);
        root = TempDir() / "Resource";
        std::filesystem::create_directories(root / "image");
        Resource::SetResourceRoot(root.string());
        for (Resource::ImageFrame& f : frames) {
            f = {77, 5, 6}; // sentinel: a failed load must leave it as it is
        }
    }

    // Asks for 2 columns by 2 rows of 16 x 16 frames: 4 frames, exactly the size of `frames`, cut
    // from a 32 x 32 picture.
    bool Load(const char* name = "logo") { return Resource::LoadImageSet(frames, name, 2, 2, 16, 16); }
    // The full path as text, used both to tell the fake kit which files exist and to compare with
    // the paths it recorded.
    std::string Path(const char* file) const { return (root / "image" / file).string(); }

    CapturingKit capturing;
    std::filesystem::path root;
    Resource::ImageFrame frames[4];
};

// Both files are on disk, but the kit knows only the .bmp. The single recorded load shows that
// success with the .bmp ends the search.
TEST_F(ImageLoad, BmpIsPreferredAndTheImgIsNeverRead) {
    WriteFile(root / "image" / "logo.bmp", MakeBmp(32, 32));
    WriteFile(root / "image" / "logo.img", {0x00, 0x01, 0x02});
    capturing.existingFiles = {Path("logo.bmp")};

    ASSERT_TRUE(Load());
    const auto loads = capturing.CallsOf("LoadDividedImage");
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].text, Path("logo.bmp"));
    // Total, columns, rows, frame width and frame height: the total is 2 * 2 = 4.
    EXPECT_EQ(loads[0].ints, (std::vector<long long>{4, 2, 2, 16, 16}));
    EXPECT_EQ(capturing.CountOf("CreateDividedImageFromMemory"), 0);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(frames[k].handle, k + 1);
    }
}

// Nothing is written to disk: the kit alone claims the .img exists. The .bmp attempt fails, the
// .img attempt succeeds, and the in-memory path is never entered.
TEST_F(ImageLoad, ImgThroughTheKitLoaderBeforeDecodingItOurselves) {
    capturing.existingFiles = {Path("logo.img")};
    ASSERT_TRUE(Load());
    const auto loads = capturing.CallsOf("LoadDividedImage");
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[0].text, Path("logo.bmp"));
    EXPECT_EQ(loads[1].text, Path("logo.img"));
    EXPECT_EQ(capturing.CountOf("CreateDividedImageFromMemory"), 0);
}

// .img files read as raw bytes: complemented, the first two bytes forced to "BM".
struct ImgCase {
    const char* label;
    std::vector<unsigned char> fileBytes; // the .img file as stored
    bool loads;
};

// Works on its own copy of the bytes, which must hold at least two.
std::vector<unsigned char> WithFirstTwo(std::vector<unsigned char> bytes, unsigned char a, unsigned char b) {
    bytes[0] = a;
    bytes[1] = b;
    return bytes;
}

class ImgFile : public ImageLoad, public ::testing::WithParamInterface<ImgCase> {};

TEST_P(ImgFile, DecodedInMemory) {
    const ImgCase& c = GetParam();
    // The file is on disk but not in `existingFiles`, so neither kit load succeeds and
    // LoadImageSet has to read and decode it.
    WriteFile(root / "image" / "logo.img", c.fileBytes);

    EXPECT_EQ(Load(), c.loads);
    if (c.loads) {
        ASSERT_EQ(capturing.memoryFiles.size(), 1u);
        // Complementing twice restores the original, so the stored picture comes back as MakeBmp
        // made it. Where the first two bytes were replaced, this alone is not enough: stored 0x12
        // 0xFE becomes 0xED 0x01, hence the forced "BM" below.
        std::vector<unsigned char> expected = Complemented(c.fileBytes);
        expected[0] = 'B';
        expected[1] = 'M';
        EXPECT_EQ(capturing.memoryFiles[0], expected);
        const auto call = capturing.CallsOf("CreateDividedImageFromMemory").at(0);
        // size, total, columns, rows, width, height, transparency on
        EXPECT_EQ(call.ints, (std::vector<long long>{static_cast<long long>(expected.size()), 4, 2, 2, 16, 16, 1}));
        // The sentinel must be gone from all four frames; the exact handle numbers do not matter
        // here.
        for (int k = 0; k < 4; ++k) {
            EXPECT_NE(frames[k].handle, 77);
        }
    } else {
        for (const Resource::ImageFrame& f : frames) {
            EXPECT_EQ(f.handle, 77);
        }
    }
}

// The three loading cases differ only in the stored signature and must all give the same bytes.
// The lone 0xBD is the complement of 'B' (0x42), so even a correct first byte is refused.
INSTANTIATE_TEST_SUITE_P(
    ImageLoad, ImgFile,
    ::testing::Values(ImgCase{"complemented_bmp", Complemented(MakeBmp(32, 32)), true},
                      ImgCase{"signature_zeroed", WithFirstTwo(Complemented(MakeBmp(32, 32)), 0, 0), true},
                      ImgCase{"signature_anything", WithFirstTwo(Complemented(MakeBmp(32, 32)), 0x12, 0xFE), true},
                      // Too short to hold the signature: refused instead of writing past the end.
                      ImgCase{"empty", {}, false}, ImgCase{"one_byte", {0xBD}, false}),
    [](const ::testing::TestParamInfo<ImgCase>& info) { return std::string(info.param.label); });

TEST_F(ImageLoad, MissingImgFailsWithoutDecoding) {
    EXPECT_FALSE(Load());
    // One attempt for the .bmp and one for the .img, both failing, before the loader gives up.
    EXPECT_EQ(capturing.CountOf("LoadDividedImage"), 2);
    EXPECT_EQ(capturing.CountOf("CreateDividedImageFromMemory"), 0);
    EXPECT_EQ(frames[0].handle, 77);
}

TEST_F(ImageLoad, UnreadableImgFailsCleanly) {
    // A directory opens on this system but every read of it fails.
    std::filesystem::create_directories(root / "image" / "logo.img");
    EXPECT_FALSE(Load());
    EXPECT_EQ(capturing.CountOf("CreateDividedImageFromMemory"), 0);
    EXPECT_EQ(frames[0].handle, 77);
}

// One zero and one negative dimension. The empty call list shows that the grid is checked before
// even the first file is tried.
TEST_F(ImageLoad, EmptyGridIsRefusedBeforeAnyKitCall) {
    EXPECT_FALSE(Resource::LoadImageSet(frames, "logo", 0, 2, 16, 16));
    EXPECT_FALSE(Resource::LoadImageSet(frames, "logo", 2, -1, 16, 16));
    EXPECT_TRUE(capturing.calls.empty());
}

} // namespace
