#pragma once
// The bytes of an icon file (.ico) holding one picture, so the build can give
// the executable the very picture the window draws at run time.
#include <string>

#include "window/Pictures.h"

namespace zn {

// One image of the picture's size: 32-bit colour (BGRA, opaque pixels alpha
// 0xFF, transparent ones all zero) and the AND mask with the transparent
// pixels set, both bottom row first, as the icon format stores them.
std::string IconFileBytes(const Picture& picture);

}  // namespace zn
