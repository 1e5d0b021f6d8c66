// The spinning star that marks the highlighted row of the stage select and config screens.
#pragma once

#include <cstdint>

namespace Scene {

// Moves `offset` (pixels below the first row) 16 pixels towards `target`, once per drawn frame;
// every row offset is a multiple of 16.
void EaseStarMarker(std::int32_t& offset, std::int32_t target);

// Draws the star left of the label at `offset` on a W x H surface, turning 0.02 rad a drawn frame
// (`frame`): a dim large copy and a bright small one, both added. Leaves the blend mode at add.
void DrawStarMarker(std::int32_t W, std::int32_t H, std::int32_t offset, std::int32_t frame);

} // namespace Scene
