// LoadImageSet: the .bmp file first, then the .img file through the kit, then the .img file
// complemented in memory; damaged .img files fail without touching the image set.
#include "ResourceFixture.h"

#include "platform/Files.h"
#include "platform/SdlKit.h"
#include "resource/Catalogue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

using ResourceTest::Complemented;
using ResourceTest::MakeBmp;
using ResourceTest::WriteFile;

// The fake kit, keeping the bytes handed to CreateDividedImageFromMemory.
class CapturingKit : public Platform::FakeKit {
public:
    int CreateDividedImageFromMemory(const void* data, std::size_t size, int total, int columns, int rows, int width,
                                     int height, bool trans, int* handles) override {
        const auto* bytes = static_cast<const unsigned char*>(data);
        memoryFiles.emplace_back(bytes, bytes + size);
        return FakeKit::CreateDividedImageFromMemory(data, size, total, columns, rows, width, height, trans, handles);
    }
    std::vector<std::vector<unsigned char>> memoryFiles;
};

class ImageLoad : public ResourceTest::ResourceFixture {
protected:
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

    bool Load(const char* name = "logo") { return Resource::LoadImageSet(frames, name, 2, 2, 16, 16); }
    std::string Path(const char* file) const { return (root / "image" / file).string(); }

    CapturingKit capturing;
    std::filesystem::path root;
    Resource::ImageFrame frames[4];
};

TEST_F(ImageLoad, BmpIsPreferredAndTheImgIsNeverRead) {
    WriteFile(root / "image" / "logo.bmp", MakeBmp(32, 32));
    WriteFile(root / "image" / "logo.img", {0x00, 0x01, 0x02});
    capturing.existingFiles = {Path("logo.bmp")};

    ASSERT_TRUE(Load());
    const auto loads = capturing.CallsOf("LoadDividedImage");
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].text, Path("logo.bmp"));
    EXPECT_EQ(loads[0].ints, (std::vector<long long>{4, 2, 2, 16, 16}));
    EXPECT_EQ(capturing.CountOf("CreateDividedImageFromMemory"), 0);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(frames[k].handle, k + 1);
    }
}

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

std::vector<unsigned char> WithFirstTwo(std::vector<unsigned char> bytes, unsigned char a, unsigned char b) {
    bytes[0] = a;
    bytes[1] = b;
    return bytes;
}

class ImgFile : public ImageLoad, public ::testing::WithParamInterface<ImgCase> {};

TEST_P(ImgFile, DecodedInMemory) {
    const ImgCase& c = GetParam();
    WriteFile(root / "image" / "logo.img", c.fileBytes);

    EXPECT_EQ(Load(), c.loads);
    if (c.loads) {
        ASSERT_EQ(capturing.memoryFiles.size(), 1u);
        std::vector<unsigned char> expected = Complemented(c.fileBytes);
        expected[0] = 'B';
        expected[1] = 'M';
        EXPECT_EQ(capturing.memoryFiles[0], expected);
        const auto call = capturing.CallsOf("CreateDividedImageFromMemory").at(0);
        // size, total, columns, rows, width, height, transparency on
        EXPECT_EQ(call.ints, (std::vector<long long>{static_cast<long long>(expected.size()), 4, 2, 2, 16, 16, 1}));
        for (int k = 0; k < 4; ++k) {
            EXPECT_NE(frames[k].handle, 77);
        }
    } else {
        for (const Resource::ImageFrame& f : frames) {
            EXPECT_EQ(f.handle, 77);
        }
    }
}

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

TEST_F(ImageLoad, ImpossibleGridsAreRefusedBeforeAnyKitCall) {
    struct Grid {
        int columns;
        int rows;
    };
    // Empty, negative, beyond the frame limit, and a product that overflows int.
    for (const Grid g : {Grid{0, 2}, Grid{2, -1}, Grid{Resource::MaxFrames + 1, 1}, Grid{100000, 100000}}) {
        SCOPED_TRACE(::testing::Message() << g.columns << "x" << g.rows);
        EXPECT_FALSE(Resource::LoadImageSet(frames, "logo", g.columns, g.rows, 16, 16));
        EXPECT_FALSE(Resource::CreateImageSetFromImg(frames, Complemented(MakeBmp(32, 32)), g.columns, g.rows, 16, 16));
    }
    EXPECT_TRUE(capturing.calls.empty());
    EXPECT_EQ(frames[0].handle, 77);
}

// The same path into the real SDL kit (headless), which decodes the bytes: what the fake
// cannot tell, whether the complemented file is the picture and damaged files are refused.
class ImgDecoding : public ImageLoad {
protected:
    void SetUp() override {
        ImageLoad::SetUp();
        Platform::SdlKitOptions options;
        options.headless = true;
        sdl = std::make_unique<Platform::SdlKit>(options);
        sdl->SetScreenMode(64, 64, 32, 60);
        ASSERT_EQ(sdl->Init(), 0);
        sdl->SetDrawTargetBackBuffer();
        sdl->SetTransparentColor(255, 0, 255);
        Platform::SetKit(sdl.get());
    }
    void TearDown() override {
        Platform::SetKit(nullptr);
        sdl->Shutdown();
        ImageLoad::TearDown();
    }
    std::unique_ptr<Platform::SdlKit> sdl;
};

