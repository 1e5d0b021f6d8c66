#include "scene/StarMarker.h"

#include "platform/Kit.h"
#include "resource/Catalogue.h"

namespace Scene {

void EaseStarMarker(std::int32_t& offset, std::int32_t target) {
    if (offset < target) {
        offset += 16;
    } else if (offset > target) {
        offset -= 16;
    }
}

void DrawStarMarker(std::int32_t W, std::int32_t H, std::int32_t offset, std::int32_t frame) {
    Platform::Kit& kit = Platform::GetKit();
    // The star stands left of the label, 8 pixels below the top of its text.
    const int x = W / 2 - 216;
    const int y = H / 2 - 152 + offset;
    kit.SetDrawBlendMode(Platform::BlendAdd, 128);
    kit.DrawRotatedImage(x, y, 1.0, frame * 0.02, Resource::star[0].handle, false, false);
    kit.SetDrawBlendMode(Platform::BlendAdd, 256);
    kit.DrawRotatedImage(x, y, 0.5, frame * 0.02, Resource::star[0].handle, false, false);
}

} // namespace Scene
