// The four pieces of music, each a loop built from note lists in its own source file.
#pragma once

#include "sounds/Song.h"

namespace assetgen::music {

Song Furusato1(); // the fishing theme: calm and pastoral
Song Furusato2(); // the same theme for the last thirty seconds: faster and tenser
Song Barado();    // menus: a gentle ballad
Song Moon();      // ending roll: slow, warm, night-time

} // namespace assetgen::music
