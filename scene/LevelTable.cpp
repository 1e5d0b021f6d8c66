/*
 * Looks up level rows with out-of-range indices pulled to the nearest valid one, counts the fish
 * types a row enables, and measures titles by decoding their UTF-8 without converting the text.
 */
#include "scene/LevelTable.h"

#include <algorithm>

namespace Scene {

const LevelRow& LevelRowFor(std::int32_t grade, std::int32_t level) {
    // Clamping first keeps the flat index within the table: grade 2, level 1 reads row 7, and
    // grade 9, level 5 reads row 11.
    const std::int32_t g = std::clamp(grade, 0, GradeCount - 1);
    const std::int32_t l = std::clamp(level, 0, LevelsPerGrade - 1);
    return LevelTable[g * LevelsPerGrade + l];
}

std::int32_t PresentTypeCount(const LevelRow& row) {
    std::int32_t count = 0;
    for (std::uint8_t flag : row.present) {
        count += flag != 0 ? 1 : 0;
    }
    return count;
}

std::int32_t ShiftJisLength(const char* text) {
    if (text == nullptr) {
        return 0;
    }
    std::int32_t length = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != 0) {
        const unsigned char lead = *p;
        int size = 1;
        if (lead >= 0xF0 && lead <= 0xF4) {
            size = 4;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            size = 3;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            size = 2;
        }
        // A sequence cut short or with a bad continuation byte: the lead byte alone counts.
        std::uint32_t code = size == 1 ? lead : lead & (0x7F >> size);
        // The terminating zero fails this test too, so a truncated sequence never reads past the
        // text's end.
        for (int k = 1; k < size; ++k) {
            if ((p[k] & 0xC0) != 0x80) {
                size = 1;
                code = lead;
                break;
            }
            // EF BD B1 builds up as F, 3FD, FF71, which counts 1.
            code = (code << 6) | (p[k] & 0x3F);
        }
        if (size == 1) {
            // ASCII, or a stray byte that is not a lead of anything.
            length += 1;
        } else {
            length += (code >= 0xFF61 && code <= 0xFF9F) ? 1 : 2;
        }
        p += size;
    }
    return length;
}

} // namespace Scene
