// Scripted button bits (--input FILE): one "FRAME BITS" entry per line. From the main-loop pass
// whose frameCount is FRAME on, the game reads BITS instead of the devices.
//
//     # comment            blank lines and text after '#' are ignored
//     0 0
//     30 0x10              button 1 down from frame 30
//     31 0                 and up again from frame 31
//
// FRAME is decimal (or 0x hex), 0..2^31-1, strictly ascending; BITS is decimal or 0x hex,
// within the kit's 14 button bits (0..0x3FFF).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Framework {

class InputScript {
public:
    // Reads the file. False with a one-line message (path and line number) when the file cannot
    // be read or a line is malformed; the script is then empty.
    bool Load(const std::string& path, std::string& error);
    // The same from text; `source` names it in messages.
    bool Parse(std::string_view text, const std::string& source, std::string& error);

    // Bits in force in the pass whose frameCount is `frame`: those of the last entry whose FRAME
    // is not after it; 0 before the first entry.
    std::int32_t BitsAt(std::int32_t frame) const;

    // (FRAME, BITS) in ascending FRAME order.
    const std::vector<std::pair<std::int32_t, std::int32_t>>& Entries() const { return entries_; }

private:
    std::vector<std::pair<std::int32_t, std::int32_t>> entries_;
};

} // namespace Framework