// A 32x32 picture whose four 16x16 quarters have their own colours, so that the frame order
// shows in the pixels.
std::uint32_t Quarters(int x, int y) {
    static const std::uint32_t colours[4] = {0x102030, 0x40A060, 0xC08020, 0x2050F0};
    return colours[(y / 16) * 2 + x / 16];
}

TEST_F(ImgDecoding, ComplementedBitmapGivesThePictureFrameByFrame) {
    WriteFile(root / "image" / "logo.img", WithFirstTwo(Complemented(MakeBmp(32, 32, Quarters)), 0, 0));
    ASSERT_TRUE(Load());
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        int w = 0;
        int h = 0;
        ASSERT_EQ(sdl->GetImageSize(frames[k].handle, &w, &h), 0);
        EXPECT_EQ(w, 16);
        EXPECT_EQ(h, 16);
        sdl->ClearScreen();
        sdl->DrawImage(0, 0, frames[k].handle, false);
        EXPECT_EQ(sdl->ReadPixel(8, 8), Quarters((k % 2) * 16, (k / 2) * 16));
    }
}

TEST_F(ImgDecoding, PlainBitmapLoadsThroughTheKit) {
    WriteFile(root / "image" / "logo.bmp", MakeBmp(32, 32, Quarters));
    ASSERT_TRUE(Load());
    sdl->ClearScreen();
    sdl->DrawImage(0, 0, frames[2].handle, false);
    EXPECT_EQ(sdl->ReadPixel(8, 8), Quarters(0, 16));
}

TEST_F(ImgDecoding, PlainBitmapUnderTheImgNameLoadsThroughTheKit) {
    WriteFile(root / "image" / "logo.img", MakeBmp(32, 32, Quarters));
    ASSERT_TRUE(Load());
    sdl->ClearScreen();
    sdl->DrawImage(0, 0, frames[1].handle, false);
    EXPECT_EQ(sdl->ReadPixel(8, 8), Quarters(16, 0));
}

struct BadImg {
    const char* label;
    std::vector<unsigned char> fileBytes;
};

std::vector<unsigned char> Cut(std::vector<unsigned char> bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

std::vector<unsigned char> Garbage(std::size_t size) {
    std::vector<unsigned char> out(size);
    std::uint32_t x = 2463534242u;
    for (unsigned char& b : out) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<unsigned char>(x);
    }
    return out;
}

class BadImgFile : public ImgDecoding, public ::testing::WithParamInterface<BadImg> {};

TEST_P(BadImgFile, FailsAndLeavesTheSetAlone) {
    WriteFile(root / "image" / "logo.img", GetParam().fileBytes);
    EXPECT_FALSE(Load());
    for (const Resource::ImageFrame& f : frames) {
        EXPECT_EQ(f.handle, 77);
    }
}

INSTANTIATE_TEST_SUITE_P(ImageLoad, BadImgFile,
                         ::testing::Values(BadImg{"empty", {}}, BadImg{"one_byte", {0x42}},
                                           BadImg{"header_only", Cut(Complemented(MakeBmp(32, 32)), 54)},
                                           BadImg{"pixels_cut_short",
                                                  Cut(Complemented(MakeBmp(32, 32)), 54 + 32 * 32 * 3 / 2)},
                                           BadImg{"garbage", Garbage(3126)},
                                           // A real picture, but smaller than the 2x2 grid of 16x16 frames.
                                           BadImg{"smaller_than_the_grid", Complemented(MakeBmp(24, 32))}),
                         [](const ::testing::TestParamInfo<BadImg>& info) { return std::string(info.param.label); });

// The .img in place of the picture is no regular file, or is larger than any picture the kit
// reads: refused at once, both by the kit's reader and by the in-memory fallback, without
// waiting on it or reading it whole.
struct SpecialImg {
    const char* label;
    std::function<void(const std::filesystem::path&)> make;
};

class SpecialImgFile : public ImgDecoding, public ::testing::WithParamInterface<SpecialImg> {};

TEST_P(SpecialImgFile, FailsAtOnceAndLeavesTheSetAlone) {
    GetParam().make(root / "image" / "logo.img");
    EXPECT_FALSE(Load());
    for (const Resource::ImageFrame& f : frames) {
        EXPECT_EQ(f.handle, 77);
    }
}

INSTANTIATE_TEST_SUITE_P(
    ImageLoad, SpecialImgFile,
    ::testing::Values(
        SpecialImg{"fifo", [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        SpecialImg{"dev_zero", [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/zero", p); }},
        SpecialImg{"directory", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); }},
        // Sparse: it takes no room on the disk.
        SpecialImg{"over_the_size_cap",
                   [](const std::filesystem::path& p) {
                       WriteFile(p, Complemented(MakeBmp(32, 32)));
                       std::filesystem::resize_file(p, Platform::MaxImageFileBytes + 1);
                   }}),
    [](const ::testing::TestParamInfo<SpecialImg>& info) { return std::string(info.param.label); });

} // namespace
