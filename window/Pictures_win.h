#pragma once
#include <windows.h>

#include "framework/Handle_win.h"
#include "window/Pictures.h"

namespace zn {

// An icon made from pixel art: 32-bit colour with alpha, and a mask in which
// the transparent pixels are set; null when the platform refuses it.
Icon MakeIcon(const PixelArt& art);
Icon MakeIcon(const Picture& picture);

}  // namespace zn
