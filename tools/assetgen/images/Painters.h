// One painter per picture of the catalogue. Each returns the whole sheet at its catalogue size; frames are
// laid out row by row in cells of the catalogue's frame size.
#pragma once

#include "images/Canvas.h"

namespace assetgen {

Canvas PaintLogo(); // 192x256, 6x8 tiles of 32x32, opaque on white
// The logo's round badge (sky, wave, sun, the leaping fish, drops; no lettering) drawn onto `c`:
// canvas pixel (x, y) shows the logo's point ((x + 0.5) / scale + originX, (y + 0.5) / scale +
// originY). Scale 1 at origin (0, 0) gives the logo's own pixels.
void PaintBadge(Canvas& c, double scale, double originX, double originY);
Canvas PaintTitle1();     // 512x256, the game's name, additive on black
Canvas PaintTitle2();     // 512x512, the moon over water, additive on black
Canvas PaintTitle3();     // 512x128, a band of waves and reeds that tiles across
Canvas PaintTitleMenu1(); // 256x256, 2x4 of 128x64: menu words, still and moving
Canvas PaintTitleMenu2(); // 128x64, 2x1 of 64x64: the arrow
Canvas PaintBack1();      // 640x256, the pond with its banks
Canvas PaintBack2();      // 256x512, 1x4 of 256x128: the four skies
Canvas PaintBackCfg();    // 512x256, ornamental frame with a transparent window
Canvas PaintFish();       // 256x256, 8x8 of 32x32: the cast
Canvas PaintPond();       // 512x512, round water texture
Canvas PaintPlayer();     // 512x128, 8x2 of 64x64: the angler
Canvas PaintMarker();     // 256x128, 4x2 of 64x64: the strike-power gauge
Canvas PaintFishHook();   // 64x64
Canvas PaintBridge();     // 128x512, 1x8 of 128x64
Canvas PaintSysMes();     // 512x512, 1x4 of 512x128
Canvas PaintAscii8();     // 128x64, 16x8 of 8x8
Canvas PaintHelp();       // 128x128, 4x4 of 32x32
Canvas PaintSplash01();   // 64x512, 1x8 of 64x64: ripple ring
Canvas PaintSplash02();   // 64x512: spray of a fish leaving the water
Canvas PaintSplash03();   // 64x512: crown splash of a fish falling back
Canvas PaintStar();       // 64x64, soft glowing star, additive on black

} // namespace assetgen
