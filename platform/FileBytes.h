// Whole picture files read into memory, with one set of limits for every way a picture is read
// (by the kit from a path, and the complemented .img variant by the catalogue's loader).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace Platform {

// Largest picture file read, in bytes; the catalogue's largest sheet is far below it.
constexpr std::size_t kMaxImageFileBytes = 256u << 20;

// Reads the whole file at `path` into `bytes`. Only a regular file of at most `maxBytes` bytes is
// read: it is opened without blocking, so a FIFO cannot hold the program up, and a device (such
// as /dev/zero, which never ends) or a larger file is refused before anything is allocated. False
// when the file cannot be opened, is refused, or a read fails; `bytes` is then empty.
bool ReadRegularFile(const std::string& path, std::size_t maxBytes, std::vector<unsigned char>& bytes);

} // namespace Platform
