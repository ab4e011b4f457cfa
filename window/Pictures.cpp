/*
 * Turns pixel-art rows into row-major colour values, looking each character up in the picture's
 * palette and stopping with an exception at the first mismatch.
 */
#include "window/Pictures.h"

#include <cstring>
#include <stdexcept>

namespace zn {

Picture Decode(const PixelArt& art) {
  auto fault = [&](const std::string& what) {
    return std::invalid_argument(std::string(art.name) + ": " + what);
  };
  Picture p;
  p.width = art.width;
  p.height = art.height;
  p.rgb.reserve(static_cast<size_t>(art.width * art.height));
  for (int y = 0; y < art.height; ++y) {
    const char* row = art.rows[y];
    // Checked before the column loop, so row[x] cannot run past the end of a short row.
    if (std::strlen(row) != static_cast<size_t>(art.width))
      throw fault("row " + std::to_string(y) + " is not " + std::to_string(art.width) + " pixels wide");
    for (int x = 0; x < art.width; ++x) {
      const PaletteEntry* e = art.palette;
      const PaletteEntry* end = art.palette + art.paletteSize;
      while (e != end && e->key != row[x]) ++e;
      if (e == end) throw fault("row " + std::to_string(y) + ", column " + std::to_string(x) + ": '" +
                                std::string(1, row[x]) + "' is not in the palette");
      p.rgb.push_back(e->rgb);
    }
  }
  uint32_t clear = p.rgb[static_cast<size_t>((art.height - 1) * art.width)];
  // Matched by colour, not position, so an enclosed pixel of that colour drops out too.
  for (uint32_t c : p.rgb) p.transparent.push_back(art.bottomLeftTransparent && c == clear);
  return p;
}

}  // namespace zn
