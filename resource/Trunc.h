// Truncation toward zero, the rule for every screen position computed in floating point (the
// drawing routines here, the play field's pixels above).
#pragma once

#include <cstdint>

namespace Resource {

// `value` truncated toward zero. Values beyond the int32 range are pinned to it and NaN gives 0,
// instead of undefined behaviour.
constexpr std::int32_t Trunc(double value) {
    if (!(value == value)) {
        return 0;
    }
    if (value >= 2147483647.0) {
        return 2147483647;
    }
    if (value <= -2147483648.0) {
        return -2147483647 - 1;
    }
    return static_cast<std::int32_t>(value);
}

} // namespace Resource
