// Picture files as the kits read them: the grid checks of a divided image and the decoding of
// a file's bytes into ARGB8888 pixels. Shared by SdlKit (which keeps the pixels for its
// textures) and NullKit (which keeps only the frame sizes), so that both accept and refuse the
// same files. Only platform/ includes this header.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <string>
#include <vector>

namespace Platform {

// True when `total` frames of width x height, `columns` across and `rows` down, make a grid
// the kits accept (every count positive, the sheet within the bitmap size limit) and
// `handles` is given.
bool ValidGrid(int total, int columns, int rows, int width, int height, const int* handles);

// The whole file; false when it cannot be read or is larger than any picture we accept.
bool ReadPictureFile(const std::string& path, std::vector<unsigned char>& bytes);

// Decodes `data` (a checked bitmap, or with `anyFormat` whatever SDL_image reads) to a new
// ARGB8888 surface that the caller frees; nullptr (with SDL's error set) when it cannot.
SDL_Surface* DecodePicture(const unsigned char* data, std::size_t size, bool anyFormat);

} // namespace Platform
