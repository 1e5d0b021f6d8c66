#include "sounds/Sounds.h"

namespace assetgen {

bool WriteSounds(const std::filesystem::path&) {
    return true;
}

} // namespace assetgen
