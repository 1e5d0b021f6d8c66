// Whole files read and written as bytes, for the unit tests and the whole-program tests alike.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace WholeFile {

// The whole file as bytes; empty when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

} // namespace WholeFile
