#pragma once
#include <windows.h>

#include "window/Pictures.h"

namespace zn {

// An icon made from pixel art: 32-bit colour with alpha, and a mask in which
// the transparent pixels are set. The caller owns it (DestroyIcon).
HICON MakeIcon(const PixelArt& art);

}  // namespace zn
