#include "images/Images.h"

namespace assetgen {

bool WriteImages(const std::filesystem::path&) {
    return true;
}

} // namespace assetgen
