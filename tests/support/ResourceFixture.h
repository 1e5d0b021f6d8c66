// Shared set-up of the resource tests: a recording fake kit, a clean application object, an
// unloaded catalogue with no music, a captured trace, and helpers for real files on disk.
#pragma once

#include "framework/Application.h"
#include "framework/Trace.h"
#include "platform/FakeKit.h"
#include "resource/Catalogue.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ResourceTest {

class ResourceFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::SetKit(&kit);
        application_.emplace().app.seVolume = 200;
        Resource::ResetCatalogue();
        Resource::ResetBgm();
        Resource::SetResourceRoot("Res");
        TestSupport::CaptureTrace(trace);
    }

    void TearDown() override {
        TestSupport::StopTraceCapture();
        Resource::SetResourceRoot("");
        Resource::ResetCatalogue();
        Resource::ResetBgm();
        application_.reset();
        Platform::SetKit(nullptr);
        scratch_.reset();
    }

    // A fresh directory for this test, made on first use and removed afterwards.
    std::filesystem::path TempDir() {
        if (!scratch_) {
            scratch_.emplace("resource");
        }
        return scratch_->Path();
    }

    // Trace lines whose event is `event`.
    std::vector<std::string> TraceOf(std::string_view event) const { return TestSupport::EventLines(trace, event); }

    Platform::FakeKit kit;
    std::vector<std::string> trace;

private:
    std::optional<TestSupport::ScratchDir> scratch_;
    std::optional<TestSupport::InstalledApplication> application_;
};

inline void WriteFile(const std::filesystem::path& path, const std::vector<unsigned char>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<unsigned char> Complemented(std::vector<unsigned char> bytes) {
    for (unsigned char& b : bytes) {
        b = static_cast<unsigned char>(~b);
    }
    return bytes;
}

// A 24-bit bottom-up Windows bitmap file of width x height; pixel (x, y) has the colour
// colourAt(x, y) = 0xRRGGBB.
template <typename ColourAt> std::vector<unsigned char> MakeBmp(int width, int height, ColourAt colourAt) {
    const int stride = (width * 3 + 3) / 4 * 4;
    const std::uint32_t pixelBytes = static_cast<std::uint32_t>(stride * height);
    const std::uint32_t fileSize = 14 + 40 + pixelBytes;
    std::vector<unsigned char> out;
    auto u16 = [&](std::uint32_t v) {
        out.push_back(static_cast<unsigned char>(v & 0xFF));
        out.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
    };
    auto u32 = [&](std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    out.push_back('B');
    out.push_back('M');
    u32(fileSize);
    u32(0);
    u32(14 + 40);
    u32(40);
    u32(static_cast<std::uint32_t>(width));
    u32(static_cast<std::uint32_t>(height));
    u16(1);
    u16(24);
    u32(0); // no compression
    u32(pixelBytes);
    u32(2835);
    u32(2835);
    u32(0);
    u32(0);
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = colourAt(x, y);
            out.push_back(static_cast<unsigned char>(c & 0xFF));
            out.push_back(static_cast<unsigned char>((c >> 8) & 0xFF));
            out.push_back(static_cast<unsigned char>((c >> 16) & 0xFF));
        }
        for (int pad = width * 3; pad < stride; ++pad) {
            out.push_back(0);
        }
    }
    return out;
}

inline std::vector<unsigned char> MakeBmp(int width, int height) {
    return MakeBmp(width, height, [](int x, int y) { return static_cast<std::uint32_t>((x * 40) << 16 | (y * 40)); });
}

} // namespace ResourceTest
