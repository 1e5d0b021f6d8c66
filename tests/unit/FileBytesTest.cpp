// Whole picture files read into memory: only regular files within the size cap, never waiting
// on a FIFO and never reading a device that does not end.
#include "platform/FileBytes.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

struct ReadCase {
    const char* label;
    std::function<void(const fs::path&)> make; // makes the file at the path (or leaves it missing)
    // The cap is inclusive: with 100, a file of 100 bytes is read and one of 101 is refused.
    std::size_t maxBytes;
    bool reads;
    std::size_t size; // bytes read when it reads
};

void WriteBytes(const fs::path& path, std::size_t count) {
    std::ofstream out(path, std::ios::binary);
    out << std::string(count, 'x');
}

class ReadRegularFileTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadRegularFileTest, ReadsOnlyARegularFileWithinTheCap) {
    const ReadCase& c = GetParam();
    TestSupport::ScratchDir dir("file-bytes");
    const fs::path path = dir.Path() / "picture.img";
    c.make(path);
    // Starts with three bytes so that a refusal has to clear the vector and a read has to replace
    // its content; appending would give 103 instead of 100.
    std::vector<unsigned char> bytes = {1, 2, 3};
    EXPECT_EQ(Platform::ReadRegularFile(path.string(), c.maxBytes, bytes), c.reads);
    EXPECT_EQ(bytes.size(), c.reads ? c.size : 0u);
}

// The FIFO has no writer, so a plain blocking open would hang the test. /dev/zero never ends, so
// it has to be refused for what it is, not by waiting for an end. The link case shows that links
// themselves are followed.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadRegularFileTest,
    ::testing::Values(
        ReadCase{"at_the_cap", [](const fs::path& p) { WriteBytes(p, 100); }, 100, true, 100},
        ReadCase{"one_over_the_cap", [](const fs::path& p) { WriteBytes(p, 101); }, 100, false, 0},
        ReadCase{"empty", [](const fs::path& p) { WriteBytes(p, 0); }, 100, true, 0},
        ReadCase{"larger_than_one_read", [](const fs::path& p) { WriteBytes(p, 200000); }, 200000, true, 200000},
        ReadCase{"missing", [](const fs::path&) {}, 100, false, 0},
        ReadCase{"directory", [](const fs::path& p) { fs::create_directory(p); }, 100, false, 0},
        ReadCase{"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, 100, false, 0},
        ReadCase{"dev_zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
                 Platform::kMaxImageFileBytes, false, 0},
        ReadCase{"link_to_a_regular_file",
                 [](const fs::path& p) {
                     WriteBytes(p.string() + ".real", 7);
                     // The target is a bare file name, which the system resolves against the
                     // folder holding the link, so it finds the file written just above.
                     fs::create_symlink(p.filename().string() + ".real", p);
                 },
                 100, true, 7}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.label); });

} // namespace
